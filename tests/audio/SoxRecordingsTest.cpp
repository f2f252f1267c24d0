// Recordings made by a real audio tool (sox) rather than by the tests' own byte builder: the reader takes a unit's
// layout (16-bit mono at 8000 per second) sample for sample, the calibration check refuses the other layouts, and a
// cut file is refused. The tool is installed by tools/install-deps.sh; CI fails without it.
#include "audio/WavFile.h"
#include "support/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

bool HaveSox()
{
    return std::system("sox --version >/dev/null 2>&1") == 0;
}

class SoxRecordings : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveSox()) {
            if (std::getenv("CI") != nullptr)
                FAIL() << "sox is missing: tools/install-deps.sh installs it";
            GTEST_SKIP() << "sox is not installed here (tools/install-deps.sh installs it)";
        }
        folder = fs::path(KORLA_TEST_OUTPUT_DIR) / "sox-recordings" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder);
        fs::create_directories(folder);
    }

    // Half a second of a 440 Hz tone at half of full scale, undithered.
    fs::path Make(const std::string& name, int rate, int bits, int channels)
    {
        fs::path path = folder / name;
        std::string command = "sox -D -n -r " + std::to_string(rate) + " -b " + std::to_string(bits) + " -c " +
                              std::to_string(channels) + " '" + path.string() +
                              "' synth 0.5 sine 440 vol 0.5 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }

    fs::path folder;
};

TEST_F(SoxRecordings, AUnitsLayoutIsReadWholeWithItsExtremes)
{
    fs::path path = Make("unit.wav", 8000, 16, 1);
    EXPECT_EQ(fs::file_size(path), 44u + 8000u);
    RecordedSamples read = ReadRecordedSamples(path.string(), 80000);
    ASSERT_TRUE(read.error.empty()) << read.error;
    EXPECT_EQ(read.samples.size(), 4000u);
    // Half of full scale: 16383, give or take the tone's sampling.
    EXPECT_GT(read.largest, 15500);
    EXPECT_LE(read.largest, 16384);
    EXPECT_LT(read.smallest, -15500);
    EXPECT_GE(read.smallest, -16385);
    EXPECT_EQ(read.Peak(), std::max<int>(read.largest, -read.smallest));
    // The limit stops the reading early.
    EXPECT_EQ(ReadRecordedSamples(path.string(), 100).samples.size(), 100u);

    ScriptedMessageBoxes boxes;
    EXPECT_TRUE(CheckCalibrationFile(path.string()));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(SoxRecordings, OtherLayoutsFailTheCalibrationCheck)
{
    struct Case {
        const char* name;
        int rate;
        int bits;
        int channels;
    } cases[] = {
        {"stereo.wav", 8000, 16, 2}, {"16k.wav", 16000, 16, 1}, {"8bit.wav", 8000, 8, 1}, {"11k.wav", 11025, 16, 1}};
    for (const Case& c : cases) {
        fs::path path = Make(c.name, c.rate, c.bits, c.channels);
        ScriptedMessageBoxes boxes;
        EXPECT_FALSE(CheckCalibrationFile(path.string())) << c.name;
        ASSERT_EQ(boxes.Count(), 1u) << c.name;
        EXPECT_EQ(boxes.Last().request.text, "File " + path.string() + " has an illegal format.");
        EXPECT_EQ(boxes.Last().request.caption, "TX Calibration Error");
    }
}

TEST_F(SoxRecordings, ACutRecordingIsRefusedNotReadPastItsEnd)
{
    fs::path path = Make("cut.wav", 8000, 16, 1);
    fs::resize_file(path, 44 + 3000);
    RecordedSamples read = ReadRecordedSamples(path.string(), 80000);
    EXPECT_FALSE(read.error.empty());
    EXPECT_TRUE(read.samples.empty());
}

}  // namespace
