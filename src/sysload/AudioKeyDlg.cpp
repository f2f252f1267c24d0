/*
 * Loads either an audio key or a system-parameters record onto the gateway units ticked in the
 * list. OnActivate asks which load is wanted, checks the key, builds the key request and hands it
 * to SendActivation, which sends it or turns to SendSystemParamsDirect for the parameters. Unit
 * answers to both loads end in HandleAudioKeyAckMsg, which reports the final result once the units
 * are done. The current record and key live in m_sysParams and m_audioKey in network byte order,
 * the record leaving that order only while its editor is open. One dialog instance is shared
 * through g_audioKeyDlg.
 */
#include "sysload/AudioKeyDlg.h"

#include "baselib/log_core.h"
#include "comm/DeviceTCPClient.h"
#include "comm/OmcMainWindow.h"
#include "comm/OmcMessages.h"
#include "config/ConfigPageHelpers.h"
#include "controls/DateTimeDlg.h"
#include "database/RoutingTblFileNames.h"
#include "database/RoutingTblIterator.h"
#include "platform/ControlFactory.h"
#include "platform/DialogTemplate.h"
#include "platform/Messages.h"
#include "platform/Prompts.h"
#include "sysload/SystemLoadLayout.h"
#include "sysload/UnitRequests.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

// Set by the constructor and cleared by the destructor, so it is null exactly when no dialog
// object is registered. The free functions at the end reach the dialog through it.
CAudioKeyDlg* g_audioKeyDlg = nullptr;

// Registered during static initialisation under the id that the CMiniKeySystemLoadDlg constructor
// gives to CDialog. WS_GROUP stands on the first radio button only, which puts both radio buttons
// in one group where checking one unchecks the other.
const DialogTemplateRegistration miniKeyTemplate{{
    IDD_MINI_KEY_SYSTEM_LOAD,
    "Select Parameters to Download",
    186,
    95,
    WS_POPUP | WS_CAPTION | WS_SYSMENU,
    {
        dlg::AutoRadioButton("Set Audio Key", IDC_MINI_SET_AUDIO_KEY, 20, 15, 120, 10, WS_GROUP | WS_TABSTOP),
        dlg::AutoRadioButton("Set System Parameters", IDC_MINI_SET_SYSTEM_PARAMS, 20, 35, 120, 10),
        dlg::DefPushButton("OK", IDOK, 35, 70, 50, 14),
        dlg::PushButton("Cancel", IDCANCEL, 100, 70, 50, 14),
    },
}};

// Byte offsets in the two requests. The audio-key request holds the key from 8, and its 32
// characters end where the key id starts (8 + 32 = 40). The two kParams offsets belong to the
// separate system-parameters request, which is much longer.
constexpr int kKeyOffset = 8;
constexpr int kKeyIdOffset = 40;
constexpr int kKeyLengthOffset = 42;
constexpr int kEncryptedOffset = 54;
constexpr int kForcedOffset = 55;
constexpr int kResultOffset = 56;
constexpr int kDelayOffset = 57;
constexpr int kCountOffset = 65;
constexpr int kParamsForcedOffset = 2254;
constexpr int kParamsCountOffset = 2264;
// Offsets within sSystemParamsRecord that decide whether an edit makes a new version; see
// IsSameSystemParams.
constexpr int kTalkPathBytes[] = {42, 43, 44, 45, 46, 47, 54, 55};
constexpr const char* kActivated = "received activation command";

// Used for reading acknowledgements. Unlike the layout OnActivate uses to fill a request, it also
// names the place of the result byte.
const UnitRequestLayout kAudioKeyLayout{kCountOffset, 3, LOAD_GU_ENCRYPTION_KEY, nullptr, "", "", kResultOffset};

// Expects the record in network order, so it gives a wrong number between the two ConvertByteOrder
// calls of EditSystemParams. Bytes 00 05 give version 5.
WORD RecordVersion(const sSystemParamsRecord& record)
{
    return ReadNet16(reinterpret_cast<const BYTE*>(&record));
}

// The creation time follows the two version bytes, as 32-bit seconds in bytes 2 to 5, also in
// network order.
std::uint32_t RecordTime(const sSystemParamsRecord& record)
{
    return ReadNet32(reinterpret_cast<const BYTE*>(&record) + 2);
}

// Right and bottom are the first coordinates outside the control: Rect(10, 20, 60, 22) gives {10,
// 20, 70, 42}.
RECT Rect(int left, int top, int width, int height)
{
    return RECT{left, top, left + width, top + height};
}

}  // namespace

// ---- The chooser ----

BEGIN_MESSAGE_MAP(CMiniKeySystemLoadDlg, CDialog)
ON_BN_CLICKED(IDC_MINI_SET_AUDIO_KEY, OnSetAudioKey)
ON_BN_CLICKED(IDC_MINI_SET_SYSTEM_PARAMS, OnSetSystemParams)
END_MESSAGE_MAP()

CMiniKeySystemLoadDlg::CMiniKeySystemLoadDlg(CWnd* parent) : CDialog(IDD_MINI_KEY_SYSTEM_LOAD, parent) {}

// The radio button and m_bAudioKey are set to the same choice, so pressing OK without touching the
// buttons selects the audio key.
BOOL CMiniKeySystemLoadDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CheckDlgButton(IDC_MINI_SET_AUDIO_KEY, BST_CHECKED);
    UpdateData(FALSE);
    m_bAudioKey = 1;
    return TRUE;
}

// ---- The dialog ----

BEGIN_MESSAGE_MAP(CAudioKeyDlg, CSystemLoadDlg)
ON_WINDOW_MESSAGE(WM_AUDIO_KEY_REPLY, OnEncryptionKeyMsg)
ON_WINDOW_MESSAGE(WM_SYSTEM_PARAMS_LOAD_REPLY, OnSystemParamsLoadMsg)
ON_BN_CLICKED(IDC_AK_SET_SYSTEM_PARAMS, OnButtonSetSystemParams)
ON_BN_CLICKED(IDC_SL_AUDIO_ENCRYPTED, OnEncryptedClicked)
ON_BN_CLICKED(IDC_AK_SHOW_KEY, OnShowKey)
END_MESSAGE_MAP()

CAudioKeyDlg::CAudioKeyDlg() : m_portionMsg(AUDIO_KEY_MSG_SIZE, 0), m_fullMsg(AUDIO_KEY_MSG_SIZE, 0)
{
    m_strOperationCode = "AK";
    m_bScriptActivates = TRUE;
    // OnActivate asks through this callable member. When the chooser is cancelled audioKey keeps
    // its value, and the FALSE makes OnActivate stop without a message.
    m_chooseLoad = [this](BYTE& audioKey) {
        CMiniKeySystemLoadDlg chooser(this);
        if (chooser.DoModal() != IDOK)
            return FALSE;
        audioKey = chooser.m_bAudioKey;
        return TRUE;
    };
    // The date picker and the time picker each give a full CTime; the day is taken from one and
    // the clock time from the other, so 5 March and 14:30:00 become 5 March 14:30:00. On Cancel
    // the caller's time is not touched.
    m_askTime = [this](std::time_t& when) {
        CDateTimeDlg asker(this);
        asker.m_caption = "Please specify activation date and time";
        if (asker.DoModal() != IDOK)
            return FALSE;
        const CTime& day = asker.m_date;
        const CTime& time = asker.m_time;
        when = CTime(day.GetYear(), day.GetMonth(), day.GetDay(), time.GetHour(), time.GetMinute(), time.GetSecond())
                   .GetTime();
        return TRUE;
    };
    g_audioKeyDlg = this;
}

CAudioKeyDlg::~CAudioKeyDlg()
{
    // Guards against clearing the pointer when it has come to name another dialog object.
    if (g_audioKeyDlg == this)
        g_audioKeyDlg = nullptr;
    std::fill(m_portionMsg.begin(), m_portionMsg.end(), 0);
    std::fill(m_fullMsg.begin(), m_fullMsg.end(), 0);
    std::memset(&m_audioKey, 0, sizeof m_audioKey);
}

// Must run after the base class has created the template's controls, because every position is
// derived from the version list's rectangle.
void CAudioKeyDlg::CreateKeyControls()
{
    // The key and parameter fields take the place of the version list.
    const RECT area = ControlRect(*this, IDC_SL_VERSION_LIST);
    // The columns share one grid: the version field is 60 wide, the date starts at 66 and ends at
    // 266, as the key field below does, and the buttons of both rows start at 272.
    const int left = area.left;
    const int top = area.top - 14;
    m_paramsTitle.Create(WC_STATIC, "System Parameters Version and Creation Date", WS_CHILD | WS_VISIBLE,
                         Rect(left, top, 260, 16), this, IDC_AK_PARAMS_TITLE);
    m_paramsVersion.Create(WC_EDIT, "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY, Rect(left, top + 18, 60, 22),
                           this, IDC_AK_PARAMS_VERSION);
    m_paramsDate.Create(WC_EDIT, "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY,
                        Rect(left + 66, top + 18, 200, 22), this, IDC_AK_PARAMS_DATE);
    m_setSystemParams.Create(WC_BUTTON, "Set System Parameters", WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                             Rect(left + 272, top + 17, 150, 24), this, IDC_AK_SET_SYSTEM_PARAMS);
    m_keyTitle.Create(WC_STATIC, "Enter Audio Key:", WS_CHILD | WS_VISIBLE, Rect(left, top + 50, 120, 16), this,
                      IDC_AK_KEY_TITLE);
    // Starts masked, matching the unchecked "Show key" box; OnShowKey switches the mask.
    m_keyEdit.Create(WC_EDIT, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL,
                     Rect(left, top + 68, 266, 22), this, IDC_AK_KEY);
    m_showKey.Create(WC_BUTTON, "Show key", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
                     Rect(left + 272, top + 68, 90, 22), this, IDC_AK_SHOW_KEY);
    m_keyIdTitle.Create(WC_STATIC, "Key ID:", WS_CHILD | WS_VISIBLE, Rect(left + 366, top + 50, 60, 16), this,
                        IDC_AK_KEY_ID_TITLE);
    m_keyIdEdit.Create(WC_EDIT, "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY, Rect(left + 366, top + 68, 60, 22),
                       this, IDC_AK_KEY_ID);
}

// The order matters: the base class creates the window, CreateKeyControls adds the fields,
// LoadCurrentValues fills them, and OnEncryptedClicked finally brings the enabled state of the key
// field and "Show key" in line with the check box just set.
BOOL CAudioKeyDlg::OnInitDialog()
{
    CSystemLoadDlg::OnInitDialog();
    RegisterWindowWhileOpen([](HWND window) { SetOmcDialogWindow(OmcDialog::AudioKey, window); });
    SetWindowText("System Parameters and Audio Key Load");
    CreateKeyControls();
    ShowAndEnable(*this, {IDC_SL_AUDIO_ENCRYPTED});
    HideAndDisable(*this, {IDC_SL_VERSION_LIST, IDC_SL_DOWNLOAD, IDC_SL_VERSION_TITLE});
    Control().m_fields.downloadShown = false;
    FitFilterToGroupBox(*this);
    LoadCurrentValues();
    OnEncryptedClicked();
    return TRUE;
}

void CAudioKeyDlg::ShowSystemParamsVersion()
{
    m_paramsVersion.SetWindowText(std::to_string(RecordVersion(m_sysParams)));
    m_paramsDate.SetWindowText(CTimeText(static_cast<std::time_t>(RecordTime(m_sysParams))));
}

// Fills the fields from the database. A missing database, a failed read and a record whose version
// is not set are all treated as undefined parameters.
void CAudioKeyDlg::LoadCurrentValues()
{
    m_keyEdit.SetWindowText("");
    const bool defined = m_pDatabase != nullptr && m_pDatabase->GetSystemParams(m_sysParams) &&
                         RecordVersion(m_sysParams) != SYSTEM_PARAMS_VERSION_NOT_SET;
    if (defined) {
        ShowSystemParamsVersion();
    } else {
        const char* path =
            m_pDatabase != nullptr ? m_pDatabase->GetProfileFilesTable().slot[MINI_SYSTEM_PARAMS_SLOT].path : "";
        log_message(3, "Unable to load System Parameters from file %s", path);
        // This replaces the usual title; MakeNewSystemParamsVersion puts it back when the first
        // version is made.
        m_paramsTitle.SetWindowText("Undefined System Parameters");
    }
    // Without a stored key the record is zeroed, so its encrypted flag is 0 and its id is 0, and
    // the branch for unencrypted audio runs below.
    if (m_pDatabase == nullptr || !m_pDatabase->GetAudioKey(m_audioKey))
        std::memset(&m_audioKey, 0, sizeof m_audioKey);
    const std::string keyId = std::to_string(ntohs(m_audioKey.keyIdNet));
    m_keyIdEdit.SetWindowText(keyId);
    if (m_audioKey.encrypted == 1) {
        m_keyEdit.EnableWindow(TRUE);
        CheckDlgButton(IDC_SL_AUDIO_ENCRYPTED, BST_CHECKED);
        // The stored length is capped at the size of the key field, so a stored 40 reads only 32
        // characters. The length is needed because the key bytes are not relied on to end in a
        // zero.
        const std::size_t length = std::min<std::size_t>(ntohs(m_audioKey.keyLengthNet), AUDIO_KEY_LENGTH);
        m_keyEdit.SetWindowText(std::string(reinterpret_cast<const char*>(m_audioKey.audioKey), length));
    } else {
        m_keyEdit.EnableWindow(FALSE);
        m_keyEdit.SetWindowText("");
        // Only the display shows 0. m_audioKey keeps its stored id, from which SendActivation
        // counts on when a new key is entered.
        m_keyIdEdit.SetWindowText("0");
    }
}

// Clearing the check box leaves the typed key in the field. It is still not sent, because
// OnActivate reads the field only while the box is checked.
void CAudioKeyDlg::OnEncryptedClicked()
{
    OnAudioEncrypted();
    const BOOL encrypted = IsDlgButtonChecked(IDC_SL_AUDIO_ENCRYPTED) == BST_CHECKED;
    m_keyEdit.EnableWindow(encrypted);
    m_showKey.EnableWindow(encrypted);
}

void CAudioKeyDlg::OnShowKey()
{
    // A password character of 0 makes the edit field show its text plainly.
    m_keyEdit.SetPasswordChar(m_showKey.GetCheck() == BST_CHECKED ? 0 : '*');
}

// Adds this dialog's own controls to the base class's state handling. They are usable only in
// states 0, 11 and 12; the state 9 set after sending therefore locks them while the load runs.
void CAudioKeyDlg::SetState(int state, const char* text)
{
    CSystemLoadDlg::SetState(state, text);
    const BOOL idle = state == 0 || state == 11 || state == 12;
    m_setSystemParams.EnableWindow(idle);
    GetDlgItem(IDC_SL_AUDIO_ENCRYPTED)->EnableWindow(idle);
}

// The title is set by SendActivation according to the kind of load; before that it is empty and
// null is passed instead. ExportStatusReport returns 0 for success.
BOOL CAudioKeyDlg::SaveReport()
{
    return ExportStatusReport(m_strReportTitle.empty() ? nullptr : m_strReportTitle.c_str()) == 0;
}

// ---- System parameters ----

BOOL CAudioKeyDlg::IsSameSystemParams(const sSystemParamsRecord& before, const sSystemParamsRecord& after)
{
    // A record that had no version never counts as the same, so its first confirmed edit gets a
    // version even when nothing was changed.
    if (RecordVersion(before) == SYSTEM_PARAMS_VERSION_NOT_SET)
        return FALSE;
    const auto* a = reinterpret_cast<const BYTE*>(&before);
    const auto* b = reinterpret_cast<const BYTE*>(&after);
    for (int offset : kTalkPathBytes)
        if (a[offset] != b[offset])
            return FALSE;
    return TRUE;
}

// Writes the record to the database first and then makes the file. Without a database the edit
// stays in m_sysParams only.
void CAudioKeyDlg::StoreSystemParams()
{
    if (m_pDatabase == nullptr)
        return;
    m_pDatabase->SetSystemParams(m_sysParams);
    m_pDatabase->CreateMiniSystemParamsFile(m_pDatabase->GetProfileFilesTable(), 0);
}

// Stamps the current time and the next version into the raw record, which must be in network
// order. An unset version becomes 1, and version 7 becomes 8.
void CAudioKeyDlg::MakeNewSystemParamsVersion()
{
    auto* bytes = reinterpret_cast<BYTE*>(&m_sysParams);
    WriteNet32(bytes + 2, static_cast<std::uint32_t>(std::time(nullptr)));
    const WORD version = RecordVersion(m_sysParams);
    if (version == SYSTEM_PARAMS_VERSION_NOT_SET) {
        WriteNet16(bytes, 1);
        m_paramsTitle.SetWindowText("System Parameters Version and Creation Date");
    } else {
        WriteNet16(bytes, static_cast<std::uint16_t>(version + 1));
    }
    ShowSystemParamsVersion();
    StoreSystemParams();
}

BOOL CAudioKeyDlg::EditSystemParams(BOOL checkFirst)
{
    // Kept in network order, both to undo a cancelled edit and to compare raw bytes afterwards.
    const sSystemParamsRecord before = m_sysParams;
    CSystemParams::ConvertByteOrder(m_sysParams, SYSTEM_PARAMS_NETWORK_TO_HOST);
    const int oldMode = SetConfigDlgMode(1);
    const INT_PTR result = m_holder.ShowDialog(&m_sysParams, FALSE, FALSE, nullptr, checkFirst, this, TRUE);
    // Converted back before the result is looked at, since the comparison with before and the
    // version bytes both need network order. The former dialog mode is likewise restored on every
    // outcome.
    CSystemParams::ConvertByteOrder(m_sysParams, SYSTEM_PARAMS_HOST_TO_NETWORK);
    SetConfigDlgMode(oldMode);
    if (result != IDOK) {
        m_sysParams = before;
        return FALSE;
    }
    // A change in one of the kTalkPathBytes makes a new version with a new date.
    if (!IsSameSystemParams(before, m_sysParams))
        MakeNewSystemParamsVersion();
    else if (std::memcmp(&before, &m_sysParams, sizeof before) != 0)
        StoreSystemParams();  // other changes keep the version but are kept
    return TRUE;
}

// Edits the stored record, or the defaults when there is none with a version. The result is TRUE
// only when the operator confirmed, which SendSystemParamsDirect relies on.
BOOL CAudioKeyDlg::OnSetSystemParams()
{
    if (m_pDatabase == nullptr || !m_pDatabase->GetSystemParams(m_sysParams) ||
        RecordVersion(m_sysParams) == SYSTEM_PARAMS_VERSION_NOT_SET)
        SetDefaultSystemParams(m_sysParams);
    return EditSystemParams(FALSE);
}

// ---- Activation ----

int CAudioKeyDlg::CountToSend(int count)
{
    return ConfirmUnitLimit(count) ? count : -1;
}

// Every refusal returns before anything is sent or stored. The request is filled for a
// system-parameters load too, because SendActivation uses its unit list to mark the units.
BOOL CAudioKeyDlg::OnActivate()
{
    std::vector<BYTE> message(AUDIO_KEY_MSG_SIZE, 0);
    BYTE audioKey = 1;
    if (!m_chooseLoad(audioKey))
        return FALSE;
    if (audioKey) {
        if (IsDlgButtonChecked(IDC_SL_AUDIO_ENCRYPTED) == BST_CHECKED) {
            message[kEncryptedOffset] = 1;
            const std::string key = m_keyEdit.GetWindowText();
            if (key.empty()) {
                SetState(0, "Please enter an Audio Key for selected Gateway Units!");
                return FALSE;
            }
            // The copy is capped so that a long key cannot run into the key id behind it. With 40
            // characters 32 are copied, and the length check below then refuses the key.
            const std::size_t length = std::min<std::size_t>(key.size(), AUDIO_KEY_LENGTH);
            std::memcpy(message.data() + kKeyOffset, key.data(), length);
            if (!ValidateAlnumField(this, IDC_AK_KEY, "Audio Key"))
                return FALSE;
            if (key.size() != AUDIO_KEY_LENGTH) {
                SetState(0, "Please enter a 32 characters long Audio Key!");
                return FALSE;
            }
            WriteNet16(message.data() + kKeyLengthOffset, AUDIO_KEY_LENGTH);
        }
    }
    int count = Control().m_nSelected;
    // Counts stay in host order while the request is being filled; SendActivation converts the
    // final one.
    WriteHost32(message.data() + kCountOffset, static_cast<std::uint32_t>(count));
    if (count == 0) {
        SetState(0, "Please Select a Gateway Unit");
        return FALSE;
    }
    // Both times come from one clock reading, so when no time is asked for (script mode or a
    // system-parameters load) the delay is exactly 0.
    std::time_t when = std::time(nullptr);
    const std::time_t now = when;
    if (audioKey && !Control().m_bScriptMode && !m_askTime(when)) {
        SetState(0, nullptr);
        return FALSE;
    }
    // The request carries a delay in seconds, not a clock time: 90 seconds ahead gives 90, and a
    // time already past gives 0 instead of a huge unsigned number.
    WriteNet32(message.data() + kDelayOffset, when > now ? static_cast<std::uint32_t>(when - now) : 0);
    message[kForcedOffset] = m_bForced ? 1 : 0;
    count = CountToSend(count);
    if (count < 0)
        return FALSE;
    const UnitRequestLayout layout{kCountOffset, 3, LOAD_GU_ENCRYPTION_KEY, nullptr, "", ""};
    const int written = AddCheckedUnits(*this, message.data(), layout, count);
    // The entries AddCheckedUnits reports as written replace the count entered earlier.
    WriteHost32(message.data() + kCountOffset, static_cast<std::uint32_t>(written));
    return SendActivation(message, audioKey);
}

// Expects a filled request whose count is still in host order. It converts the count in place, so
// the same buffer must not be passed twice.
BOOL CAudioKeyDlg::SendActivation(std::vector<BYTE>& message, BOOL audioKey)
{
    WriteNet32(message.data() + kCountOffset, ReadHost32(message.data() + kCountOffset));
    if (audioKey) {
        m_strReportTitle = "Audio Key Load";
        const bool encrypted = message[kEncryptedOffset] == 1;
        // Only a key that differs from the stored one gets a new id: with id 4 stored, a changed
        // key is sent as 5, while sending the same key again keeps 4.
        if (encrypted && std::memcmp(message.data() + kKeyOffset, m_audioKey.audioKey, AUDIO_KEY_LENGTH) != 0) {
            std::memcpy(m_audioKey.audioKey, message.data() + kKeyOffset, AUDIO_KEY_LENGTH);
            std::memcpy(&m_audioKey.keyLengthNet, message.data() + kKeyLengthOffset, 2);
            m_audioKey.keyIdNet = htons(static_cast<WORD>(ntohs(m_audioKey.keyIdNet) + 1));
        }
        if (encrypted) {
            std::memcpy(message.data() + kKeyIdOffset, &m_audioKey.keyIdNet, 2);
            const std::string keyId = std::to_string(ntohs(m_audioKey.keyIdNet));
            m_keyIdEdit.SetWindowText(keyId);
        } else {
            // Unencrypted audio is sent with key id 0, while m_audioKey keeps the last id so that
            // numbering continues with the next key.
            WriteNet16(message.data() + kKeyIdOffset, 0);
            m_keyIdEdit.SetWindowText("0");
        }
        m_audioKey.encrypted = message[kEncryptedOffset];
        // The key, its id and the encrypted flag are stored before the request goes out, so the
        // dialog shows them when next opened.
        if (m_pDatabase != nullptr) {
            m_pDatabase->SetAudioKey(m_audioKey);
            m_pDatabase->CreateMiniAudioKeyFile(m_pDatabase->GetProfileFilesTable(), 0);
        }
        m_fullMsg = message;
        AudioKeyActivate(message.data());
        SetState(9, nullptr);
    } else {
        m_strReportTitle = "System Parameters Load";
        // On failure the function has already shown its reason where there is one; state 9 is not
        // entered and no unit is marked.
        if (!SendSystemParamsDirect())
            return FALSE;
        SetState(9, nullptr);
    }
    // The request is run through the acknowledgement handler at once, which works because both use
    // the offsets of kAudioKeyLayout and the result byte is still 0. For system parameters this
    // buffer was never sent and serves only here.
    HandleAudioKeyOmcAck(message.data(), static_cast<int>(message.size()));
    return TRUE;
}

// Takes the operator through the record before sending it, then builds a request of its own from
// the ticked units.
BOOL CAudioKeyDlg::SendSystemParamsDirect()
{
    // With no version yet, the operator must first define the parameters; cancelling that ends the
    // load.
    if (RecordVersion(m_sysParams) == SYSTEM_PARAMS_VERSION_NOT_SET && !OnSetSystemParams())
        return FALSE;
    int count = Control().m_nSelected;
    if (count == 0) {
        SetState(0, "Please Select a Gateway Unit");
        return FALSE;
    }
    count = CountToSend(count);
    if (count < 0)
        return FALSE;
    // The record is read again from the database, so the load needs one and starts from what is
    // stored there.
    if (m_pDatabase == nullptr || !m_pDatabase->GetSystemParams(m_sysParams) ||
        RecordVersion(m_sysParams) == SYSTEM_PARAMS_VERSION_NOT_SET) {
        SetState(0, "Please Update the System Parameters");
        return FALSE;
    }
    // A second pass through the editor, now with checkFirst set. Cancelling it stops the load, and
    // a change made in it is versioned and stored before the record is copied below.
    if (!EditSystemParams(TRUE)) {
        SetState(0, "Please Update the System Parameters");
        return FALSE;
    }
    // Sized for the largest request: the fixed part plus two bytes for each of
    // SL_MAX_REQUEST_ENTRIES units.
    std::vector<BYTE> load(static_cast<std::size_t>(SYSTEM_PARAMS_LOAD_ENTRIES_OFFSET + 2 * SL_MAX_REQUEST_ENTRIES), 0);
    // Copied as it is, since EditSystemParams has left the record in network order.
    std::memcpy(load.data() + 8, &m_sysParams, sizeof m_sysParams);
    load[kParamsForcedOffset] = m_bForced ? 1 : 0;
    const UnitRequestLayout layout{kParamsCountOffset, 2, ACTIVATE_GU_SYSTEM_PARAMS, nullptr, "", ""};
    const int written = AddCheckedUnits(*this, load.data(), layout, count);
    // Written in network order directly, because this buffer does not pass through the conversion
    // in SendActivation.
    WriteNet32(load.data() + kParamsCountOffset, static_cast<std::uint32_t>(written));
    SendTreskLoadSystemParamsMsg(load.data());
    return TRUE;
}

// Takes acknowledgements that arrive as messages as well as the request SendActivation passes in.
// If no unit is left waiting, the final result is reported here.
void CAudioKeyDlg::HandleAudioKeyOmcAck(const BYTE* message, int length)
{
    if (HandleUnitsOmcAck(*this, message, length, kAudioKeyLayout, "HandleAudioKeyOmcAck") == OmcAckOutcome::AllDone)
        ReportFinalResult(kActivated, -1);
}

// Handles answers from the units themselves, including the system-parameters answers that
// OnSystemParamsLoadMsg has rearranged.
void CAudioKeyDlg::HandleAudioKeyAckMsg(const BYTE* message, int length)
{
    if (HandleUnitAnswer(*this, message, length, AUDIO_KEY_ENTRIES_OFFSET, "HandleAudioKeyAckMsg",
                         "to activate audio key") == UnitAnswerOutcome::AllDone)
        ReportFinalResult(kActivated, -1);
}

// Returns 0 only when the reply holds no message. Other ids are accepted and ignored.
LRESULT CAudioKeyDlg::OnEncryptionKeyMsg(const OmcDialogReply& reply)
{
    const sReceivedMsg* received = ReceivedReply(reply);
    if (received == nullptr)
        return 0;
    const auto* message = reinterpret_cast<const BYTE*>(received->data);
    if (reply.id == LOAD_GU_ENCRYPTION_KEY)
        HandleAudioKeyAckMsg(message, received->length);
    else if (reply.id == LOAD_GU_ENCRYPTION_KEY_OMC_ACK)
        HandleAudioKeyOmcAck(message, received->length);
    return 1;
}

LRESULT CAudioKeyDlg::OnSystemParamsLoadMsg(const OmcDialogReply& reply)
{
    const sReceivedMsg* received = ReceivedReply(reply);
    // Null is tested here, before the length and data are read below. For a message sent from
    // another thread, ReplyMessage lets that sender go on.
    if (reply.id != ACTIVATE_GU_SYSTEM_PARAMS || received == nullptr) {
        if (InSendMessage())
            ReplyMessage(1);
        return 1;
    }
    // A unit's system-parameters answer: its first entry (unit id, status) at 19.
    constexpr int kEntryOffset = 19;
    // The entry takes bytes 19 to 21, so at least 22 bytes are needed.
    if (!ReplyHolds("CAudioKeyDlg::OnSystemParamsLoadMsg", received->length, kEntryOffset + 3))
        return 1;
    const auto* message = reinterpret_cast<const BYTE*>(received->data);
    // Rebuilds the answer as an audio-key answer with one entry, zero elsewhere, so that one
    // handler serves both loads. The unit id from 19 and 20 and the status from 21 move to
    // AUDIO_KEY_ENTRIES_OFFSET and the two bytes after it.
    BYTE answer[AUDIO_KEY_ENTRIES_OFFSET + 3] = {};
    std::memcpy(answer + AUDIO_KEY_ENTRIES_OFFSET, message + kEntryOffset, 2);
    answer[AUDIO_KEY_ENTRIES_OFFSET + 2] = message[kEntryOffset + 2];
    HandleAudioKeyAckMsg(answer, static_cast<int>(sizeof answer));
    return 1;
}

// Checks a field for being filled and alphanumeric, looking at its first 256 characters at most.
// On failure it shows a box and puts the focus back on the field; the length of a key is left to
// the caller.
BOOL ValidateAlnumField(CDialog* dialog, int controlId, const char* name)
{
    std::string text;
    dialog->GetDlgItemText(controlId, text);
    text = text.substr(0, 256);
    if (text.empty()) {
        show_message_box(dialog, "Missing data!", MB_ICONEXCLAMATION, "Empty %s.\nPlease enter %s", name, name);
        dialog->GetDlgItem(controlId)->SetFocus();
        return FALSE;
    }
    if (HasNonAlnumChar(text)) {
        const std::string box =
            std::string("Invalid ") + name + "\n" + name + " can contain" + " only alphanumeric symbols";
        // The finished text goes through "%s", so a percent sign in name would not be read as a
        // format.
        show_message_box(dialog, "Invalid data!", MB_ICONEXCLAMATION, "%s", box.c_str());
        dialog->GetDlgItem(controlId)->SetFocus();
        return FALSE;
    }
    return TRUE;
}

// A dialog that already exists is reused with the new arguments. A new one registers itself in its
// constructor, so a second call finds it.
BOOL OpenAudioKeyDlg(CRoutingTblIterator* db, BOOL scriptMode, const sSystemLoadScriptCmd* scriptCommand,
                     ResourceDBIter resource, BOOL preselect)
{
    CAudioKeyDlg* dialog = g_audioKeyDlg != nullptr ? g_audioKeyDlg : new CAudioKeyDlg;
    return OpenSystemLoadWindow(*dialog, db, scriptMode, TRUE, scriptCommand, resource, preselect);
}

// Null when no dialog object exists, so callers must test the result.
CAudioKeyDlg* GetAudioKeyDlgInstance()
{
    return g_audioKeyDlg;
}

// Asks the dialog to close instead of deleting it; does nothing when there is none.
void CloseAudioKeyDlg()
{
    if (g_audioKeyDlg != nullptr)
        g_audioKeyDlg->CloseDialog();
}
