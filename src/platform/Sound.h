// Sound service: plays .wav files by name. The program installs the real player; the default plays nothing
// and reports that nothing was played, tests install one that records what was asked.
#pragma once

#include "platform/WinTypes.h"

#include <memory>
#include <string>

constexpr UINT SND_SYNC = 0x0000;   // return when the sound has ended
constexpr UINT SND_ASYNC = 0x0001;  // return at once, the sound plays on
constexpr UINT SND_FILENAME = 0x00020000;

class ISoundService {
public:
    virtual ~ISoundService() = default;
    // Plays the file; with SND_SYNC it returns when the sound has ended. TRUE when the sound was played.
    virtual BOOL Play(const std::string& path, UINT flags) = 0;
    // The system's beep of a kind (MB_ICONWARNING, ...); TRUE when it sounded.
    virtual BOOL Beep(UINT) { return FALSE; }
};

// Installs a service and returns the one it replaces. A null service restores the default.
std::shared_ptr<ISoundService> SetSoundService(std::shared_ptr<ISoundService> service);

// Plays a sound through the installed service. Callable from any thread. A null or empty path stops the sound
// that plays.
BOOL PlaySound(const char* path, UINT flags);

// Sounds the beep of a message-box kind (MB_OK, MB_ICONWARNING, ...) through the installed service.
BOOL MessageBeep(UINT type);
