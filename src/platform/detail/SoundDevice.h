// Playback on an ALSA PCM device. The ALSA library (libasound.so.2) is loaded when the first device is opened, so a
// machine without it runs all the same and only plays nothing.
#pragma once

#include "platform/SoundWav.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct AlsaLibrary;
typedef struct _snd_pcm snd_pcm_t;

class SoundDevice {
public:
    SoundDevice() = default;
    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // Opens the named device ("default", "null", "hw:0", ...) for the format. Never waits for a busy device.
    bool Open(const std::string& name, const SoundFormat& format, std::string& fault);
    // Hands whole frames to the device; waits while its buffer is full. False with the reason in fault.
    bool Write(const std::uint8_t* frames, std::size_t count, std::string& fault);
    // Waits until what was handed has been played.
    void Drain();
    // Throws away what has not been played yet.
    void Drop();

private:
    void Close();

    const AlsaLibrary* m_library = nullptr;
    snd_pcm_t* m_pcm = nullptr;
    std::size_t m_bytesPerFrame = 0;
};
