// A clean scene for node-type tests: nodes made by type name and put in the list their
// descriptor names, a scratch folder, and everything cleared afterwards.
#pragma once
#include "core/Text.h"
#include "scene/NodeKit.h"
#include "scene/Registry.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace voxra::nodetest {

// A node of the type with that name, put in the scene list its descriptor names.
inline TNode* AddSceneNode(const char* type, const char* name)
{
    TNode* node = CreateNode(type);
    EXPECT_TRUE(node) << type;
    if (!node)
        return nullptr;
    node->SetName(name);
    bool controller = std::strcmp(node->GetDesc().GetListKind(), kListSceneController) == 0;
    (controller ? GetScene().SceneControllers() : GetScene().SceneObjects()).push_back(node);
    return node;
}

class NodeSceneFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetAll();
        tempDir = std::filesystem::temp_directory_path() /
                  ("voxra-nodes-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(tempDir);
    }
    void TearDown() override
    {
        ResetAll();
        std::error_code ignored;
        std::filesystem::remove_all(tempDir, ignored);
    }
    static void ResetAll()
    {
        GetScene().Stop();
        GetScene().Clear();
        SceneCamera = {};
    }
    static TNode* AddObject(const char* type, const char* name) { return AddSceneNode(type, name); }

    std::filesystem::path tempDir;
};

} // namespace voxra::nodetest
