/*
 * Plays one sound at a time on a thread of its own. Play and Beep prepare the samples on the
 * caller's thread, and Start leaves them in the single slot m_pending; the player thread takes
 * them out and writes them in short blocks. m_lock guards the slot, the stop flag, the device name
 * and the recorder, while m_interrupt is atomic because it is read between blocks without the
 * lock. A caller that waits holds a future, so a request dropped anywhere must still have its
 * promise set.
 */
#include "platform/SoundPlayer.h"

#include "platform/Diagnostics.h"
#include "platform/detail/SoundDevice.h"

#include <cmath>
#include <numbers>

namespace {

constexpr std::size_t kBlocksPerSecond = 20;  // a replaced sound stops at its next block
constexpr unsigned kBeepRate = 22050;
constexpr unsigned kBeepMs = 150;

unsigned BeepPitch(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return 440;
    case MB_ICONQUESTION:
        return 587;
    case MB_ICONEXCLAMATION:
        return 523;
    case MB_ICONASTERISK:
        return 659;
    default:
        return 880;
    }
}

// A sine tone, 16-bit mono, faded in and out so that it does not click.
std::shared_ptr<const PcmSound> MakeTone(unsigned pitch)
{
    auto tone = std::make_shared<PcmSound>();
    tone->format = {kBeepRate, 1, 16};
    // 22050 * 150 / 1000 gives 3307 frames, and a tenth of that, 330, for each fade.
    const std::size_t frames = kBeepRate * kBeepMs / 1000;
    const std::size_t fade = frames / 10;
    tone->samples.reserve(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        double level = 0.3;
        // The factor climbs from 0 at frame 0 through one half at frame 165; at the end it falls
        // to 1/330 on the last frame.
        if (i < fade)
            level *= static_cast<double>(i) / fade;
        else if (frames - i < fade)
            level *= static_cast<double>(frames - i) / fade;
        const double phase = 2.0 * std::numbers::pi * pitch * static_cast<double>(i) / kBeepRate;
        const auto sample = static_cast<std::int16_t>(std::lround(level * 32767.0 * std::sin(phase)));
        // Low byte first, the order of 16-bit samples in a .wav file and of the device format.
        tone->samples.push_back(static_cast<std::uint8_t>(sample & 0xFF));
        tone->samples.push_back(static_cast<std::uint8_t>((sample >> 8) & 0xFF));
    }
    return tone;
}

}  // namespace

CSoundPlayer::CSoundPlayer(std::string device, SoundLog log) : m_log(std::move(log)), m_device(std::move(device))
{
    // Started in the body, when the members that the loop uses have been initialized.
    m_player = std::thread([this] { PlayerLoop(); });
}

CSoundPlayer::~CSoundPlayer()
{
    {
        // Changed under the lock, so that the player cannot miss it between testing its condition
        // and going to sleep.
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
        m_interrupt = true;
    }
    m_wake.notify_all();
    m_player.join();
}

BOOL CSoundPlayer::Play(const std::string& path, UINT flags)
{
    if (path.empty())
        return Stop();
    auto sound = std::make_shared<PcmSound>();
    std::string fault;
    // Read before Start is called, so a file that fails leaves the current sound playing.
    if (!ReadWavFile(path, *sound, fault)) {
        Log("Sound: cannot play " + path + ": " + fault);
        return FALSE;
    }
    // SND_SYNC is 0 and cannot be tested as a bit; the absence of SND_ASYNC means wait.
    return Start({std::move(sound), path, nullptr}, (flags & SND_ASYNC) == 0);
}

BOOL CSoundPlayer::Beep(UINT type)
{
    return Start({MakeTone(BeepPitch(type)), "beep", nullptr}, false);
}

BOOL CSoundPlayer::Stop()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Releases a caller waiting for a sound that will not begin; without a value its get would
        // throw.
        if (m_pending && m_pending->ended)
            m_pending->ended->set_value(FALSE);
        m_pending.reset();
        m_interrupt = true;
    }
    m_wake.notify_all();
    return TRUE;
}

void CSoundPlayer::SetDevice(const std::string& device)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_device = device;
}

void CSoundPlayer::SetRecorder(SoundRecorder recorder)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_recorder = std::move(recorder);
}

BOOL CSoundPlayer::Start(Request request, bool wait)
{
    std::future<BOOL> ended;
    if (wait) {
        request.ended = std::make_shared<std::promise<BOOL>>();
        ended = request.ended->get_future();
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_stopping)
            return FALSE;
        if (m_pending && m_pending->ended)
            m_pending->ended->set_value(FALSE);  // replaced before it began
        m_pending = std::make_unique<Request>(std::move(request));
        m_interrupt = true;
    }
    m_wake.notify_all();
    // Waits after the lock is released, since the player needs it to take the request.
    return wait ? ended.get() : TRUE;
}

void CSoundPlayer::PlayerLoop()
{
    for (;;) {
        std::unique_ptr<Request> request;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            // The condition also catches a request stored before this wait began, and wake-ups
            // without a cause.
            m_wake.wait(lock, [this] { return m_stopping || m_pending; });
            if (m_stopping) {
                if (m_pending && m_pending->ended)
                    m_pending->ended->set_value(FALSE);
                return;
            }
            request = std::move(m_pending);
            // Cleared under the lock that takes the request. Cleared later, it could wipe out the
            // signal of a newer sound, which would then wait for this one to end.
            m_interrupt = false;
        }
        const BOOL sounded = PlayOnDevice(*request);
        if (request->ended)
            request->ended->set_value(sounded);
    }
}

BOOL CSoundPlayer::PlayOnDevice(const Request& request)
{
    std::string deviceName;
    SoundRecorder recorder;
    {
        // Copied so that the lock is not held while playing; a change made meanwhile applies from
        // the next sound.
        std::lock_guard<std::mutex> guard(m_lock);
        deviceName = m_device;
        recorder = m_recorder;
    }
    const PcmSound& sound = *request.sound;
    SoundDevice device;
    std::string fault;
    if (!device.Open(deviceName, sound.format, fault)) {
        ReportDeviceFault(fault);
        return FALSE;
    }
    const std::size_t frames = sound.Frames();
    // A twentieth of a second: 2205 frames at 44100 Hz. At least 1, because a rate below 20 would
    // give 0 and the loop would never advance.
    const std::size_t blockFrames = std::max<std::size_t>(1, sound.format.rate / kBlocksPerSecond);
    const std::size_t bytesPerFrame = sound.format.BytesPerFrame();
    for (std::size_t first = 0; first < frames; first += blockFrames) {
        // A sound cut short still counts as played, so its waiting caller gets TRUE.
        if (m_interrupt) {
            device.Drop();
            return TRUE;
        }
        const std::size_t count = std::min(blockFrames, frames - first);
        const std::uint8_t* data = sound.samples.data() + first * bytesPerFrame;
        if (!device.Write(data, count, fault)) {
            ReportDeviceFault(fault);
            return FALSE;
        }
        if (recorder)
            recorder({request.name, deviceName, sound.format, first, count, data});
    }
    device.Drain();
    return TRUE;
}

void CSoundPlayer::ReportDeviceFault(const std::string& fault)
{
    // The exchange lets one thread alone see false, so the line is logged once in the player's
    // life.
    if (!m_deviceFaultReported.exchange(true))
        Log("Sound: no sound can be played: " + fault + "; further sound faults are not logged");
}

void CSoundPlayer::Log(const std::string& line)
{
    if (m_log)
        m_log(line);
    else
        ReportDiagnostic(line);
}
