// The reconnect schedule of the real main window plays its sound through the player the program installs: the
// installation's Ding.wav reaches ALSA's null device whole; on a machine without a sound device the reconnects go
// on with one log line and no box.
#include "MainWindowFixture.h"

#include "comm/OmcMessages.h"
#include "platform/SoundPlayer.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace mainwindowtest {
namespace {

constexpr unsigned kRate = 8000;
constexpr std::size_t kFrames = 4000;

// A half-second 16-bit mono tone; returns its samples as the file holds them.
std::vector<std::uint8_t> WriteDing(const std::filesystem::path& path)
{
    std::vector<std::uint8_t> samples;
    for (std::size_t i = 0; i < kFrames; ++i) {
        const auto sample = static_cast<std::int16_t>(8000 * std::sin(static_cast<double>(i) / 3.0));
        samples.push_back(static_cast<std::uint8_t>(sample & 0xFF));
        samples.push_back(static_cast<std::uint8_t>((sample >> 8) & 0xFF));
    }
    auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    const std::string format =
        std::string("\x01\x00\x01\x00", 4) + u32(kRate) + u32(kRate * 2) + std::string("\x02\x00\x10\x00", 4);
    const std::string data(samples.begin(), samples.end());
    const std::string body =
        "WAVEfmt " + u32(16) + format + "data" + u32(static_cast<std::uint32_t>(data.size())) + data;
    std::ofstream(path, std::ios::binary) << "RIFF" << u32(static_cast<std::uint32_t>(body.size())) << body;
    return samples;
}

class ReconnectSoundTest : public MainWindowFixture {
protected:
    // The window up with the program's own player installed again, on the given device, recording what it hands
    // over.
    CSoundPlayer& OpenWithProgramPlayer(const char* device)
    {
        MakeWindow();
        OpenWindow();
        auto* player = dynamic_cast<CSoundPlayer*>(programSound.get());
        EXPECT_NE(player, nullptr);
        player->SetDevice(device);
        player->SetRecorder([this](const SoundBlock& block) {
            std::lock_guard<std::mutex> guard(lock);
            handed.insert(handed.end(), block.data, block.data + block.frames * block.format.BytesPerFrame());
            format = block.format;
            name = block.name;
        });
        SetSoundService(programSound);
        return *player;
    }
    // The connection is lost and the reconnect timer runs the given number of attempts.
    void ReconnectAttempts(int count)
    {
        SetACPLoop(1);
        window->SendMessage(WM_TCP_TASK_EXIT, 1, 0);
        for (int attempt = 0; attempt < count; ++attempt)
            window->SendMessage(WM_TIMER_WORK, TIMER_OMC_RECONNECT, 0);
    }
    std::size_t HandedBytes()
    {
        std::lock_guard<std::mutex> guard(lock);
        return handed.size();
    }

    std::mutex lock;
    std::vector<std::uint8_t> handed;
    SoundFormat format;
    std::string name;
};

TEST_F(ReconnectSoundTest, TheFirstReconnectAttemptPlaysDingThroughTheProgramsPlayer)
{
    const std::filesystem::path ding = installDir / "Sounds" / "Ding.wav";
    const std::vector<std::uint8_t> samples = WriteDing(ding);
    OpenWithProgramPlayer("null");

    ReconnectAttempts(1);

    ASSERT_TRUE(PumpUntil([&] { return HandedBytes() == samples.size(); }, 10000));
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(handed, samples);
    EXPECT_EQ(format, (SoundFormat{kRate, 1, 16}));
    EXPECT_EQ(name, ding.string());
    SetACPLoop(0);
}

TEST_F(ReconnectSoundTest, WithoutASoundDeviceTheReconnectsGoOnWithOneLogLineAndNoBox)
{
    WriteDing(installDir / "Sounds" / "Ding.wav");
    OpenWithProgramPlayer("korla_no_such_device");
    LogCapture log;  // after the window, which sets its own relay
    boxes->Clear();

    ReconnectAttempts(12);  // the sound plays on the first and the twelfth attempt

    const auto faults = [&] {
        const std::vector<std::string> lines = log.Lines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("Sound: no sound can be played") != std::string::npos;
        });
    };
    const auto refusals = [&] {
        const std::vector<std::string> lines = log.Lines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("PlaySoundThread: could not play") != std::string::npos;
        });
    };
    ASSERT_TRUE(PumpUntil([&] { return refusals() == 2; }, 10000));
    EXPECT_EQ(faults(), 1);
    EXPECT_EQ(HandedBytes(), 0u);
    EXPECT_EQ(boxes->Count(), 0u);
    EXPECT_EQ(window->GetReconnectTrials(), 12);
    SetACPLoop(0);
}

}  // namespace
}  // namespace mainwindowtest
