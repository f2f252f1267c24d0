#include "platform/detail/SoundDevice.h"

#include <dlfcn.h>

#include <mutex>

// The few calls of the ALSA library the player uses, with the library's own C signatures and constants.
struct AlsaLibrary {
    using ErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);

    int (*open)(void** pcm, const char* name, int stream, int mode) = nullptr;
    int (*nonblock)(void* pcm, int nonblock) = nullptr;
    int (*setParams)(void* pcm, int format, int access, unsigned channels, unsigned rate, int softResample,
                     unsigned latencyUs) = nullptr;
    long (*writei)(void* pcm, const void* buffer, unsigned long frames) = nullptr;
    int (*recover)(void* pcm, int err, int silent) = nullptr;
    int (*drain)(void* pcm) = nullptr;
    int (*drop)(void* pcm) = nullptr;
    int (*close)(void* pcm) = nullptr;
    const char* (*strerror)(int err) = nullptr;
    int (*setErrorHandler)(ErrorHandler handler) = nullptr;

    static constexpr int kStreamPlayback = 0;
    static constexpr int kOpenNonBlocking = 1;
    static constexpr int kAccessReadWriteInterleaved = 3;
    static constexpr int kFormatU8 = 1;
    static constexpr int kFormatS16LE = 2;
    static constexpr int kFormatS32LE = 10;
    static constexpr int kFormatS24LE3Bytes = 32;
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
    std::call_once(once, [] {
        void* handle = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        loaded = Bind(handle, "snd_pcm_open", library.open) && Bind(handle, "snd_pcm_nonblock", library.nonblock) &&
                 Bind(handle, "snd_pcm_set_params", library.setParams) &&
                 Bind(handle, "snd_pcm_writei", library.writei) && Bind(handle, "snd_pcm_recover", library.recover) &&
                 Bind(handle, "snd_pcm_drain", library.drain) && Bind(handle, "snd_pcm_drop", library.drop) &&
                 Bind(handle, "snd_pcm_close", library.close) && Bind(handle, "snd_strerror", library.strerror) &&
                 Bind(handle, "snd_lib_error_set_handler", library.setErrorHandler);
        if (loaded)
            library.setErrorHandler(&QuietAlsaErrors);
    });
    if (!loaded) {
        fault = "the ALSA library (libasound.so.2) cannot be loaded";
        return nullptr;
    }
    return &library;
}

int AlsaFormat(unsigned bitsPerSample)
{
    switch (bitsPerSample) {
    case 8:
        return AlsaLibrary::kFormatU8;
    case 16:
        return AlsaLibrary::kFormatS16LE;
    case 24:
        return AlsaLibrary::kFormatS24LE3Bytes;
    default:
        return AlsaLibrary::kFormatS32LE;
    }
}

}  // namespace

SoundDevice::~SoundDevice()
{
    Close();
}

bool SoundDevice::Open(const std::string& name, const SoundFormat& format, std::string& fault)
{
    Close();
    m_library = LoadAlsa(fault);
    if (m_library == nullptr)
        return false;
    int result = m_library->open(&m_pcm, name.c_str(), AlsaLibrary::kStreamPlayback, AlsaLibrary::kOpenNonBlocking);
    if (result < 0) {
        m_pcm = nullptr;
        fault = "device \"" + name + "\" cannot be opened (" + m_library->strerror(result) + ")";
        return false;
    }
    result = m_library->nonblock(m_pcm, 0);
    if (result >= 0)
        result = m_library->setParams(m_pcm, AlsaFormat(format.bitsPerSample), AlsaLibrary::kAccessReadWriteInterleaved,
                                      format.channels, format.rate, 1, AlsaLibrary::kLatencyUs);
    if (result < 0) {
        fault = "device \"" + name + "\" does not take " + std::to_string(format.rate) + " Hz, " +
                std::to_string(format.channels) + " channels, " + std::to_string(format.bitsPerSample) + " bits (" +
                m_library->strerror(result) + ")";
        Close();
        return false;
    }
    m_bytesPerFrame = format.BytesPerFrame();
    return true;
}

bool SoundDevice::Write(const std::uint8_t* frames, std::size_t count, std::string& fault)
{
    while (count > 0) {
        long written = m_library->writei(m_pcm, frames, count);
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
    if (m_pcm != nullptr)
        m_library->close(m_pcm);
    m_pcm = nullptr;
}
