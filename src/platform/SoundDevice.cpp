/*
 * Plays PCM frames on an ALSA device through function pointers fetched at run time, so the program
 * also starts where the library is absent. Open loads the library, opens the device and sets the
 * format; Write needs a successful Open before it. Drain lets the queued frames play out, Drop
 * discards them, and Close leaves the object ready for another Open. Open and Write report a
 * failure as false with the reason in fault.
 */
#include "platform/detail/SoundDevice.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <mutex>

// The few calls of the ALSA library the player uses. Their types come from the library's header; the library itself
// is loaded at run time (see the header of this file).
struct AlsaLibrary {
    // Each pointer takes its type from the header's own declaration, so a call is checked like a
    // direct one.
    decltype(&snd_pcm_open) open = nullptr;
    decltype(&snd_pcm_nonblock) nonblock = nullptr;
    decltype(&snd_pcm_set_params) setParams = nullptr;
    decltype(&snd_pcm_writei) writei = nullptr;
    decltype(&snd_pcm_recover) recover = nullptr;
    decltype(&snd_pcm_drain) drain = nullptr;
    decltype(&snd_pcm_drop) drop = nullptr;
    decltype(&snd_pcm_close) close = nullptr;
    decltype(&snd_strerror) strerror = nullptr;
    decltype(&snd_lib_error_set_handler) setErrorHandler = nullptr;

    static constexpr unsigned kLatencyUs = 100000;  // how far a replaced sound may run on
};

namespace {

// ALSA writes its own complaints to the standard error stream; the player reports faults itself, once.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

template <typename Function> bool Bind(void* handle, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

const AlsaLibrary* LoadAlsa(std::string& fault)
{
    static std::once_flag once;
    static AlsaLibrary library;
    static bool loaded = false;
    // Runs once per process; threads that arrive meanwhile wait for it. A failed load is not tried
    // again, and the handle stays open because the pointers lead into the library.
    std::call_once(once, [] {
        void* handle = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        // Stops at the first name that is absent, which counts as not loaded. A library returned
        // to the caller therefore has all its pointers set.
        loaded = Bind(handle, "snd_pcm_open", library.open) && Bind(handle, "snd_pcm_nonblock", library.nonblock) &&
                 Bind(handle, "snd_pcm_set_params", library.setParams) &&
                 Bind(handle, "snd_pcm_writei", library.writei) && Bind(handle, "snd_pcm_recover", library.recover) &&
                 Bind(handle, "snd_pcm_drain", library.drain) && Bind(handle, "snd_pcm_drop", library.drop) &&
                 Bind(handle, "snd_pcm_close", library.close) && Bind(handle, "snd_strerror", library.strerror) &&
                 Bind(handle, "snd_lib_error_set_handler", library.setErrorHandler);
        if (loaded)
            library.setErrorHandler(&QuietAlsaErrors);
    });
    // Outside the one-time part, so that later callers get the reason too.
    if (!loaded) {
        fault = "the ALSA library (libasound.so.2) cannot be loaded";
        return nullptr;
    }
    return &library;
}

snd_pcm_format_t AlsaFormat(unsigned bitsPerSample)
{
    switch (bitsPerSample) {
    case 8:
        return SND_PCM_FORMAT_U8;
    case 16:
        return SND_PCM_FORMAT_S16_LE;
    case 24:
        // Three packed bytes per sample, not 24 bits in a four-byte word.
        return SND_PCM_FORMAT_S24_3LE;
    default:
        return SND_PCM_FORMAT_S32_LE;
    }
}

}  // namespace

SoundDevice::~SoundDevice()
{
    Close();
}

bool SoundDevice::Open(const std::string& name, const SoundFormat& format, std::string& fault)
{
    // Releases a device still open from an earlier call, whose handle would otherwise be lost.
    Close();
    m_library = LoadAlsa(fault);
    if (m_library == nullptr)
        return false;
    // Opened non-blocking so that a device in use fails at once instead of making the player wait
    // for it.
    int result = m_library->open(&m_pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (result < 0) {
        m_pcm = nullptr;
        fault = "device \"" + name + "\" cannot be opened (" + m_library->strerror(result) + ")";
        return false;
    }
    // Back to blocking mode, in which Write waits for room in the device's buffer.
    result = m_library->nonblock(m_pcm, 0);
    // The 1 before the latency lets ALSA resample when the hardware lacks the rate.
    if (result >= 0)
        result = m_library->setParams(m_pcm, AlsaFormat(format.bitsPerSample), SND_PCM_ACCESS_RW_INTERLEAVED,
                                      format.channels, format.rate, 1, AlsaLibrary::kLatencyUs);
    if (result < 0) {
        fault = "device \"" + name + "\" does not take " + std::to_string(format.rate) + " Hz, " +
                std::to_string(format.channels) + " channels, " + std::to_string(format.bitsPerSample) + " bits (" +
                m_library->strerror(result) + ")";
        Close();
        return false;
    }
    // ALSA counts frames while Write moves a byte pointer; this converts between them.
    m_bytesPerFrame = format.BytesPerFrame();
    return true;
}

bool SoundDevice::Write(const std::uint8_t* frames, std::size_t count, std::string& fault)
{
    // The device may take fewer frames than offered. With 4-byte frames, 1000 taken of 1102 move
    // the pointer by 4000 bytes and leave 102 for the next round.
    while (count > 0) {
        long written = m_library->writei(m_pcm, frames, count);
        // A successful recovery returns 0, so nothing is skipped and the same frames are offered
        // again.
        if (written < 0)
            written = m_library->recover(m_pcm, static_cast<int>(written), 1);  // an underrun starts again
        if (written < 0) {
            fault =
                std::string("the device refused the sound (") + m_library->strerror(static_cast<int>(written)) + ")";
            return false;
        }
        frames += static_cast<std::size_t>(written) * m_bytesPerFrame;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

void SoundDevice::Drain()
{
    if (m_pcm != nullptr)
        m_library->drain(m_pcm);
}

void SoundDevice::Drop()
{
    if (m_pcm != nullptr)
        m_library->drop(m_pcm);
}

void SoundDevice::Close()
{
    // A handle exists only after the library was loaded, so testing it also covers m_library.
    if (m_pcm != nullptr)
        m_library->close(m_pcm);
    m_pcm = nullptr;
}
