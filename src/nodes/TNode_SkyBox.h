// The sky box: six textured faces around the camera, drawn before everything else.
#pragma once
#include "render/TextureManager.h"
#include "scene/NodeKit.h"

namespace voxra {

class TNode_SkyBox;

class TNode_SkyBox_Desc final : public NodeType<TNode_SkyBox_Desc, TNode_SkyBox> {
public:
    TNode_SkyBox_Desc();
    // The sides are written by the node (six elements of one name), so the copy takes them here.
    TNode* Clone(const TNode& source) const override;
};

// What a side's file name holds until a texture is chosen.
inline constexpr const char* kSkySideNotLoaded = "Not Loaded";

struct SkyBoxSide {
    TextureRef texture;
    char fileName[120] = "Not Loaded";
};

class TNode_SkyBox : public KitNode<TNode_SkyBox_Desc> {
public:
    static constexpr int kSides = 6;
    // The editor's names, in side order.
    static const char* const kSideNames[kSides];

    void Init() override;
    void SaveProperties(XmlWriter& writer) override;
    void LoadProperties(const TiXmlElement& properties) override;
    void Render() override;

    // Sets a side's file name (cut to its field) and loads its texture from the sky box folder;
    // "Not Loaded" and names that leave the folder load nothing.
    void SetSide(int side, const char* fileName);
    // The first vertex of a side's six in the buffer.
    static int FirstVertex(int side);

    int vertexBuffer = -1;
    int32_t selectedSide = 0;
    SkyBoxSide sides[kSides];
};

} // namespace voxra
