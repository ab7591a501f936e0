// The trigger as scenes chain it: when it fires after activation, what it sends and to whom,
// re-arming (by others, by itself, by deactivating and activating), and texts cut to its fields.
#include "NodeTestScene.h"

#include "nodes/TNode_Triger.h"
#include "scene/NodeKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace voxra::nodetest {
namespace {

// One command as the recorder saw it: update is the value of currentUpdate when it arrived, p1 and
// p5 the first and fifth of the five parameter fields.
struct Received {
    int update;
    std::string command;
    std::string p1, p5;
};

// Shared by the fixture and the recorder: Run raises it before each scene update, so a command
// sent during the n-th update of a test is stamped n; SetUp puts it back to 0.
int currentUpdate = 0;

class TNode_Recorder;

// The descriptor only names the type; AddRecorder creates through Instance().Create() rather than
// the scene's AddObject.
class TNode_Recorder_Desc final : public NodeType<TNode_Recorder_Desc, TNode_Recorder> {
public:
    TNode_Recorder_Desc() : NodeType({.typeName = "TestRecorder"}) {}
};

// Writes down every command it gets, with the update it came in.
class TNode_Recorder : public KitNode<TNode_Recorder_Desc> {
public:
    // The trigger hands over the five parameters as one block of 32-byte fields, so the fifth
    // starts 4 * 32 = 128 bytes after the first; each field is read up to its terminator.
    void Command(const char* name, int count, const char* parameter) override
    {
        EXPECT_EQ(count, 5);
        received.push_back({currentUpdate, name, parameter, parameter + 4 * 32});
    }
    std::vector<Received> received;
};

class TrigerTest : public NodeSceneFixture {
protected:
    // Triggers are made by the scene from the type name "Triger"; the delay in seconds and the
    // start-up flag are set before GetScene().Start().
    TNode_Triger* AddTrigger(const char* name, float delay, bool activeOnStartUp = true)
    {
        auto* t = static_cast<TNode_Triger*>(AddObject("Triger", name));
        t->TimeToSend = delay;
        t->activeOnStartUp = activeOnStartUp;
        return t;
    }
    TNode_Recorder* AddRecorder(const char* name)
    {
        // Pushed straight into the scene's object list, after any trigger added before it, so
        // triggers can reach it by name.
        TNode* node = TNode_Recorder_Desc::Instance().Create();
        node->SetName(name);
        GetScene().SceneObjects().push_back(node);
        return static_cast<TNode_Recorder*>(node);
    }
    // The counter goes up before the update, so Run(8, 0.5f) after Start covers updates 1 to 8,
    // four seconds of scene time.
    void Run(int updates, float seconds)
    {
        for (int i = 0; i < updates; ++i) {
            ++currentUpdate;
            GetScene().Update(seconds);
        }
    }
    void SetUp() override
    {
        NodeSceneFixture::SetUp();
        currentUpdate = 0;
    }
};

// The trigger fires only once its countdown is below zero: 4 - 8 x 0.5 = 0 still waits, 4 - 9 x
// 0.5 = -0.5 fires in update 9.
TEST_F(TrigerTest, DelayFourWithHalfSecondFramesFiresOnTheNinthUpdate)
{
    TNode_Triger* t = AddTrigger("Timer", 4.0f);
    t->AddCommand("Rock", "vanish", "2");
    t->AddCommand("Nobody", "vanish", "1"); // skipped
    // Coming after the command to the missing node, this one still arrives, so a target that
    // cannot be found does not end the list.
    t->AddCommand("Rock", "appear", "", "", "", "", "last");
    TNode_Recorder* rock = AddRecorder("Rock");
    GetScene().Start();
    Run(8, 0.5f);
    EXPECT_TRUE(rock->received.empty());
    EXPECT_TRUE(t->IsActive());
    Run(1, 0.5f);
    ASSERT_EQ(rock->received.size(), 2u);
    EXPECT_EQ(rock->received[0].update, 9);
    EXPECT_EQ(rock->received[0].command, "vanish");
    EXPECT_EQ(rock->received[0].p1, "2");
    EXPECT_EQ(rock->received[1].command, "appear");
    EXPECT_EQ(rock->received[1].p5, "last") << "the five parameters travel as one block";
    EXPECT_FALSE(t->IsActive());
    // Once it has fired, the countdown is left at exactly 0 and the trigger is inactive.
    EXPECT_EQ(t->countdown, 0.0f);
    Run(20, 0.5f);
    EXPECT_EQ(rock->received.size(), 2u) << "once per activation";
}

TEST_F(TrigerTest, TwoTriggersActivatingEachOtherFireAlternately)
{
    TNode_Triger* a = AddTrigger("A", 1.0f);
    // B starts inactive, so until A fires only A counts down.
    TNode_Triger* b = AddTrigger("B", 2.0f, false);
    a->AddCommand("B", "Activate");
    a->AddCommand("Log", "A");
    b->AddCommand("A", "Activate");
    b->AddCommand("Log", "B");
    TNode_Recorder* log = AddRecorder("Log");
    GetScene().Start();
    Run(40, 0.25f);
    // A fires in update 5 (1 - 5 x 0.25 < 0) and arms B, which is later in the update order and
    // so counts its first 0.25 s in that same pass: it fires 8 updates on. B arms A, which is
    // earlier in the order and starts counting in the next update: 5 updates on.
    std::vector<std::pair<int, std::string>> fired;
    for (const Received& r : log->received)
        fired.emplace_back(r.update, r.command);
    EXPECT_EQ(fired, (std::vector<std::pair<int, std::string>>{{5, "A"}, {13, "B"}, {18, "A"}, {26, "B"}, {31, "A"},
                                                                 {39, "B"}}));
}

TEST_F(TrigerTest, ATriggerActivatingItselfFiresForEver)
{
    TNode_Triger* t = AddTrigger("Loop", 1.0f);
    t->AddCommand("Loop", "Activate");
    t->AddCommand("Log", "tick");
    TNode_Recorder* log = AddRecorder("Log");
    GetScene().Start();
    Run(30, 0.25f);
    std::vector<int> updates;
    for (const Received& r : log->received)
        updates.push_back(r.update);
    EXPECT_EQ(updates, (std::vector<int>{5, 10, 15, 20, 25, 30}));
    EXPECT_TRUE(t->IsActive());
}

TEST_F(TrigerTest, ReactivationRestartsTheCountdownAndInactiveOnesWait)
{
    // After three updates of 0.5 s the countdown is 2 - 1.5 = 0.5.
    TNode_Triger* t = AddTrigger("T", 2.0f);
    t->AddCommand("Log", "fired");
    TNode_Triger* idle = AddTrigger("Idle", 0.0f, false);
    idle->AddCommand("Log", "idle");
    TNode_Recorder* log = AddRecorder("Log");
    GetScene().Start();
    Run(3, 0.5f);
    EXPECT_EQ(t->countdown, 0.5f);
    // Commands reach the trigger with count 0 and an empty block; only the name decides what
    // happens.
    t->Command("Deactivate", 0, "");
    Run(3, 0.5f);
    EXPECT_TRUE(log->received.empty()) << "deactivated: no countdown";
    // Activate sets the countdown back to the full delay instead of resuming at 0.5.
    t->Command("Activate", 0, "");
    EXPECT_EQ(t->countdown, 2.0f);
    // 2 - 4 x 0.5 = 0 does not fire; the fifth update, the 11th of the test (3 + 3 + 5), does.
    Run(4, 0.5f);
    EXPECT_TRUE(log->received.empty());
    Run(1, 0.5f);
    ASSERT_EQ(log->received.size(), 1u);
    EXPECT_EQ(log->received[0].update, 11);

    idle->SetActive(true); // delay 0 fires in the first update
    Run(1, 0.5f);
    ASSERT_EQ(log->received.size(), 2u);
    EXPECT_EQ(log->received[1].command, "idle");
}

// The trigger is already active from start-up, and SetActive(true) does not make it count while
// the scene is stopped; after Start, 0.5 - 2 x 0.5 = -0.5 fires it in the second update.
TEST_F(TrigerTest, NothingFiresWhileTheSceneIsStoppedAndAnEmptyListStillEnds)
{
    TNode_Triger* t = AddTrigger("T", 0.5f);
    TNode_Triger* empty = AddTrigger("Empty", 0.5f);
    t->AddCommand("Log", "fired");
    TNode_Recorder* log = AddRecorder("Log");
    t->SetActive(true);
    Run(5, 0.5f);
    EXPECT_TRUE(log->received.empty()) << "the editor outside play mode";
    GetScene().Start();
    Run(2, 0.5f);
    EXPECT_EQ(log->received.size(), 1u);
    // A trigger with no commands still ends its countdown and goes inactive.
    EXPECT_FALSE(empty->IsActive());
}

TEST_F(TrigerTest, TextsAreCutToTheirFieldsWhenAddedAndWhenRead)
{
    const std::string longName(100, 'n'), longText(100, 't');
    TNode_Triger* t = AddTrigger("T", 1.0f);
    t->AddCommand(longName.c_str(), longText.c_str(), longText.c_str(), "", "", "", longText.c_str());
    // The node name keeps 63 characters, the command and each parameter 31, both on adding and on
    // reading.
    ASSERT_EQ(t->commands.size(), 1u);
    EXPECT_EQ(std::string(t->commands[0].node), longName.substr(0, 63));
    EXPECT_EQ(std::string(t->commands[0].command), longText.substr(0, 31));
    EXPECT_EQ(std::string(t->commands[0].parameters[4]), longText.substr(0, 31));

    // p3 fills parameters[2]; the empty <command/> still makes a second entry, with every field
    // empty.
    std::string text = "<Scene><SceneObjects><Node><Name val=\"R\"/><Type val=\"Triger\"/><Properties>"
                       "<TimeToSend val=\"2.5\"/><command><Node val=\"" + longName + "\"/><command val=\"" + longText +
                       "\"/><p3 val=\"" + longText + "\"/></command><command/></Properties></Node></SceneObjects></Scene>";
    // LoadFromMemory gives 0 on success.
    ASSERT_EQ(GetScene().LoadFromMemory(text.data(), text.size()), 0);
    auto* read = dynamic_cast<TNode_Triger*>(FindNodeByName("R"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->TimeToSend, 2.5f);
    ASSERT_EQ(read->commands.size(), 2u);
    EXPECT_EQ(std::string(read->commands[0].node), longName.substr(0, 63));
    EXPECT_EQ(std::string(read->commands[0].parameters[2]), longText.substr(0, 31));
    EXPECT_EQ(std::string(read->commands[1].node), "") << "absent children are empty";

    // The clone belongs to the caller and is ended as every node is here: Release, then delete.
    TNode* copy = read->GetDesc().Clone(*read);
    auto* clone = dynamic_cast<TNode_Triger*>(copy);
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->commands.size(), 2u);
    EXPECT_EQ(clone->TimeToSend, 2.5f);
    copy->Release();
    delete copy;
}

} // namespace
} // namespace voxra::nodetest
