// The log's rules: its opening and closing lines, cutting long messages, writes outside an
// open log, a disabled log and a log that cannot be created.
#include "core/Log.h"
#include "platform/MessageBox.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace voxra;
using testsupport::ReadFile;
using testsupport::TempDir;

TEST(Log, WritesLinesBetweenStartAndFinishOnce)
{
    TempDir dir;
    Log log;
    // Nothing is open yet, so this line must not reach the file; the expected text has no "before
    // open".
    log.Write("before open");
    log.Open((dir / "Log.txt").c_str());
    log.Write("value %i and %s", 42, "text");
    // An empty message still ends with its own "\r\n", which gives the blank line between "value
    // 42 and text" and "Log finished".
    log.Write("%s", "");
    log.Close();
    // Closing twice must write "Log finished" only once.
    log.Close();
    log.Write("after close");
    EXPECT_EQ(ReadFile(dir / "Log.txt"), "Log started\r\n\r\nvalue 42 and text\r\n\r\nLog finished\r\n");
}

TEST(Log, CutsAMessageAtItsLimit)
{
    TempDir dir;
    Log log;
    log.Open((dir / "Log.txt").c_str());
    std::string longText(20000, 'x');
    log.Write("%s", longText.c_str());
    log.Close();
    // Each message carries its own "\r\n", so after the opening lines the 20000 x's are cut to
    // kMaxMessage.
    std::string expected = "Log started\r\n\r\n" + std::string(Log::kMaxMessage, 'x') + "\r\nLog finished\r\n";
    EXPECT_EQ(ReadFile(dir / "Log.txt"), expected);
}

TEST(Log, DisabledLogCreatesNothing)
{
    TempDir dir;
    Log log;
    // Disabling comes before Open, so Open never creates the file.
    log.SetEnabled(false);
    log.Open((dir / "Saver_Log.txt").c_str());
    log.Write("nothing");
    log.Close();
    EXPECT_FALSE(std::filesystem::exists(dir / "Saver_Log.txt"));
}

TEST(Log, ALogThatCannotBeCreatedWarnsAndStaysClosed)
{
    TempDir dir;
    std::string shown;
    // The handler records the text, caption and flags instead of showing a box, and answers OK.
    platform::SetMessageBoxHandler([&](const std::string& text, const std::string& caption, uint32_t flags) {
        shown = text + "|" + caption + "|" + std::to_string(flags);
        return platform::IDOK;
    });
    Log log;
    log.Open((dir / "missing-folder" / "Log.txt").c_str());
    // Restores the default handler so that later tests do not report into this lambda.
    platform::SetMessageBoxHandler(nullptr);
    EXPECT_EQ(shown, "Warning|Cant create log  file|0");
    EXPECT_FALSE(log.IsOpen());
    // Write and Close on a log that never opened must do nothing, and must not fail.
    log.Write("ignored");
    log.Close();
}
