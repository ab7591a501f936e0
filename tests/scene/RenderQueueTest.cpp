// Render-queue buckets and type groups on their own instances: bucket order, one entry per
// object and priority, exact removal, and group order by render priority.
#include "RecordingTypes.h"

#include "scene/RenderQueue.h"
#include "scene/TypeGroups.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace voxra::scenetest {
namespace {

class RenderQueueTest : public SceneFixture {
protected:
    TNode* Node(const char* n)
    {
        nodes.emplace_back(RecNodeDesc().Create());
        nodes.back()->SetName(n);
        nodes.back()->Release();   // out of the process-wide queue; these tests use their own
        return nodes.back().get();
    }
    std::vector<std::unique_ptr<TNode>> nodes;
};

std::vector<int32_t> Priorities(const RenderQueue& q)
{
    std::vector<int32_t> p;
    for (const RenderBucket& b : q.Buckets()) {
        p.push_back(b.priority);
    }
    return p;
}

TEST_F(RenderQueueTest, BucketsAscendAndKeepCallOrder)
{
    RenderQueue q;
    TNode* a = Node("a");
    TNode* b = Node("b");
    TNode* c = Node("c");
    TNode* d = Node("d");
    TNode* e = Node("e");
    q.Add(a, &TNode::Render, 1);
    q.Add(b, &TNode::Render, -14);
    q.Add(c, &TNode::Render, 12);
    q.Add(d, &TNode::Render, 1);
    q.Add(e, &TNode::Render, 0);
    EXPECT_EQ(Priorities(q), (std::vector<int32_t>{-14, 0, 1, 12}));
    ASSERT_EQ(q.Buckets()[2].entries.size(), 2u);
    EXPECT_EQ(q.Buckets()[2].entries[0].node, a);
    EXPECT_EQ(q.Buckets()[2].entries[1].node, d);
}

TEST_F(RenderQueueTest, OneEntryPerObjectAndExactRemoval)
{
    RenderQueue q;
    TNode* a = Node("a");
    q.Add(a, &TNode::Render, 1);
    q.Add(a, &TNode::RenderModifiers, 1);
    ASSERT_EQ(q.Buckets().size(), 1u);
    EXPECT_EQ(q.Buckets()[0].entries.size(), 1u);

    q.Remove(a, &TNode::RenderModifiers);
    EXPECT_EQ(q.Buckets()[0].entries.size(), 1u) << "another operation removes nothing";
    q.Remove(a, &TNode::Render);
    EXPECT_TRUE(q.Buckets()[0].entries.empty());
    EXPECT_EQ(q.Buckets().size(), 1u) << "buckets stay";

    // The same object under two priorities is two entries; removal takes the lower first.
    q.Add(a, &TNode::Render, 5);
    q.Add(a, &TNode::Render, 3);
    q.Remove(a, &TNode::Render);
    EXPECT_EQ(Priorities(q), (std::vector<int32_t>{1, 3, 5}));
    EXPECT_TRUE(q.Buckets()[1].entries.empty());
    EXPECT_EQ(q.Buckets()[2].entries.size(), 1u);

    // A modifier entry is a different object from its node.
    std::unique_ptr<TNode_GFX> gfx(RecGfxDesc().Create());
    q.Add(gfx.get(), &TNode_GFX::Render, 5);
    EXPECT_EQ(q.Buckets()[2].entries.size(), 2u);
    q.RemoveAll(a);
    ASSERT_EQ(q.Buckets()[2].entries.size(), 1u);
    EXPECT_EQ(q.Buckets()[2].entries[0].gfx, gfx.get());

    // Nothing to draw is not queued.
    q.Add(a, nullptr, 7);
    q.Add(static_cast<TNode*>(nullptr), &TNode::Render, 7);
    EXPECT_EQ(Priorities(q), (std::vector<int32_t>{1, 3, 5}));
}

TEST_F(RenderQueueTest, GroupsOrderMembersByPriorityThenInsertion)
{
    TypeGroups groups;
    TNode* p1 = Node("p1");
    TNode* p0 = Node("p0");
    TNode* p1b = Node("p1b");
    TNode* pm = Node("pm");
    p1->renderPriority = 1;
    p0->renderPriority = 0;
    p1b->renderPriority = 1;
    pm->renderPriority = -3;
    groups.Add(p1, "Model");
    groups.Add(p0, "Model");
    groups.Add(p1b, "Model");
    groups.Add(pm, "Model");
    groups.Add(p0, "Model");
    TypeGroup* g = groups.Find("Model");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->members, (std::vector<TNode*>{pm, p0, p1, p1b}));
    EXPECT_EQ(groups.Find("model"), nullptr);

    groups.Remove(p0, "Model");
    groups.Remove(p0, "Model");
    groups.Remove(p1, "NoGroup");
    EXPECT_EQ(g->members, (std::vector<TNode*>{pm, p1, p1b}));
    groups.Remove(pm, "Model");
    groups.Remove(p1, "Model");
    groups.Remove(p1b, "Model");
    EXPECT_EQ(groups.Find("Model"), g) << "an empty group stays";

    // A name longer than the field finds the group it made.
    std::string longName(300, 'g');
    groups.Add(p1, longName.c_str());
    TypeGroup* cut = groups.Find(longName.c_str());
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(std::string(cut->name).size(), kTypeGroupNameSize - 1);
    EXPECT_EQ(g, groups.Find("Model")) << "earlier groups stay where they were";
}

} // namespace
} // namespace voxra::scenetest
