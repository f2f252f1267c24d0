/*
 * Edits a copy of the alarm sound settings. SetSettings loads the record before the dialog is
 * shown, and ChangeSound enters a new file name in it at once but only remembers where the file
 * lies. OnOK then copies the remembered files into the Sounds folder and stores the check boxes.
 * Until then no file is touched, and the record from GetSettings is complete only after OK.
 */
#include "admin/SystemSounds.h"

#include "admin/AdminMainWindow.h"
#include "baselib/log_core.h"
#include "comm/ProfileManager.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/FileDialog.h"
#include "platform/Format.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The rows run error, notification, warning, while the settings record runs error, warning,
// notification. Controls and record are therefore matched by id and named index, not by position.
const DialogTemplateRegistration soundsTemplate{{
    IDD_SYSTEM_SOUNDS,
    "System Sounds",
    260,
    110,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        dlg::GroupBox("Play sound when alarm arrives:", IDC_STATIC, 7, 7, 246, 74),
        dlg::AutoCheckBox("Error", IDC_SOUND_ERROR_CHECK, 13, 21, 60, 10),
        dlg::EditText(IDC_SOUND_ERROR_FILE, 75, 19, 96, 12, ES_READONLY | ES_AUTOHSCROLL),
        dlg::PushButton("Change...", IDC_SOUND_CHANGE_ERROR, 174, 18, 40, 14),
        dlg::PushButton("Play", IDC_SOUND_PLAY_ERROR, 216, 18, 30, 14),
        dlg::AutoCheckBox("Notification", IDC_SOUND_NOTIFICATION_CHECK, 13, 41, 60, 10),
        dlg::EditText(IDC_SOUND_NOTIFICATION_FILE, 75, 39, 96, 12, ES_READONLY | ES_AUTOHSCROLL),
        dlg::PushButton("Change...", IDC_SOUND_CHANGE_NOTIFICATION, 174, 38, 40, 14),
        dlg::PushButton("Play", IDC_SOUND_PLAY_NOTIFICATION, 216, 38, 30, 14),
        dlg::AutoCheckBox("Warning", IDC_SOUND_WARNING_CHECK, 13, 61, 60, 10),
        dlg::EditText(IDC_SOUND_WARNING_FILE, 75, 59, 96, 12, ES_READONLY | ES_AUTOHSCROLL),
        dlg::PushButton("Change...", IDC_SOUND_CHANGE_WARNING, 174, 58, 40, 14),
        dlg::PushButton("Play", IDC_SOUND_PLAY_WARNING, 216, 58, 30, 14),
        dlg::DefPushButton("OK", IDOK, 143, 89, 50, 14),
        dlg::PushButton("Cancel", IDCANCEL, 203, 89, 50, 14),
    },
}};

// The folder of a path, made comparable: absolute and normal, without a trailing separator.
fs::path FolderKey(const fs::path& folder)
{
    std::error_code error;
    // weakly_canonical also accepts a path whose last parts do not exist. If it fails, the path is
    // only tidied as text, without asking the file system.
    fs::path made = fs::weakly_canonical(folder, error);
    if (error)
        made = folder.lexically_normal();
    std::string text = made.string();
    // The length check keeps the root "/" from becoming empty. "/a/sounds/" and "/a/sounds" end up
    // as the same key.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return fs::path(text);
}

}  // namespace

BEGIN_MESSAGE_MAP(CSystemSounds, CDialog)
ON_BN_CLICKED(IDC_SOUND_PLAY_ERROR, OnPlayError)
ON_BN_CLICKED(IDC_SOUND_PLAY_NOTIFICATION, OnPlayNotification)
ON_BN_CLICKED(IDC_SOUND_PLAY_WARNING, OnPlayWarning)
ON_BN_CLICKED(IDC_SOUND_CHANGE_ERROR, OnChangeError)
ON_BN_CLICKED(IDC_SOUND_CHANGE_NOTIFICATION, OnChangeNotification)
ON_BN_CLICKED(IDC_SOUND_CHANGE_WARNING, OnChangeWarning)
END_MESSAGE_MAP()

CSystemSounds::CSystemSounds(CWnd* parent) : CDialog(IDD_SYSTEM_SOUNDS, parent) {}

CSystemSounds::~CSystemSounds() = default;

// Starts a new round of editing: the names are kept as the fallback for a failed copy, and copies
// left over from an earlier round are dropped.
void CSystemSounds::SetSettings(const sSoundSettings& settings)
{
    m_errorOn = settings.playOnLevel[kError] != 0;
    m_warningOn = settings.playOnLevel[kWarning] != 0;
    m_notificationOn = settings.playOnLevel[kNotification] != 0;
    m_settings = settings;
    for (int i = 0; i < 3; ++i) {
        // The field may arrive filled to its last byte, so a terminator is forced before it is
        // read as a string.
        m_settings.sound[i][sizeof m_settings.sound[i] - 1] = '\0';
        m_original[i] = m_settings.sound[i];
        m_pendingSource[i].clear();
    }
}

void CSystemSounds::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_SOUND_ERROR_CHECK, m_errorOn);
    DDX_Check(pDX, IDC_SOUND_NOTIFICATION_CHECK, m_notificationOn);
    DDX_Check(pDX, IDC_SOUND_WARNING_CHECK, m_warningOn);
    DDX_Text(pDX, IDC_SOUND_ERROR_FILE, m_errorFile);
    DDX_Text(pDX, IDC_SOUND_NOTIFICATION_FILE, m_notificationFile);
    DDX_Text(pDX, IDC_SOUND_WARNING_FILE, m_warningFile);
}

BOOL CSystemSounds::OnInitDialog()
{
    CDialog::OnInitDialog();
    ShowFileNames();
    return TRUE;
}

std::string CSystemSounds::FileNameOf(int index) const
{
    const char* field = m_settings.sound[index];
    // The record stores "\alarm.wav"; the dialog shows and the path code uses "alarm.wav".
    return field[0] == '\\' ? std::string(field + 1) : std::string(field);
}

void CSystemSounds::ShowFileNames()
{
    m_errorFile = FileNameOf(kError);
    m_warningFile = FileNameOf(kWarning);
    m_notificationFile = FileNameOf(kNotification);
    // This writes the check boxes as well as the names, so the members must hold the current ticks
    // by now.
    UpdateData(FALSE);
}

std::string CSystemSounds::SoundsFolder()
{
    CProfileManager* profiles = GetProfileManager();
    return profiles != nullptr ? profiles->ProfileForSoundsFile() : std::string();
}

void CSystemSounds::Play(int index)
{
    AdminMainWindow()->PlayProfileSound(m_settings.sound[index]);
}

void CSystemSounds::ChangeSound(int index)
{
    // Fetches the ticks first; otherwise ShowFileNames at the end would set the check boxes back
    // to their old state.
    UpdateData(TRUE);
    std::string folder = SoundsFolder();
    fs::path current = fs::path(folder) / FileNameOf(index);
    CFileDialog chooser(TRUE, "wav", current.string().c_str(), OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST,
                        "Sounds (*.wav)|*.wav||", this);
    if (chooser.DoModal() != IDOK)
        return;
    fs::path chosen = chooser.GetPathName();
    std::string name = chosen.filename().string();
    std::error_code error;
    std::uintmax_t size = fs::file_size(chosen, error);
    // The limit itself is allowed: 30720 bytes pass, 30721 do not. A file whose size cannot be
    // read is refused as well.
    if (error || size > kMaxSoundBytes) {
        MessageBox(Format("Selected file %s is too big.\nFile size should not exceed 30KB!", name.c_str()).c_str(),
                   "Change System Sound", MB_ICONSTOP);
        return;
    }
    // The field holds the backslash, the name and a terminator, so with 260 bytes the longest name
    // accepted has 258 characters.
    if (name.empty() || name.size() + 1 >= sizeof m_settings.sound[index])
        return;
    // Choosing the file already in use changes nothing.
    if (FolderKey(chosen) == FolderKey(current))
        return;
    // When the Sounds folder is unknown there is nowhere to copy to, so the file is treated as if
    // it were already there.
    bool inSoundsFolder = folder.empty() || FolderKey(chosen.parent_path()) == FolderKey(folder);
    // The question comes now, but the existing file is replaced only when OK copies the new one.
    if (!inSoundsFolder && fs::exists(fs::path(folder) / name, error)) {
        std::string text = Format("A sound named %s is already in the Sounds folder.\nReplace it?", name.c_str());
        if (MessageBox(text.c_str(), "Change System Sound", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    std::snprintf(m_settings.sound[index] + 1, sizeof m_settings.sound[index] - 1, "%s", name.c_str());
    // An empty source means nothing to copy. It also cancels a copy remembered from an earlier
    // choice for the same level.
    m_pendingSource[index] = inSoundsFolder ? std::string() : chosen.string();
    ShowFileNames();
}

// Copies the sounds chosen from other folders into the Sounds folder. A sound that cannot be copied keeps the one
// it had.
bool CSystemSounds::CopyPendingSounds()
{
    bool all = true;
    std::string folder = SoundsFolder();
    for (int i = 0; i < 3; ++i) {
        if (m_pendingSource[i].empty())
            continue;
        fs::path source = m_pendingSource[i];
        // The target takes the file name of the source, the same name ChangeSound entered in the
        // record.
        fs::path target = fs::path(folder) / source.filename();
        std::error_code error;
        // Overwriting is allowed because ChangeSound has already asked about a file of that name.
        fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
        // Cleared before the result is checked, so a failed copy is not tried again. The loop goes
        // on with the other levels either way.
        m_pendingSource[i].clear();
        if (!error)
            continue;
        all = false;
        log_error("CSystemSounds: copying %s to %s failed: %s", source.string().c_str(), target.string().c_str(),
                  error.message().c_str());
        MessageBox(Format("Sound file %s could not be copied to the Sounds folder.\nThe previous sound is kept.",
                          source.filename().string().c_str())
                       .c_str(),
                   "Change System Sound", MB_ICONSTOP);
        // Goes back to the name SetSettings received, not to a choice made in between, since only
        // the first is remembered.
        std::snprintf(m_settings.sound[i], sizeof m_settings.sound[i], "%s", m_original[i].c_str());
    }
    return all;
}

void CSystemSounds::OnOK()
{
    UpdateData(TRUE);
    // The result does not keep the dialog open: a failed copy has been reported and its old name
    // put back, so the record can still be handed over.
    CopyPendingSounds();
    m_settings.playOnLevel[kError] = m_errorOn;
    m_settings.playOnLevel[kWarning] = m_warningOn;
    m_settings.playOnLevel[kNotification] = m_notificationOn;
    EndDialog(IDOK);
}
