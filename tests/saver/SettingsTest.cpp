// Settings: built-in defaults, then settings.txt, then the stored values; the captions; the
// stored-values file with its order, its odd encodings and its path rules.
#include "saver/Registry.h"
#include "saver/Settings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace {

using namespace voxra;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(SettingsText, OverridesBuiltInsAndTakesFileDefaultsForMissingKeys)
{
    SaverConfig config;
    // The [Other] section's Width is ignored, and the [Settings] header matches despite its case.
    // Spaces and the ";" comment after TRUE are stripped, and the quotes around the URL are
    // removed.
    ReadSettingsText("; a comment\r\n[Other]\r\nWidth=1\r\n[Settings]\r\nShowFPS = TRUE ; comment\r\n"
                     "Width=1024\r\nHeight=0x300\r\nGammControl=150\r\nMusic=yes\r\n"
                     "Reg_Path=Software\\Us\\Saver\r\nmain_web_site_url=\"https://example.org/x\"\r\n",
                     config);
    const SaverSettings& d = config.defaults;
    EXPECT_TRUE(d.ShowFPS);
    EXPECT_EQ(d.Width, 1024);
    // Hex is accepted: 0x300 is 3 × 256 = 768.
    EXPECT_EQ(d.Height, 768);
    EXPECT_EQ(d.Gamma, 150);
    EXPECT_FALSE(d.EnableMusic) << "only \"true\" turns a flag on";
    // Keys missing from an existing file take the file's defaults, not the built-in ones.
    EXPECT_FALSE(d.ExitOnMouseMove);
    EXPECT_FALSE(d.EnableSFX);
    EXPECT_FALSE(d.UseDesktopSettings);
    // ShowTime keeps its built-in true even though the file exists.
    EXPECT_TRUE(d.ShowTime) << "ShowTime is never read from the file";
    EXPECT_EQ(config.regPath, "Software\\Us\\Saver");
    EXPECT_EQ(config.siteUrl, "https://example.org/x");

    SaverConfig junk;
    // LF-only lines are read too. The 700-character Reg_Path checks that long values are cut.
    ReadSettingsText("[settings]\nWidth=wide\nReg_Path=" + std::string(700, 'k') + "\n", junk);
    EXPECT_EQ(junk.defaults.Width, 800) << "text that is no number leaves the field";
    // Cut to the field's size less one, which leaves room for the terminator.
    EXPECT_EQ(junk.regPath.size(), kRegPathField - 1);
}

// Before Read, a key looks up "voxra". After Read, a key the file lacks gives "text".
TEST(DialogTextsTest, VoxraWithoutFileTextForMissingKeysAndLineBreaks)
{
    DialogTexts texts;
    EXPECT_EQ(texts.Get("Ok"), "voxra");
    texts.Read("[DIALOG]\nOk=Fine\nAboutCredits=one%two\nCancel=" + std::string(300, 'c') + "\n");
    EXPECT_EQ(texts.Get("Ok"), "Fine");
    // A '%' in a value becomes a line break.
    EXPECT_EQ(texts.Get("AboutCredits"), "one\ntwo");
    EXPECT_EQ(texts.Get("Visit"), "text");
    EXPECT_EQ(texts.Get("Cancel").size(), kDialogTextField - 1);
}

// Booleans are stored as 2 for true; 0, 1, 3 and a missing value all read as false. The gamma
// cases show the integer rules: 300 reads as 44, which is 300 − 256, the low byte. Zero and
// negative values leave the built-in 100. Names match without case and LF lines are accepted.
// Lines with no '=', or with nothing before it, are skipped.
TEST(RegistryValuesTest, EncodingsAsStored)
{
    struct Case {
        const char* text;
        bool showFps;
        int gamma;
    } cases[] = {
        {"", false, 100},
        {"ShowFPS=0\r\n", false, 100},
        {"ShowFPS=1\r\n", false, 100},
        {"ShowFPS=2\r\n", true, 100},
        {"ShowFPS=3\r\n", false, 100},
        {"GmCntrl=300\r\n", false, 44},
        {"GmCntrl=0\r\n", false, 100},
        {"gmcntrl=150\nshowfps=2\n", true, 150},
        {"GmCntrl=-5\r\nGmCntrl\r\n=3\r\nGarbage\r\n", false, 100},
    };
    for (const Case& c : cases) {
        SaverSettings s;
        ApplyRegistryValues(ParseRegistryValues(c.text), s);
        EXPECT_EQ(s.ShowFPS, c.showFps) << c.text;
        EXPECT_EQ(s.Gamma, c.gamma) << c.text;
    }
    SaverSettings s;
    s.ShowFPS = true;
    // A stored 1 turns off a flag that was already on, so a present boolean always overwrites.
    ApplyRegistryValues(ParseRegistryValues("ShowFPS=1\nMusicVolume=40\nWidth=0\nMaxFPS=0\n"), s);
    EXPECT_FALSE(s.ShowFPS);
    EXPECT_EQ(s.MasterVolume, 40) << "the value named MusicVolume holds the overall volume";
    EXPECT_EQ(s.Width, 800) << "a zero integer leaves the field";
    // MaxFPS and FSAA are exempt from the rule that zero leaves a field.
    s.MaxFPS = 30;
    ApplyRegistryValues(ParseRegistryValues("MaxFPS=0\n"), s);
    EXPECT_EQ(s.MaxFPS, 0) << "the frame cap can be turned off again";
    s.FSAA = 4;
    ApplyRegistryValues(ParseRegistryValues("FSAA=0\n"), s);
    EXPECT_EQ(s.FSAA, 0) << "multisampling can be turned off over a default that has it";
}

class RegistryFileTest : public testing::Test {
protected:
    // Points the config home at the temporary folder so nothing touches the user's real settings.
    void SetUp() override
    {
        // The old value is copied before setenv, because setenv may overwrite the string getenv
        // returned.
        const char* old = std::getenv("XDG_CONFIG_HOME");
        saved = old ? old : "";
        hadOld = old != nullptr;
        setenv("XDG_CONFIG_HOME", (home.Path() / "config").c_str(), 1);
    }
    // Restores the variable exactly: the old value if it was set, otherwise removes it.
    void TearDown() override
    {
        if (hadOld)
            setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    TempDir home;
    std::string saved;
    bool hadOld = false;
};

TEST_F(RegistryFileTest, WritesInTheDialogsOrderAndReadsBack)
{
    SaverSettings s;
    s.ShowFPS = true;
    s.Gamma = 180;
    s.Width = 1024;
    s.Height = 768;
    s.MasterVolume = 70;
    std::string error;
    ASSERT_TRUE(WriteRegistry(kDefaultRegPath, s, error)) << error;
    // The key's backslashes become folders below config/voxra, and ".ini" is added to the last
    // part.
    std::filesystem::path file = home.Path() / "config/voxra/Software/Voxra/3D Saver.ini";
    // The order is fixed and every line ends in CRLF. Booleans go out as 2 for true and 1 for
    // false, the same encoding ReadRegistry takes back.
    EXPECT_EQ(ReadFile(file), "ShowFPS=2\r\nDigClock_24H=1\r\nShowTime=2\r\nExitOnMouseMove=2\r\n"
                              "UseDesktopSettings=2\r\nEnableMusic=2\r\nEnableSFX=2\r\nGmCntrl=180\r\n"
                              "Height=768\r\nWidth=1024\r\nBitCount=32\r\nFSAA=0\r\nMusicVolume=70\r\n"
                              "MaxFPS=0\r\nAllMonitors=1\r\n");
    SaverSettings back;
    ASSERT_TRUE(ReadRegistry(kDefaultRegPath, back, error)) << error;
    EXPECT_EQ(back, s);

    // Values someone else stored in the key survive a write.
    WriteFile(file, ReadFile(file) + "Theirs=9\r\n");
    ASSERT_TRUE(WriteRegistry(kDefaultRegPath, s, error)) << error;
    // Unknown values are kept and written after the saver's own.
    EXPECT_NE(ReadFile(file).find("AllMonitors=1\r\nTheirs=9\r\n"), std::string::npos);
    // Nothing is left beside it.
    int files = 0;
    // Only the .ini file is in the folder, so the write leaves no temporary or backup file behind.
    for (auto& e : std::filesystem::directory_iterator(file.parent_path()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST_F(RegistryFileTest, RegPathStaysInsideTheConfigFolder)
{
    struct Case {
        const char* regPath;
        const char* file; // relative to the folder; null: refused
    } cases[] = {
        {"Software\\Voxra\\3D Saver", "Software/Voxra/3D Saver.ini"},
        {"Software//Us/./Saver\\", "Software/Us/Saver.ini"},
        {"..\\..\\etc\\passwd", nullptr},
        {"Software\\..\\..\\x", nullptr},
        {"..", nullptr},
        {"\\Software\\x", nullptr},
        {"/etc/x", nullptr},
        {"C:\\Windows", nullptr},
        {"", nullptr},
        {"\\\\", nullptr},
        {"a\nb", nullptr},
    };
    std::string folder = (home.Path() / "config/voxra").string();
    for (const Case& c : cases) {
        std::string path, error;
        bool ok = RegistryFilePath(folder, c.regPath, path, error);
        EXPECT_EQ(ok, c.file != nullptr) << c.regPath;
        if (c.file)
            EXPECT_EQ(path, folder + "/" + c.file);
        else
            EXPECT_FALSE(error.empty());
    }
    // A refused path falls back to the default key and fills refused with the reason. An accepted
    // path comes back unchanged.
    std::string refused;
    EXPECT_EQ(ChooseRegPath("..\\..\\outside", refused), kDefaultRegPath);
    EXPECT_FALSE(refused.empty());
    EXPECT_EQ(ChooseRegPath("Software\\Mine", refused), "Software\\Mine");

    // A refused path writes nothing anywhere below the temporary home.
    std::string error;
    EXPECT_FALSE(WriteRegistry("..\\..\\escaped", SaverSettings{}, error));
    EXPECT_FALSE(std::filesystem::exists(home.Path() / "escaped.ini"));
    // Even the config folder is not created when the path is refused.
    EXPECT_FALSE(std::filesystem::exists(home.Path() / "config"));
}

// With no config home set, the folder is $HOME/.config/voxra. HOME is put back at the end, and
// XDG_CONFIG_HOME by TearDown.
TEST_F(RegistryFileTest, UnsetConfigHomeFallsBackToHome)
{
    unsetenv("XDG_CONFIG_HOME");
    const char* oldHome = std::getenv("HOME");
    std::string keep = oldHome ? oldHome : "";
    setenv("HOME", home.Path().c_str(), 1);
    EXPECT_EQ(SettingsFolder(), (home.Path() / ".config/voxra").string());
    setenv("XDG_CONFIG_HOME", "relative/dir", 1);
    EXPECT_EQ(SettingsFolder(), (home.Path() / ".config/voxra").string()) << "a relative XDG path is ignored";
    if (oldHome)
        setenv("HOME", keep.c_str(), 1);
}

// A directory standing where the .ini file should be makes both reading and writing fail. The
// failed read leaves every setting at its built-in value.
TEST_F(RegistryFileTest, UnreadableKeyLeavesDefaults)
{
    std::filesystem::create_directories(home.Path() / "config/voxra/Software/Voxra/3D Saver.ini");
    SaverSettings s;
    std::string error;
    EXPECT_FALSE(ReadRegistry(kDefaultRegPath, s, error));
    EXPECT_EQ(s, SaverSettings{});
    EXPECT_FALSE(WriteRegistry(kDefaultRegPath, s, error));
}

} // namespace
