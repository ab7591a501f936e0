// The sample and stream tables: which names load, the index rules, damaged files, freeing and
// unloading, and the silent system a machine without a sound device gets.
#include "sound/SoundFixture.h"

#include "archive/RarWriter.h"
#include "render/ResourcePath.h"

#include <cstdlib>

namespace voxra::soundtest {
namespace {

// Closes the process log before reading the file, so a test that reads it has to reopen the log
// before anything later is to be logged.
std::string ReadLog(const std::filesystem::path& path)
{
    GetLog().Close();
    return testsupport::ReadFile(path);
}

// Adds nothing to LoopbackFixture; these tests use its temporary directory, loopback device and
// Sound() under their own name.
class SoundTableTest : public LoopbackFixture {};

TEST_F(SoundTableTest, StreamsAreSharedByNameAndSamplesAreNot)
{
    WriteSound("Data/Sound/a.wav", ToneWav(0.2f));
    WriteSound("Data/Sound/b.wav", ToneWav(0.2f));
    int a = Sound().LoadStream("Data\\Sound\\a.wav", 0);
    ASSERT_GE(a, 0);
    // Loading the same name again, even with kSoundLoop as the flag, returns the existing stream
    // entry rather than making a new one.
    EXPECT_EQ(Sound().LoadStream("Data\\Sound\\a.wav", kSoundLoop), a);
    int b = Sound().LoadStream("Data\\Sound\\b.wav", 0);
    EXPECT_NE(b, a);
    EXPECT_GE(b, 0);
    // The same file named another way is another entry: names compare exactly.
    EXPECT_NE(Sound().LoadStream("Data/Sound/a.wav", 0), a);

    // Samples are never shared: two loads of one file give two distinct entries.
    int s1 = Sound().LoadSample("Data\\Sound\\a.wav", 0);
    int s2 = Sound().LoadSample("Data\\Sound\\a.wav", 0);
    EXPECT_GE(s1, 0);
    EXPECT_GE(s2, 0);
    EXPECT_NE(s1, s2);
}

TEST_F(SoundTableTest, NamesThatAreMissingOrLeaveDataGiveMinusOne)
{
    WriteSound("Data/Sound/a.wav", ToneWav(0.1f));
    WriteSound("outside.wav", ToneWav(0.1f));
    std::string absolute = (dir / "Data/Sound/a.wav").string();
    int samples = Sound().SampleCount();
    int streams = Sound().StreamCount();
    // The cases are a missing file, a file outside Data, two names that climb out with "..", an
    // absolute path, the empty name and null; each must fail for samples and streams alike.
    const char* names[] = {"Data\\Sound\\missing.wav", "outside.wav", "Data\\..\\outside.wav", "..\\outside.wav",
                           absolute.c_str(), "", nullptr};
    for (const char* name : names) {
        SCOPED_TRACE(name ? name : "(null)");
        EXPECT_EQ(Sound().LoadSample(name, 0), -1);
        EXPECT_EQ(Sound().LoadStream(name, 0), -1);
    }
    // The counts show that a refused name leaves no entry behind in either table.
    EXPECT_EQ(Sound().SampleCount(), samples);
    EXPECT_EQ(Sound().StreamCount(), streams);
}

TEST_F(SoundTableTest, ArchiveModeReadsTheArchiveAndAMissingNameGivesMinusOne)
{
    std::string wav = ToneWav(0.2f);
    std::vector<RarEntry> entries = {{"Data/Sound/tone.wav", std::vector<uint8_t>(wav.begin(), wav.end())}};
    std::vector<uint8_t> archive;
    std::string error;
    ASSERT_TRUE(WriteRarArchive(entries, {}, archive, error)) << error;
    // The archive holds only tone.wav; disk.wav exists just on disk, so it failing to load shows
    // that archive mode reads nothing from the disk.
    SetResourceArchive(MediaArchive{archive.data(), uint32_t(archive.size())});
    Sound().useArchive = true;
    // On disk only: the archive is where names are looked up.
    WriteSound("Data/Sound/disk.wav", wav);

    int sample = Sound().LoadSample("Data\\Sound\\tone.wav", 0);
    int stream = Sound().LoadStream("Data\\Sound\\tone.wav", 0);
    EXPECT_GE(sample, 0);
    EXPECT_GE(stream, 0);
    EXPECT_EQ(Sound().LoadStream("Data\\Sound\\disk.wav", 0), -1);
    EXPECT_EQ(Sound().LoadSample("Data\\Sound\\disk.wav", 0), -1);
    // A name with ".." is refused even though it would resolve to an archived file.
    EXPECT_EQ(Sound().LoadStream("Data\\Sound\\..\\Sound\\tone.wav", 0), -1);

    // The stream plays from the archive's bytes.
    Sound().PlayStream(stream, false);
    EXPECT_GT(Render(4096).Rms(), 0.05);
    // An empty archive is set back at the end, so that later loads in the process are not looked
    // up in this one.
    SetResourceArchive(MediaArchive{});
}

TEST_F(SoundTableTest, DamagedFilesAreLoggedAndGiveMinusOne)
{
    std::string wav = ToneWav(0.5f);
    // The real Chime.ogg from the source data is cut; with more than 4096 bytes, both the half and
    // the 200-byte prefix stop inside a genuine stream.
    std::filesystem::path oggPath = std::filesystem::path(VOXRA_SOURCE_DIR) / "data/Sound/Chime.ogg";
    std::string oggBytes = testsupport::ReadFile(oggPath);
    ASSERT_GT(oggBytes.size(), 4096u) << oggPath;
    struct Case {
        const char* file;
        std::string bytes;
    } cases[] = {
        {"wav-cut-in-data.wav", wav.substr(0, wav.size() / 2)},
        {"wav-cut-in-header.wav", wav.substr(0, 30)},
        {"ogg-cut.ogg", oggBytes.substr(0, oggBytes.size() / 2)},
        {"ogg-head-only.ogg", oggBytes.substr(0, 200)},
        {"noise.ogg", std::string(5000, '\x5a')},
        {"empty.wav", ""},
    };
    GetLog().Open((dir / "Log.txt").c_str());
    // Each damaged file is tried three ways, as a plain sample, a 3D sample and a stream, and
    // every way must give -1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string name = std::string("Data\\Sound\\") + c.file;
        WriteSound(std::string("Data/Sound/") + c.file, c.bytes);
        EXPECT_EQ(Sound().LoadSample(name.c_str(), 0), -1);
        EXPECT_EQ(Sound().LoadSample(name.c_str(), kSound3D), -1);
        EXPECT_EQ(Sound().LoadStream(name.c_str(), 0), -1);
    }
    // The log must name every file with "damaged", once for each case in the list.
    std::string log = ReadLog(dir / "Log.txt");
    for (const Case& c : cases)
        EXPECT_NE(log.find(std::string("Sound file Data\\Sound\\") + c.file + " damaged"), std::string::npos)
            << c.file << "\n" << log;
}

} // namespace
} // namespace voxra::soundtest

namespace voxra::soundtest {
namespace {

TEST_F(SoundTableTest, FreeingAndUnloadingTwiceAreSafeAndIndicesAreNeverReused)
{
    WriteSound("Data/Sound/tone.wav", ToneWav(0.5f));
    int sample = Sound().LoadSample("Data\\Sound\\tone.wav", 0);
    ASSERT_GE(sample, 0);
    int stale = sample;
    int count = Sound().SampleCount();
    Sound().PlaySample(sample, true);
    // FreeSample takes the index by reference and sets it to -1, so freeing it again passes -1,
    // and freeing through the copy in stale resets that copy too.
    Sound().FreeSample(sample);
    EXPECT_EQ(sample, -1);
    Sound().FreeSample(sample);
    Sound().FreeSample(stale);
    EXPECT_EQ(stale, -1);
    // count - 1 is the last entry, the sample just loaded and freed; playing it must stay silent
    // and must not count as playing.
    stale = count - 1;
    Sound().PlaySample(stale, false);
    EXPECT_FALSE(Sound().IsSamplePlaying(stale));
    EXPECT_LT(Render(2048).Rms(), 1e-6);
    EXPECT_EQ(Sound().SampleCount(), count) << "a freed sample keeps its entry";
    // The next load gets index count, one past the freed entry, so a freed slot is never handed
    // out again.
    EXPECT_EQ(Sound().LoadSample("Data\\Sound\\tone.wav", 0), count);

    int stream = Sound().LoadStream("Data\\Sound\\tone.wav", 0);
    ASSERT_GE(stream, 0);
    Sound().PlayStream(stream, true);
    // A second Unload must be harmless; afterwards nothing loads and the old stream index stays
    // silent through Update.
    Sound().Unload();
    Sound().Unload();
    EXPECT_FALSE(Sound().IsAvailable());
    EXPECT_EQ(Sound().LoadSample("Data\\Sound\\tone.wav", 0), -1);
    Sound().PlayStream(stream, true);
    Sound().Update();
    EXPECT_FALSE(Sound().IsStreamPlaying(stream));

    // A new device: the old entries stay dead, even for a name that was shared.
    std::string why;
    auto device = platform::OpenLoopbackAudioDevice(kRate, why);
    ASSERT_TRUE(device) << why;
    // The fixture's loopback pointer is moved to the new device so that Render mixes what the
    // re-initialised system plays.
    loopback = device.get();
    Sound().InitWithDevice(std::move(device));
    int again = Sound().LoadStream("Data\\Sound\\tone.wav", 0);
    // New indices continue above the old ones, so the old stream index, though its name was
    // shared, still refers to nothing playable.
    EXPECT_GT(again, stream);
    Sound().PlayStream(stream, true);
    EXPECT_FALSE(Sound().IsStreamPlaying(stream));
}

// The process's sound system on a machine told to use OpenAL Soft's null driver, as CI runs.
TEST(SilentSoundTest, TheNullDriverGivesOneLogLineAndEverythingStaysQuiet)
{
    testsupport::TempDir dir(true);
    std::filesystem::create_directories(dir / "Data/Sound");
    testsupport::WriteFile(dir / "Data/Sound/tone.wav", ToneWav(0.2f));
    // The previous value is kept so the variable can be restored afterwards, or removed if it was
    // not set.
    const char* previous = std::getenv("ALSOFT_DRIVERS");
    std::string saved = previous ? previous : "";
    setenv("ALSOFT_DRIVERS", "null", 1);
    GetLog().Open((dir / "Log.txt").c_str());
    SoundSystem& sound = GetSoundSystem();
    // Init on the process-wide system with the null driver must leave it unavailable; every call
    // that follows, with -1 or index 0, must then do nothing.
    sound.Init(nullptr);
    EXPECT_FALSE(sound.IsAvailable());
    EXPECT_EQ(sound.LoadSample("Data\\Sound\\tone.wav", kSound3D), -1);
    EXPECT_EQ(sound.LoadStream("Data\\Sound\\tone.wav", 0), -1);
    int none = -1;
    sound.PlaySample(none, true);
    sound.PlayStream(0, true);
    sound.SetMasterVolume(50);
    sound.SetSample3D(0, 1.0f, 2.0f, 10, 20, 30);
    sound.FreeSample(none);
    sound.Update();
    sound.Unload();
    // The master volume goes back to 100, since this system is the process's own and outlives the
    // test.
    sound.SetMasterVolume(100);
    if (previous)
        setenv("ALSOFT_DRIVERS", saved.c_str(), 1);
    else
        unsetenv("ALSOFT_DRIVERS");
    GetLog().Close();
    std::string log = testsupport::ReadFile(dir / "Log.txt");
    size_t first = log.find("Sound: running silent: ALSOFT_DRIVERS selects the null driver");
    EXPECT_NE(first, std::string::npos) << log;
    // Searching from first + 1 finds any later "Sound", so exactly one line may mention it.
    EXPECT_EQ(log.find("Sound", first + 1), std::string::npos) << "one line only:\n" << log;
}

} // namespace
} // namespace voxra::soundtest
