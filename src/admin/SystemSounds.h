// CSystemSounds: the "System Sounds" dialog. For each alarm level the operator decides whether a sound plays, picks
// the sound (a .wav of at most 30 KB, kept in the profile's Sounds folder) and can play it. The caller hands in the
// sound settings record and takes it back after OK.
#pragma once

#include "platform/Dialog.h"

#include <cstddef>
#include <string>

constexpr UINT IDD_SYSTEM_SOUNDS = 399;
constexpr int IDC_SOUND_CHANGE_WARNING = 1011;
constexpr int IDC_SOUND_CHANGE_NOTIFICATION = 1010;
constexpr int IDC_SOUND_CHANGE_ERROR = 1009;
constexpr int IDC_SOUND_PLAY_WARNING = 1014;
constexpr int IDC_SOUND_PLAY_NOTIFICATION = 1013;
constexpr int IDC_SOUND_PLAY_ERROR = 1012;
constexpr int IDC_SOUND_ERROR_CHECK = 2285;
constexpr int IDC_SOUND_NOTIFICATION_CHECK = 2286;
constexpr int IDC_SOUND_WARNING_CHECK = 2287;
constexpr int IDC_SOUND_ERROR_FILE = 2288;
constexpr int IDC_SOUND_WARNING_FILE = 2289;
constexpr int IDC_SOUND_NOTIFICATION_FILE = 2290;

#pragma pack(push, 1)
// 804 bytes; the sounds are "\name" within the Sounds folder, in the order error, warning, notification.
struct sSoundSettings {
    int playOnLevel[3];  // error, warning, notification
    char sound[3][260];
    BYTE reserved[12];
};
#pragma pack(pop)
static_assert(sizeof(sSoundSettings) == 804);
static_assert(offsetof(sSoundSettings, sound) == 12);
static_assert(offsetof(sSoundSettings, reserved) == 792);

class CSystemSounds : public CDialog {
public:
    static constexpr std::uintmax_t kMaxSoundBytes = 30720;
    // Severity indexes of ChangeSound.
    static constexpr int kError = 0;
    static constexpr int kWarning = 1;
    static constexpr int kNotification = 2;

    explicit CSystemSounds(CWnd* parent = nullptr);
    ~CSystemSounds() override;

    void SetSettings(const sSoundSettings& settings);
    const sSoundSettings& GetSettings() const { return m_settings; }

    void ChangeSound(int index);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    // The profile's Sounds folder (empty when it cannot be found).
    virtual std::string SoundsFolder();

    void OnPlayError() { Play(kError); }
    void OnPlayWarning() { Play(kWarning); }
    void OnPlayNotification() { Play(kNotification); }
    void OnChangeError() { ChangeSound(kError); }
    void OnChangeWarning() { ChangeSound(kWarning); }
    void OnChangeNotification() { ChangeSound(kNotification); }

    DECLARE_MESSAGE_MAP()

private:
    void Play(int index);
    std::string FileNameOf(int index) const;
    void ShowFileNames();
    bool CopyPendingSounds();

    int m_errorOn = FALSE;
    int m_notificationOn = FALSE;
    int m_warningOn = FALSE;
    std::string m_errorFile;
    std::string m_notificationFile;
    std::string m_warningFile;
    sSoundSettings m_settings{};
    // What each sound was before this dialog, and a file from elsewhere to copy in at OK.
    std::string m_original[3];
    std::string m_pendingSource[3];
};
