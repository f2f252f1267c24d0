// The workstation audio-settings panel as the workstation page drives it: it is created as a child of the page,
// loaded from and saved into the workstation part of the unit record (the input device word, the mono and stereo
// sets and the four level bytes), validated, reset to its defaults and enabled with the page.
//
// The panel itself lives with the audio monitoring windows and is installed with SetWSAudioPanelFactory; without it
// the page uses a panel without controls that leaves the record's audio bytes exactly as they were.
#pragma once

#include "platform/WinTypes.h"

#include <functional>
#include <memory>

class CWnd;

// Where the panel's values live in the record (all four pointers stay valid while the page shows the record).
struct WSAudioSettingsData {
    BYTE* stereoSet = nullptr;      // 4 bytes: workstation part + 143
    BYTE* monoSet = nullptr;        // 4 bytes: workstation part + 139
    BYTE* levelBytes = nullptr;     // 4 bytes: unit record + 31
    BYTE* deviceWordNet = nullptr;  // 2 bytes, network order: workstation part + 137
};

class IWSAudioPanel {
public:
    virtual ~IWSAudioPanel() = default;
    // Creates the panel's window as a child of the page; FALSE when it cannot.
    virtual BOOL Create(CWnd* page) = 0;
    // The panel's window (null for a panel without one).
    virtual CWnd* Window() = 0;
    virtual void SetSettings(const WSAudioSettingsData& data) = 0;
    virtual void GetSettings(const WSAudioSettingsData& data) = 0;
    virtual BOOL ValidateSettings() = 0;
    virtual void SetDefaultValues() = 0;
    virtual void EnableControls(BOOL enable) = 0;
};

using WSAudioPanelFactory = std::function<std::unique_ptr<IWSAudioPanel>()>;

// Installs the factory of the real panel; null restores the panel without controls.
void SetWSAudioPanelFactory(WSAudioPanelFactory factory);
bool IsWSAudioPanelInstalled();
std::unique_ptr<IWSAudioPanel> MakeWSAudioPanel();
