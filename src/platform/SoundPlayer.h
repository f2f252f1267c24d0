// CSoundPlayer: the program's sound service. It reads the .wav file on the caller's thread and hands its frames to
// an ALSA device on a player thread of its own: SND_SYNC returns when the sound has ended, SND_ASYNC at once, and a
// new sound replaces one that is still playing. A missing or broken file gives FALSE and a log line; a machine
// without a sound device (or without the ALSA library) gives FALSE and one log line, for the first failure only.
#pragma once

#include "platform/Sound.h"
#include "platform/SoundWav.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// A block of frames as it was handed to the device.
struct SoundBlock {
    std::string name;    // the file, or "beep"
    std::string device;  // the ALSA device
    SoundFormat format;
    std::size_t firstFrame = 0;  // where the block starts in the sound
    std::size_t frames = 0;
    const std::uint8_t* data = nullptr;  // valid during the call only
};

// Called on the player thread for every block the device took.
using SoundRecorder = std::function<void(const SoundBlock& block)>;
// Where the player's log lines go.
using SoundLog = std::function<void(const std::string& line)>;

class CSoundPlayer : public ISoundService {
public:
    // The device is an ALSA device name ("default" plays where the desktop plays; "null" takes the frames and
    // plays nothing). Without a log the lines go to the platform's diagnostic sink.
    explicit CSoundPlayer(std::string device = "default", SoundLog log = {});
    // Stops the sound that plays and ends the player thread.
    ~CSoundPlayer() override;

    // An empty path stops the sound that plays (and one that waits to begin).
    BOOL Play(const std::string& path, UINT flags) override;
    // A short tone whose pitch follows the kind (MB_ICONHAND, MB_ICONQUESTION, ...), played as SND_ASYNC.
    BOOL Beep(UINT type) override;

    // The device of the sounds played from now on.
    void SetDevice(const std::string& device);
    void SetRecorder(SoundRecorder recorder);

private:
    struct Request {
        std::shared_ptr<const PcmSound> sound;
        std::string name;
        std::shared_ptr<std::promise<BOOL>> ended;  // told whether it sounded; only when the caller waits
    };

    BOOL Start(Request request, bool wait);
    BOOL Stop();
    void PlayerLoop();
    BOOL PlayOnDevice(const Request& request);
    void ReportDeviceFault(const std::string& fault);
    void Log(const std::string& line);

    const SoundLog m_log;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::unique_ptr<Request> m_pending;
    bool m_stopping = false;
    std::string m_device;
    SoundRecorder m_recorder;
    std::atomic<bool> m_interrupt{false};  // a new sound waits, or the player stops
    std::atomic<bool> m_deviceFaultReported{false};
    std::thread m_player;
};
