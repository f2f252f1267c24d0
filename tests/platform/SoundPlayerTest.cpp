// The sound player against ALSA's null device, which takes frames like a sound card and needs no hardware: what the
// device was handed is checked through the player's recorder.
#include "platform/SoundPlayer.h"
#include "platform/Sound.h"
#include "platform/SoundWav.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, as RIFF stores its numbers: 0x1234 goes out as 34 12. Only the low 16 bits of
// value are kept, so what a caller passes beyond them is dropped.
void PutU16(Bytes& out, unsigned value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// The low half goes first, so the four bytes are little-endian as a whole: 0x00010002 goes out as
// 02 00 01 00.
void PutU32(Bytes& out, std::uint32_t value)
{
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

// Appends one RIFF chunk. declaredSize is written as given and need not match the body, which lets
// a test build a chunk that claims more than it holds. An odd body gets a zero byte after it that
// the declared size does not count: three bytes of body take 8 + 3 + 1 = 12 bytes in the file.
void PutChunk(Bytes& out, const char* tag, const Bytes& body, std::uint32_t declaredSize)
{
    // Exactly four characters are read from tag, hence the trailing space in "fmt ".
    out.insert(out.end(), tag, tag + 4);
    PutU32(out, declaredSize);
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1)
        out.push_back(0);
}

// Recipe for one file built by MakeWav. Beyond format and frames, each field bends the layout or
// breaks one rule of it. Tests fill it by position, so {{8000, 1, 8}, 101} means rate, channels,
// bits and then frames; keep format and frames first and in this order.
struct WavSpec {
    SoundFormat format;
    std::size_t frames = 0;
    unsigned formatTag = 1;     // 1 PCM, 3 float, 0xFFFE extensible
    unsigned subFormatTag = 1;  // of the extensible form
    int blockAlignError = 0;    // added to the block alignment
    bool withFormat = true;
    bool withData = true;
    // Added in unsigned 32-bit arithmetic, so a large value can push the declared size far past
    // the end of the file.
    std::uint32_t dataSizeError = 0;  // added to the data chunk's declared size
    // 40 or more selects the extensible form and overrides formatTag. Between 16 and 39 the plain
    // fields are followed by zeros, and below 16 the last fields are cut off.
    std::size_t formatBytes = 16;
    bool oddChunkFirst = false;  // an odd-sized chunk of another kind before the format
};

// Gives the sample bytes MakeWav stores for the same spec, so a test can rebuild what it expects
// instead of keeping a copy. Byte i is i * 7 + 3 modulo 256 (3, 10, 17, ...). As 7 is odd, the
// pattern repeats only after 256 bytes, and a smaller shift shows up in a comparison.
Bytes Samples(const WavSpec& spec)
{
    Bytes samples(spec.frames * spec.format.BytesPerFrame());
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return samples;
}

// Puts the chunks together first, because the RIFF header in front needs their total size. That
// size counts "WAVE" and the chunks but not the eight header bytes themselves. A plain file has 44
// bytes before its samples: 12 for the header, 8 + 16 for the format chunk and 8 for the data
// chunk's head.
Bytes MakeWav(const WavSpec& spec)
{
    Bytes body{'W', 'A', 'V', 'E'};
    if (spec.oddChunkFirst)
        PutChunk(body, "LIST", {'a', 'b', 'c'}, 3);
    if (spec.withFormat) {
        Bytes format;
        const SoundFormat& f = spec.format;
        PutU16(format, spec.formatBytes >= 40 ? 0xFFFE : spec.formatTag);
        PutU16(format, f.channels);
        PutU32(format, f.rate);
        PutU32(format, static_cast<std::uint32_t>(f.rate * f.BytesPerFrame()));
        // The sum is made as a signed int, so the error could also be negative.
        PutU16(format, static_cast<unsigned>(static_cast<int>(f.BytesPerFrame()) + spec.blockAlignError));
        PutU16(format, f.bitsPerSample);
        if (spec.formatBytes >= 40) {
            // Length of the extension after this field: 16 + 2 + 22 makes the 40 bytes of the
            // extensible form.
            PutU16(format, 22);
            PutU16(format, f.bitsPerSample);
            PutU32(format, 0);
            PutU16(format, spec.subFormatTag);
            // 26 bytes are written by now, the last two being the tag that opens the 16-byte
            // subformat identifier. The other 14 are filled with 0x11 instead of their standard
            // values, so the extensible case in the reading test passes only if the parser goes by
            // the tag alone.
            format.resize(40, 0x11);
        }
        // Does nothing when the chunk already has 40 bytes. With 18 it adds two zeros, and with 14
        // it cuts off the bits per sample.
        format.resize(spec.formatBytes);
        PutChunk(body, "fmt ", format, static_cast<std::uint32_t>(format.size()));
    }
    if (spec.withData) {
        const Bytes samples = Samples(spec);
        PutChunk(body, "data", samples, static_cast<std::uint32_t>(samples.size()) + spec.dataSizeError);
    }
    Bytes file{'R', 'I', 'F', 'F'};
    PutU32(file, static_cast<std::uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// Gives each test a folder of its own for the sound files it writes, made before the test and
// removed after it.
class SoundPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name together keep tests apart when several run at the
        // same time.
        folder =
            std::filesystem::temp_directory_path() / ("korla-sound-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        std::error_code ignored;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::filesystem::remove_all(folder, ignored);
    }
    std::string Write(const std::string& name, const Bytes& bytes)
    {
        const std::filesystem::path path = folder / name;
        // The stream is a temporary and closes at the end of this statement, so the bytes have
        // left its buffer before the path is handed to a player.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    std::filesystem::path folder;
};

// What the device was handed, per sound, and the log lines.
class Recording {
public:
    // The returned function holds a pointer to this object, so the Recording must outlive the
    // player that calls it. The tests declare the recording before the player for that reason.
    SoundRecorder Recorder()
    {
        return [this](const SoundBlock& block) {
            std::lock_guard<std::mutex> guard(lock);
            Sound& sound = sounds[block.name];
            // Blocks of one sound must follow each other without gap or overlap: after a first
            // block of 400 frames the next one has to start at frame 400. It also means that a
            // name whose frames were recorded cannot be played again from frame 0 into the same
            // Recording.
            EXPECT_EQ(block.firstFrame, sound.frames) << block.name;
            sound.device = block.device;
            sound.format = block.format;
            sound.frames += block.frames;
            sound.bytes.insert(sound.bytes.end(), block.data, block.data + block.frames * block.format.BytesPerFrame());
            // Overwritten by each block, so it ends up as the thread that delivered the last one.
            sound.thread = std::this_thread::get_id();
        };
    }
    SoundLog Log()
    {
        return [this](const std::string& line) {
            std::lock_guard<std::mutex> guard(lock);
            lines.push_back(line);
        };
    }
    struct Sound {
        std::string device;
        SoundFormat format;
        std::size_t frames = 0;
        Bytes bytes;
        std::thread::id thread;
    };
    // Returns a copy made under the lock, so a test can compare it while the player still delivers
    // blocks. A name never heard gives an empty Sound with 0 frames, which the tests for failing
    // files rely on.
    Sound Of(const std::string& name)
    {
        std::lock_guard<std::mutex> guard(lock);
        return sounds[name];
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> guard(lock);
        return lines;
    }

private:
    std::mutex lock;
    std::map<std::string, Sound> sounds;
    std::vector<std::string> lines;
};

// Polls every 5 ms, for results that another thread produces. The condition is tested before the
// deadline, so it runs at least once even with a timeout of 0. It is called without a lock and has
// to do its own locking, as Recording::Of does.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(SoundWav, ReadsPcmOfEverySampleSizeInThePlainAndTheExtensibleForm)
{
    struct Case {
        const char* what;
        WavSpec spec;
    };
    // The odd frame counts matter: 101 frames of 8-bit mono, and 77 of 24-bit mono with 231 bytes,
    // give data chunks with a pad byte behind them, which must not be taken for sound.
    const Case cases[] = {
        {"8-bit mono", {{8000, 1, 8}, 101}},
        {"16-bit stereo", {{44100, 2, 16}, 300}},
        {"24-bit mono", {{48000, 1, 24}, 77}},
        {"32-bit stereo", {{22050, 2, 32}, 50}},
        {"extensible 16-bit", {.format = {16000, 1, 16}, .frames = 64, .formatBytes = 40}},
        {"odd chunk before the format", {.format = {11025, 1, 8}, .frames = 9, .oddChunkFirst = true}},
        {"longer plain format chunk", {.format = {8000, 2, 16}, .frames = 10, .formatBytes = 18}},
    };
    for (const Case& c : cases) {
        PcmSound sound;
        std::string fault;
        ASSERT_TRUE(ParseWav(MakeWav(c.spec), sound, fault)) << c.what << ": " << fault;
        EXPECT_EQ(sound.format, c.spec.format) << c.what;
        EXPECT_EQ(sound.Frames(), c.spec.frames) << c.what;
        EXPECT_EQ(sound.samples, Samples(c.spec)) << c.what;
    }
}

TEST(SoundWav, RefusesBytesThatHoldNoPlayableSound)
{
    const WavSpec good{{8000, 1, 16}, 20};
    // Works on a fresh copy of good each time, so the change of one case does not carry over to
    // the next.
    auto with = [&](auto change) {
        WavSpec spec = good;
        change(spec);
        return MakeWav(spec);
    };
    Bytes notRiff = MakeWav(good);
    // Makes the tag RIFX, which marks the big-endian kind of the container.
    notRiff[3] = 'X';
    Bytes truncated = MakeWav(good);
    // 20 frames of 16-bit mono are 40 bytes, an even size without padding, so the three bytes
    // removed are sample bytes: the chunk declares 40 and holds 37.
    truncated.resize(truncated.size() - 3);
    struct Case {
        const char* what;
        Bytes bytes;
        const char* fault;
    };
    // The exact text is compared because a player puts it into its log line. A case that breaks a
    // different rule than intended would therefore fail here, even though the file is still
    // refused.
    const Case cases[] = {
        {"empty", {}, "it is not a RIFF WAVE file"},
        {"another RIFF kind", notRiff, "it is not a RIFF WAVE file"},
        {"no format", with([](WavSpec& s) { s.withFormat = false; }), "it has no format chunk"},
        {"short format", with([](WavSpec& s) { s.formatBytes = 14; }), "its format chunk is too short"},
        {"float samples", with([](WavSpec& s) { s.formatTag = 3; }), "it is not PCM"},
        {"extensible float", with([](WavSpec& s) {
             s.formatBytes = 40;
             s.subFormatTag = 3;
         }),
         "it is not PCM"},
        {"12 bits", with([](WavSpec& s) { s.format.bitsPerSample = 12; }), "it has 12 bits per sample"},
        {"no channels", with([](WavSpec& s) { s.format.channels = 0; }), "its format is not valid"},
        {"rate 0", with([](WavSpec& s) { s.format.rate = 0; }), "its format is not valid"},
        {"block alignment", with([](WavSpec& s) { s.blockAlignError = 1; }), "its format is not valid"},
        {"no data", with([](WavSpec& s) { s.withData = false; }), "it has no complete data chunk"},
        {"data cut short", truncated, "it has no complete data chunk"},
        {"data longer than file", with([](WavSpec& s) { s.dataSizeError = 0x7FFFFFF0; }),
         "it has no complete data chunk"},
        {"no whole frame", with([](WavSpec& s) { s.frames = 0; }), "it holds no sound"},
    };
    for (const Case& c : cases) {
        PcmSound sound;
        std::string fault;
        EXPECT_FALSE(ParseWav(c.bytes, sound, fault)) << c.what;
        EXPECT_EQ(fault, c.fault) << c.what;
    }
}

TEST(SoundWav, EveryCutOfAFileIsRefusedWithoutReadingPastItsEnd)
{
    // The data chunk comes last and its 30 bytes need no padding, so even the longest cut lacks a
    // sample byte. The file has 12 + 12 + 48 + 38 = 110 bytes, which gives cuts of 0 to 109 bytes.
    const Bytes whole = MakeWav({.format = {8000, 2, 24}, .frames = 5, .formatBytes = 40, .oddChunkFirst = true});
    for (std::size_t size = 0; size < whole.size(); ++size) {
        // Copied into a vector of its own instead of passing a shorter length, so bytes past the
        // cut are not there to be read by accident.
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        PcmSound sound;
        std::string fault;
        EXPECT_FALSE(ParseWav(cut, sound, fault)) << size;
    }
}

TEST_F(SoundPlayerTest, ASoundPlayedSynchronouslyIsHandedToTheDeviceWholeBeforePlayReturns)
{
    const WavSpec spec{{44100, 2, 16}, 10000};
    const std::string path = Write("chord.wav", MakeWav(spec));
    Recording recording;
    CSoundPlayer player("null", recording.Log());
    player.SetRecorder(recording.Recorder());

    ASSERT_TRUE(player.Play(path, SND_FILENAME | SND_SYNC));
    // Read without WaitFor, on purpose: a synchronous Play must have delivered the last frame by
    // the time it returns.
    const Recording::Sound played = recording.Of(path);
    EXPECT_EQ(played.device, "null");
    EXPECT_EQ(played.format, spec.format);
    EXPECT_EQ(played.frames, spec.frames);
    EXPECT_EQ(played.bytes, Samples(spec));
    // Even a synchronous sound reaches the device on a thread other than the caller's.
    EXPECT_NE(played.thread, std::this_thread::get_id());
    EXPECT_TRUE(recording.Lines().empty());
}

TEST_F(SoundPlayerTest, AnAsynchronousSoundReturnsAtOnceAndANewOneReplacesIt)
{
    // 30 seconds of sound, so plenty is left to cut off when the short one is asked for.
    const WavSpec longSpec{{8000, 1, 8}, 8000 * 30};
    const WavSpec shortSpec{{16000, 1, 16}, 1000};
    const std::string longPath = Write("long.wav", MakeWav(longSpec));
    const std::string shortPath = Write("short.wav", MakeWav(shortSpec));
    Recording recording;
    CSoundPlayer player("null", recording.Log());
    // The device holds the long sound at its first block until the short one has been asked for.
    std::mutex lock;
    std::condition_variable changed;
    bool holding = false;
    bool released = false;
    SoundRecorder record = recording.Recorder();
    player.SetRecorder([&](const SoundBlock& block) {
        // Recorded before the hold, and Recording's lock is free again by then, so the test can
        // still query the recording while the device is held.
        record(block);
        // Only the first block of the long sound is held; the short sound has to pass freely.
        if (block.name != longPath || block.firstFrame != 0)
            return;
        std::unique_lock<std::mutex> guard(lock);
        holding = true;
        changed.notify_all();
        // The predicate covers a release that comes before this wait starts, which a bare wait
        // would miss.
        changed.wait(guard, [&] { return released; });
    });

    ASSERT_TRUE(player.Play(longPath, SND_FILENAME | SND_ASYNC));  // returns while the device holds it
    {
        std::unique_lock<std::mutex> guard(lock);
        // The short sound may be asked for only once the long one is at the device; otherwise it
        // could replace a sound that never started.
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return holding; }));
    }
    // Play must return while the device is still held, because the release comes only after it.
    ASSERT_TRUE(player.Play(shortPath, SND_FILENAME | SND_ASYNC));
    {
        std::lock_guard<std::mutex> guard(lock);
        released = true;
    }
    changed.notify_all();

    ASSERT_TRUE(WaitFor([&] { return recording.Of(shortPath).frames == shortSpec.frames; }));
    EXPECT_EQ(recording.Of(shortPath).bytes, Samples(shortSpec));
    // Some frames but not all of them: the long sound had started and was then cut off.
    EXPECT_LT(recording.Of(longPath).frames, longSpec.frames);
    EXPECT_GT(recording.Of(longPath).frames, 0u);
}

TEST_F(SoundPlayerTest, AnEmptyPathStopsTheSoundThatPlays)
{
    const WavSpec longSpec{{8000, 1, 8}, 8000 * 30};
    const std::string longPath = Write("long.wav", MakeWav(longSpec));
    Recording recording;
    CSoundPlayer player("null", recording.Log());
    std::mutex lock;
    std::condition_variable changed;
    bool holding = false;
    bool released = false;
    SoundRecorder record = recording.Recorder();
    player.SetRecorder([&](const SoundBlock& block) {
        record(block);
        // The name is not checked here, so the short sound's first block also gets to the wait
        // below. By then released is already true and it passes at once.
        if (block.firstFrame != 0)
            return;
        std::unique_lock<std::mutex> guard(lock);
        holding = true;
        changed.notify_all();
        changed.wait(guard, [&] { return released; });
    });

    ASSERT_TRUE(player.Play(longPath, SND_FILENAME | SND_ASYNC));
    {
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return holding; }));
    }
    // Returns TRUE while the device still holds the first block, so the stop does not wait for the
    // sound to end.
    EXPECT_TRUE(player.Play("", 0));
    {
        std::lock_guard<std::mutex> guard(lock);
        released = true;
    }
    changed.notify_all();
    // A sound played after the stop is heard whole: the player is idle, not ended.
    const WavSpec shortSpec{{8000, 1, 8}, 800};
    const std::string shortPath = Write("short.wav", MakeWav(shortSpec));
    ASSERT_TRUE(player.Play(shortPath, SND_FILENAME | SND_SYNC));
    EXPECT_EQ(recording.Of(shortPath).frames, shortSpec.frames);
    // 50 ms at 8000 frames a second are 8000 * 50 / 1000 = 400 frames.
    EXPECT_EQ(recording.Of(longPath).frames, 400u) << "the stopped sound ends after the block the device held (50 ms)";
    EXPECT_TRUE(recording.Lines().empty());
}

TEST_F(SoundPlayerTest, AMissingOrBrokenFileGivesFalseAndALogLineNamingIt)
{
    // Starts with the right tag but ends after six bytes, before the header is complete.
    const std::string broken = Write("broken.wav", {'R', 'I', 'F', 'F', 0, 0});
    const std::string missing = (folder / "missing.wav").string();
    const std::string folderPath = folder.string();
    Recording recording;
    CSoundPlayer player("null", recording.Log());
    player.SetRecorder(recording.Recorder());

    EXPECT_FALSE(player.Play(missing, SND_FILENAME | SND_SYNC));
    // Asynchronous as well, and still FALSE: the file is read and judged before Play returns.
    EXPECT_FALSE(player.Play(broken, SND_FILENAME | SND_ASYNC));
    EXPECT_FALSE(player.Play(folderPath, SND_FILENAME | SND_ASYNC));
    // The whole list is compared, so each failed call has to give exactly one line, in the order
    // of the calls.
    EXPECT_EQ(recording.Lines(), (std::vector<std::string>{
                                     "Sound: cannot play " + missing + ": it cannot be found",
                                     "Sound: cannot play " + broken + ": it is not a RIFF WAVE file",
                                     "Sound: cannot play " + folderPath + ": it cannot be found",
                                 }));
    EXPECT_EQ(recording.Of(missing).frames + recording.Of(broken).frames, 0u);
}

TEST_F(SoundPlayerTest, WithoutADeviceEveryCallReturnsAndOnlyTheFirstFailureIsLogged)
{
    const std::string path = Write("ding.wav", MakeWav({{8000, 1, 16}, 800}));
    Recording recording;
    {
        // The inner scope ends the player before the checks, so no line can be added while they
        // run.
        CSoundPlayer player("korla_no_such_device", recording.Log());
        player.SetRecorder(recording.Recorder());
        for (int i = 0; i < 3; ++i) {
            // An asynchronous sound and a beep report success even without a device; the
            // synchronous call below is the one that reports the failure.
            EXPECT_TRUE(player.Play(path, SND_FILENAME | SND_ASYNC));
            EXPECT_TRUE(player.Beep(MB_ICONHAND));
            EXPECT_FALSE(player.Play(path, SND_FILENAME | SND_SYNC)) << i;
        }
    }  // the player ends with sounds still asked for
    ASSERT_EQ(recording.Lines().size(), 1u);
    // rfind with position 0 tests for a prefix. The text after the bracket is left open, as it
    // gives the reason for the failure.
    EXPECT_EQ(recording.Lines()[0].rfind("Sound: no sound can be played: device \"korla_no_such_device\" cannot be "
                                         "opened (",
                                         0),
              0u)
        << recording.Lines()[0];
    EXPECT_EQ(recording.Of(path).frames, 0u);
}

TEST_F(SoundPlayerTest, TheInstalledPlayerAnswersPlaySoundAndMessageBeep)
{
    const WavSpec spec{{22050, 1, 8}, 2205};
    const std::string path = Write("notify.wav", MakeWav(spec));
    Recording recording;
    auto player = std::make_shared<CSoundPlayer>("null", recording.Log());
    player->SetRecorder(recording.Recorder());
    // The service is shared by the whole process, so the previous one is kept here and put back at
    // the end. Otherwise later tests would play through a player whose recorder refers to a
    // recording that is gone.
    auto previous = SetSoundService(player);

    EXPECT_TRUE(PlaySound(path.c_str(), SND_FILENAME | SND_SYNC));
    EXPECT_EQ(recording.Of(path).bytes, Samples(spec));
    EXPECT_TRUE(MessageBeep(MB_ICONEXCLAMATION));
    // MessageBeep does not wait for its sound, hence the polling. 150 ms at 22050 frames a second
    // come to 3307 frames, as the integer division drops the half.
    EXPECT_TRUE(WaitFor([&] { return recording.Of("beep").frames == 22050u * 150 / 1000; }));
    EXPECT_EQ(recording.Of("beep").format, (SoundFormat{22050, 1, 16}));

    SetSoundService(previous);
    EXPECT_TRUE(recording.Lines().empty());
}

}  // namespace
