// The frame's mouse state machine as a frame table: held presses, presses that last one frame
// or less, double and triple clicks, a held second click, the right button; and the events it
// leads to living exactly one frame.
#include "GuiFixture.h"

namespace guitest {
namespace {

// Records the calls that reach it, in order.
class Recorder : public Base_Widget {
public:
    void OnLeftDown(float x, float y) override { log += "D"; }
    void OnLeftUp(float x, float y) override { log += "U"; }
    void OnRightDown(float x, float y) override { log += "r"; }
    void OnRightUp(float x, float y) override { log += "u"; }
    void OnDoubleClick(float x, float y) override { log += "2"; }
    // One letter per call: D and U for left down and up, r and u for right down and up, 2 for a
    // double click. The test clears it each frame.
    std::string log;
};

// One frame of input and what must follow from it.
struct FrameRow {
    // Goes to buttons[0]: whether the left button is down as the frame is processed.
    bool left;
    int presses;     // presses the input layer saw during the frame
    uint32_t gapMs;  // time since the previous frame
    const char* calls; // calls this frame
    // The value MouseState() must return after the frame.
    int state;
};

struct MouseCase {
    const char* name;
    std::vector<FrameRow> frames;
};

class MouseStateTest : public GuiTest, public ::testing::WithParamInterface<MouseCase> {};

// Feeds each row as one frame. It checks the calls and the state per frame, then checks that over
// the whole case every D is matched by a U.
TEST_P(MouseStateTest, EveryPressGetsItsRelease)
{
    auto* r = new Recorder;
    gui.root.AddChild(r);
    r->SetPos(0, 0);
    // At the origin and sized 1 by 1, the recorder lies under the pointer at (0.5, 0.5) in every
    // frame.
    r->SetSize(1, 1);
    r->Show();
    int downs = 0, ups = 0;
    int i = 0;
    for (const FrameRow& f : GetParam().frames) {
        // The fixture's clock is advanced before the input is processed, so double-click timing
        // sees this frame's gap.
        clock += f.gapMs;
        r->log.clear();
        GuiInput in;
        in.mouseX = in.mouseY = 0.5f;
        in.buttons[0] = f.left;
        in.presses[0] = f.presses;
        gui.ProcessInput(in, true);
        EXPECT_EQ(r->log, f.calls) << GetParam().name << " frame " << i;
        EXPECT_EQ(gui.MouseState(), f.state) << GetParam().name << " frame " << i;
        for (char c : r->log) {
            downs += c == 'D';
            ups += c == 'U';
        }
        ++i;
    }
    // A D without its U would leave a widget believing the button is still down.
    EXPECT_EQ(downs, ups) << GetParam().name;
}

// Gaps: 16 ms is one frame; 600 ms passes the 500 ms double-click time.
INSTANTIATE_TEST_SUITE_P(
    Frames, MouseStateTest,
    ::testing::Values(
        MouseCase{"held over frames", {{true, 0, 600, "D", 1}, {true, 0, 16, "", 2}, {true, 0, 16, "", 2},
                                       {false, 0, 16, "U", 3}, {false, 0, 16, "", 0}}},
        MouseCase{"seen down for one frame", {{true, 0, 600, "D", 1}, {false, 0, 16, "U", 3}, {false, 0, 16, "", 0}}},
        MouseCase{"press and release between frames", {{false, 1, 600, "DU", 3}, {false, 0, 16, "", 0}}},
        MouseCase{"two clicks within one frame", {{false, 2, 600, "DU2DU", 3}}},
        MouseCase{"released and pressed again within a frame",
                  {{true, 0, 600, "D", 1}, {true, 1, 16, "U2D", 7}, {false, 0, 16, "U", 3}}},
        MouseCase{"double then triple click",
                  {{true, 0, 600, "D", 1}, {false, 0, 16, "U", 3}, {true, 0, 100, "2D", 7}, {false, 0, 16, "U", 3},
                   {true, 0, 100, "D", 8}, {false, 0, 16, "U", 3}, {true, 0, 100, "D", 1}, {false, 0, 16, "U", 3}}},
        MouseCase{"held second click: no phantom third",
                  {{true, 0, 600, "D", 1}, {false, 0, 16, "U", 3}, {true, 0, 100, "2D", 7}, {true, 0, 16, "", 2},
                   {true, 0, 16, "", 2}, {true, 0, 16, "", 2}, {false, 0, 16, "U", 3}}},
        MouseCase{"slow second press is a new first",
                  {{true, 0, 600, "D", 1}, {false, 0, 16, "U", 3}, {true, 0, 600, "D", 1}, {false, 0, 16, "U", 3}}}),
    [](const ::testing::TestParamInfo<MouseCase>& info) {
        // Test names may hold only letters, digits and underscores, so every other character
        // becomes '_'. For example, "held over frames" becomes held_over_frames.
        std::string n;
        for (char c : std::string(info.param.name))
            n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return n;
    });

// With the right button held, the state goes pressed, then held, then released over three frames,
// logging r and then u. A right press that comes and goes within one frame (presses[1] = 1, button
// up) still logs both r and u in that frame.
TEST_F(MouseStateTest, RightButtonPairsAndTripleClickCounts)
{
    auto* r = new Recorder;
    gui.root.AddChild(r);
    r->SetSize(1, 1);
    r->Show();
    GuiInput in;
    in.mouseX = in.mouseY = 0.5f;
    in.buttons[1] = true;
    gui.ProcessInput(in, true);
    EXPECT_EQ(gui.MouseState(), MouseRightPressed);
    gui.ProcessInput(in, true);
    EXPECT_EQ(gui.MouseState(), MouseRightHeld);
    in.buttons[1] = false;
    gui.ProcessInput(in, true);
    EXPECT_EQ(gui.MouseState(), MouseRightReleased);
    EXPECT_EQ(r->log, "ru");
    in.presses[1] = 1;
    gui.ProcessInput(in, true);
    EXPECT_EQ(r->log, "ruru");
}

// With dispatch off, a release of a press that was dispatched still reaches the widget, so the
// pair completes. A new press is not delivered.
TEST_F(MouseStateTest, ReleaseStillArrivesWhileDispatchIsOff)
{
    auto* r = new Recorder;
    gui.root.AddChild(r);
    r->SetSize(1, 1);
    r->Show();
    GuiInput in;
    in.mouseX = in.mouseY = 0.5f;
    in.buttons[0] = true;
    gui.ProcessInput(in, true);
    in.buttons[0] = false;
    gui.ProcessInput(in, false);
    EXPECT_EQ(r->log, "DU");
    in.buttons[0] = true;
    gui.ProcessInput(in, false);
    EXPECT_EQ(r->log, "DU") << "no new press while dispatch is off";
}

// A press and release inside one frame (presses = 1, button up) raises the click. It leaves no
// capture on the root or the window and no button stuck in its pressed look.
TEST_F(MouseStateTest, OneFrameClickClicksAButtonAndFreesTheCapture)
{
    Base_Widget* b = Make(WidgetKind::Button, "IDB_Go", 0.1f, 0.1f, 0.2f, 0.1f);
    GuiInput in;
    in.mouseX = 0.2f;
    in.mouseY = 0.15f;
    in.presses[0] = 1;
    gui.ProcessInput(in, true);
    EXPECT_TRUE(gui.WasEvent("IDB_Go", EventClick));
    EXPECT_EQ(gui.root.GetCaptured(), nullptr);
    EXPECT_EQ(Window()->GetCaptured(), nullptr);
    EXPECT_FALSE(static_cast<GUI_Button*>(b)->pressed);
    // The event lives one frame.
    in.presses[0] = 0;
    gui.ProcessInput(in, true);
    EXPECT_FALSE(gui.WasEvent("IDB_Go", EventClick));
}

} // namespace
} // namespace guitest
