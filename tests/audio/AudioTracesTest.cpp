/*
 * Checks that WAV recordings and packed PTT/COR bits become graph points at 8000 points a second,
 * in raw units or millivolts. The file tests write a small WAV, pass its request to ReadAudioFile,
 * then look at the series, the disk and the captured message boxes. The bit tests pass bytes in
 * memory to ReadPttCorTraces. Several tests reuse their output across calls, so a call must
 * replace what the previous one left.
 */
#include "audio/AudioTraces.h"
#include "WavBytes.h"
#include "support/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(AudioTraces, MillivoltsFollowTheModulatorGain)
{
    // Position 0 gives 0 even at full scale, and -1 gives 0, so small negative results are not
    // rounded down.
    struct Case {
        int sample;
        int position;
        int millivolts;
    } cases[] = {{32767, 31, 2500}, {-32768, 31, -2500}, {32767, 0, 0}, {10000, 15, 96}, {-1, 31, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(SampleMillivolts(c.sample, c.position), c.millivolts) << c.sample << " at " << c.position;
}

class AudioFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::path(KORLA_TEST_OUTPUT_DIR) / "audio-traces" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Cleared first, so a rec.wav left by an earlier run cannot pass for one this test wrote.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    AudioReadRequest Write(const std::vector<short>& samples, int duration = 10)
    {
        AudioReadRequest request;
        request.path = (folder / "rec.wav").string();
        // The stream is a temporary, so the file is closed at the end of this statement, before a
        // reader opens it.
        std::ofstream(request.path, std::ios::binary) << Wav(Samples(samples));
        request.durationSeconds = duration;
        request.triggerLevel = 1000;
        return request;
    }
    fs::path folder;
    ScriptedMessageBoxes boxes{IDOK};
};

TEST_F(AudioFile, ReadsSamplesAtTheirTimesWithTheTriggerLine)
{
    AudioReadRequest request = Write({100, -200, 32767});
    AudioSeries series;
    ASSERT_TRUE(ReadAudioFile(request, series));
    ASSERT_EQ(series.audio.size(), 3u);
    // Sample i lies at (i + 1) / 8000 seconds, so the first is not at zero.
    EXPECT_DOUBLE_EQ(series.audio[0].x, 1.0 / 8000);
    EXPECT_DOUBLE_EQ(series.audio[2].x, 3.0 / 8000);
    EXPECT_EQ(series.audio[1].y, -200);
    ASSERT_EQ(series.trigger.size(), 3u);
    EXPECT_EQ(series.trigger[2].y, 1000);

    request.millivolts = true;
    request.modulatorPosition = 31;
    request.triggerSeries = false;
    ASSERT_TRUE(ReadAudioFile(request, series));
    EXPECT_EQ(series.audio[2].y, 2500);
    EXPECT_TRUE(series.trigger.empty());
}

TEST_F(AudioFile, StopsAtTheTestDuration)
{
    AudioSeries series;
    ASSERT_TRUE(ReadAudioFile(Write(std::vector<short>(9000, 1), 1), series));
    EXPECT_EQ(series.audio.size(), 8000u);
    // 30 seconds would allow 240000 points, but the trace stops at 80000, ten seconds' worth.
    ASSERT_TRUE(ReadAudioFile(Write(std::vector<short>(90000, 1), 30), series));
    EXPECT_EQ(series.audio.size(), 80000u);
}

TEST_F(AudioFile, DeletesARecordingQuieterThanTheTrigger)
{
    // Span after the adjustments: 0 .. 15000, below a trigger of 15001.
    AudioReadRequest request = Write({10, 20, 14000});
    request.triggerLevel = 15001;
    AudioSeries series;
    EXPECT_FALSE(ReadAudioFile(request, series));
    EXPECT_FALSE(fs::exists(request.path));
    EXPECT_EQ(boxes.Count(), 0u);

    request = Write({-100, 20});
    // The negative minimum widens the span to -100 .. 15000, which is 15100: equal to the trigger,
    // so the recording stays.
    request.triggerLevel = 15100;
    EXPECT_TRUE(ReadAudioFile(request, series));
}

TEST_F(AudioFile, ShowsWhyAFileCannotBeRead)
{
    AudioReadRequest request = Write({1});
    request.path = (folder / "gone.wav").string();
    AudioSeries series;
    EXPECT_FALSE(ReadAudioFile(request, series));
    EXPECT_EQ(boxes.Last().request.text, "Failed to open Audio file " + request.path);
    EXPECT_EQ(boxes.Last().request.caption, "Audio Test Error");

    request = Write({1, 2, 3});
    std::string lying = Wav(Samples({1, 2, 3}));
    // Byte 40 of a plain 44-byte WAV header holds the data size; three 16-bit samples take only 6
    // bytes.
    PutDword(lying, 40, 1000000);
    std::ofstream(request.path, std::ios::binary | std::ios::trunc) << lying;
    EXPECT_FALSE(ReadAudioFile(request, series));
    EXPECT_EQ(boxes.Last().request.text,
              "Failed to read Audio file " + request.path + "\nThe WAV header gives sizes larger than the file.");
    EXPECT_TRUE(series.audio.empty());
}

TEST(PttCorTraces, SplitsBitPairsIntoTenMillisecondSteps)
{
    // Pairs are read from the high bits down, PTT before COR: 10, 01, 00, 00. Each lasts 80
    // points, so one byte gives 320.
    const unsigned char bits[] = {0b10010000};
    std::vector<GraphPoint> ptt, cor;
    ReadPttCorTraces(bits, 1, 10, false, ptt, cor);
    ASSERT_EQ(ptt.size(), 320u);
    ASSERT_EQ(cor.size(), 320u);
    EXPECT_DOUBLE_EQ(ptt[0].x, 1.0 / 8000);
    EXPECT_DOUBLE_EQ(cor[0].x, 2.0 / 8000);
    struct Expect {
        int point;
        double ptt;
        double cor;
    } expects[] = {{0, 15000, 0}, {79, 15000, 0}, {80, 0, 15000}, {159, 0, 15000}, {160, 0, 0}, {319, 0, 0}};
    for (const Expect& e : expects) {
        EXPECT_EQ(ptt[static_cast<size_t>(e.point)].y, e.ptt) << e.point;
        EXPECT_EQ(cor[static_cast<size_t>(e.point)].y, e.cor) << e.point;
    }
    ReadPttCorTraces(bits, 1, 10, true, ptt, cor);
    EXPECT_EQ(ptt[0].y, 1250);
}

TEST(PttCorTraces, NeverHoldMoreThanTheTraceLimit)
{
    std::vector<unsigned char> bits(255, 0xFF);
    std::vector<GraphPoint> ptt, cor;
    // 255 bytes would give 255 * 320 = 81600 points, just over the limit.
    ReadPttCorTraces(bits.data(), 255, 10, false, ptt, cor);
    EXPECT_EQ(ptt.size(), 80000u);
    EXPECT_EQ(cor.size(), 80000u);
    // One second: bytes are taken while the trace is not past 8000 points, so it ends within a byte of it.
    ReadPttCorTraces(bits.data(), 255, 1, false, ptt, cor);
    // 25 bytes give exactly 8000 points, which is not past the limit, so a 26th is taken: 26 * 320
    // = 8320.
    EXPECT_EQ(ptt.size(), 8320u);
    ReadPttCorTraces(bits.data(), 0, 10, false, ptt, cor);
    EXPECT_TRUE(ptt.empty());
}

}  // namespace
