// The clock's and counter's glyph cells, and the exit rules fed synthetic messages.
#include "saver/CommandLine.h"
#include "saver/ExitRules.h"
#include "saver/Glyphs.h"

#include <gtest/gtest.h>

namespace {

using namespace voxra;
using namespace voxra::platform;

// The glyphs in cell order as text: digits, ':' for the colon, A P M; blank cells as ' '.
std::string Show(const ClockLayout& layout)
{
    // Ten cells hold the longest form, the 12-hour "12:05:09AM". The text is cut after the last
    // drawn cell, so a 24-hour clock reads as 8 characters.
    std::string s(10, ' ');
    int last = -1;
    for (const GlyphCell& c : layout.cells) {
        // Glyph values below 10 are digits. Any other unnamed glyph shows as '?', so it can never
        // match an expected string.
        s[size_t(c.cell)] = c.glyph < 10 ? char('0' + c.glyph)
                          : c.glyph == kGlyphColon ? ':'
                          : c.glyph == kGlyphA ? 'A'
                          : c.glyph == kGlyphP ? 'P'
                          : c.glyph == kGlyphM ? 'M' : '?';
        last = std::max(last, c.cell);
    }
    return s.substr(0, size_t(last + 1));
}

// In 12-hour form, hour 0 reads 12 AM, hour 12 reads 12 PM, and 13 reads 1 PM with a blank tens
// cell. originCells is expected to be -2 in 12-hour form and 0 in 24-hour form.
TEST(ClockGlyphsTest, TwelveAndTwentyFourHours)
{
    struct Case {
        int h, m, s;
        bool h24;
        const char* shown;
    } cases[] = {
        {0, 5, 9, false, "12:05:09AM"},
        {12, 0, 0, false, "12:00:00PM"},
        {9, 30, 0, false, " 9:30:00AM"},
        {23, 59, 59, false, "11:59:59PM"},
        {13, 1, 2, false, " 1:01:02PM"},
        {11, 59, 59, false, "11:59:59AM"},
        {23, 59, 59, true, "23:59:59"},
        {0, 5, 9, true, "00:05:09"},
    };
    for (const Case& c : cases) {
        ClockLayout layout = ClockGlyphs(c.h, c.m, c.s, c.h24);
        EXPECT_EQ(Show(layout), c.shown) << c.h << ":" << c.m << ":" << c.s;
        EXPECT_EQ(layout.originCells, c.h24 ? 0 : -2);
    }
    // The blank tens cell is not drawn at all.
    EXPECT_EQ(ClockGlyphs(9, 30, 0, false).cells.size(), 9u);
}

TEST(ClockGlyphsTest, Counter)
{
    // A negative count draws a dot glyph in place of a minus sign, followed by the digits of its
    // magnitude.
    EXPECT_EQ(CounterGlyphs(60), (std::vector<GlyphCell>{{0, 6}, {1, 0}}));
    EXPECT_EQ(CounterGlyphs(-3), (std::vector<GlyphCell>{{0, kGlyphDot}, {1, 3}}));
}

TEST(ExitRulesTest, SixtySixthMouseMoveExits)
{
    // Each move is sent at a new position, and still only the 66th move exits; once spent, the
    // count keeps exiting on every later move.
    ExitRules rules(kRunSaver, true);
    for (int i = 0; i < 65; ++i)
        ASSERT_FALSE(rules.OnMessage(WM_MOUSEMOVE, 0, MakeLParam(i, i))) << "move " << i + 1;
    EXPECT_TRUE(rules.OnMessage(WM_MOUSEMOVE, 0, 0));
    EXPECT_TRUE(rules.OnMessage(WM_MOUSEMOVE, 0, 0)) << "the budget is never refilled";

    // With the second argument false, mouse moves never end the saver, but a click still does.
    ExitRules still(kRunSaver, false);
    for (int i = 0; i < 500; ++i)
        ASSERT_FALSE(still.OnMessage(WM_MOUSEMOVE, 0, 0));
    EXPECT_TRUE(still.OnMessage(WM_LBUTTONDOWN, 0, 0)) << "a click still ends it";
}

// The four columns are saver, test, preview, and saver drawing into another program's window
// (third argument true). Test mode ends only on a space key press; preview and the foreign window
// end on none of these messages.
TEST(ExitRulesTest, WhatEndsEachMode)
{
    struct Case {
        const char* name;
        uint32_t message;
        WPARAM wParam;
        bool saver, test, preview, foreign;
    } cases[] = {
        {"key a", WM_KEYDOWN, 'A', true, false, false, false},
        {"space", WM_KEYDOWN, VK_SPACE, true, true, false, false},
        {"space up", WM_KEYUP, VK_SPACE, false, false, false, false},
        {"alt key", WM_SYSKEYDOWN, VK_MENU, true, false, false, false},
        {"left click", WM_LBUTTONDOWN, 0, true, false, false, false},
        {"right click", WM_RBUTTONDOWN, 0, true, false, false, false},
        {"middle click", WM_MBUTTONDOWN, 0, true, false, false, false},
        {"focus lost", WM_ACTIVATE, WA_INACTIVE, true, false, false, false},
        {"focus gained", WM_ACTIVATE, WA_ACTIVE, false, false, false, false},
        {"app deactivated", WM_ACTIVATEAPP, 0, true, false, false, false},
        {"alt+tab", kWmSysCommand, kScNextWindow, true, false, false, false},
        {"sys close", kWmSysCommand, kScClose, true, false, false, false},
        {"sys other", kWmSysCommand, 0xF020, false, false, false, false},
        {"suspend", kWmPowerBroadcast, kPbtApmSuspend, true, false, false, false},
        {"resume", kWmPowerBroadcast, 7, false, false, false, false},
        {"timer", WM_TIMER, 7, false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExitRules(kRunSaver, true).OnMessage(c.message, c.wParam, 0), c.saver) << c.name;
        EXPECT_EQ(ExitRules(kRunTest, true).OnMessage(c.message, c.wParam, 0), c.test) << c.name;
        EXPECT_EQ(ExitRules(kRunPreview, true).OnMessage(c.message, c.wParam, 0), c.preview) << c.name;
        EXPECT_EQ(ExitRules(kRunSaver, true, true).OnMessage(c.message, c.wParam, 0), c.foreign) << c.name;
    }
    ExitRules test(kRunTest, true);
    // Test mode does not count mouse moves at all.
    for (int i = 0; i < 100; ++i)
        ASSERT_FALSE(test.OnMessage(WM_MOUSEMOVE, 0, 0)) << "mouse moves never end test mode";
}

// A refused password keeps the saver open and is asked for only once per exit attempt. For mouse
// moves, that attempt comes on the 66th.
TEST(ExitRulesTest, EveryExitGoesThroughThePasswordCheck)
{
    const std::pair<uint32_t, WPARAM> exits[] = {
        {WM_KEYDOWN, 'A'}, {WM_LBUTTONDOWN, 0}, {WM_ACTIVATE, WA_INACTIVE}, {kWmSysCommand, kScNextWindow},
        {kWmPowerBroadcast, kPbtApmSuspend}, {WM_MOUSEMOVE, 0},
    };
    for (auto [message, wParam] : exits) {
        ExitRules rules(kRunSaver, true);
        int asked = 0;
        bool accept = false;
        rules.verifyPassword = [&] {
            ++asked;
            return accept;
        };
        int sends = message == WM_MOUSEMOVE ? 66 : 1;
        bool closed = false;
        for (int i = 0; i < sends; ++i)
            closed = rules.OnMessage(message, wParam, 0);
        EXPECT_FALSE(closed) << std::hex << message;
        EXPECT_EQ(asked, 1) << std::hex << message;
        accept = true;
        // Once the password is accepted, the next exit message closes. For mouse moves the count
        // is already spent, so a single move is enough.
        EXPECT_TRUE(rules.OnMessage(message, wParam, 0)) << std::hex << message;
    }
}

} // namespace
