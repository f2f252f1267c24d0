/*
 * Edits a workstation record in place through one property page. SetPageData supplies the record,
 * OnInitDialog turns its numbers to host order and loads the controls, and SaveControlsToData
 * writes the controls back. Validate then judges mostly the record rather than the controls, so
 * saving has to come first. The audio panel works on the same record through pointers from
 * PanelData, and the group chooser edits the membership part directly. ConvertHost2Network
 * restores the byte order once editing is finished.
 */
#include "config/WSResourceProperties.h"

#include "baselib/log_core.h"
#include "config/ConfigDevice.h"
#include "config/ConfigPageHelpers.h"
#include "config/IdNameTable.h"
#include "config/RGUResourceProperties.h"
#include "database/ByteOrder.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/MessageMap.h"
#include "platform/RuntimeClass.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// The largest group count with which OnSelectGroup opens the chooser.
constexpr DWORD kMaxWsGroups = 20;
// Limits both the resource name and the SIP phone, in the controls and when they are read from the
// record.
constexpr int kMaxNameChars = 19;

// The empty group box at the end only marks a place: OnInitDialog moves the audio panel's window
// to its top left corner.
const DialogTemplateRegistration wsPageTemplate{{
    IDD_WS_RESOURCE_PROPERTIES,
    "WS Resource Properties",
    430,
    230,
    WS_CHILD | WS_CAPTION | DS_CONTROL,
    {
        dlg::LText("Resource ID:", IDC_STATIC, 10, 10, 90, 8),
        dlg::EditText(IDC_WS_RESOURCE_ID, 105, 8, 60, 12, ES_READONLY),
        dlg::LText("Resource Name:", IDC_STATIC, 10, 27, 90, 8),
        dlg::EditText(IDC_WS_NAME, 105, 25, 100, 12),
        dlg::LText("SIP Phone:", IDC_STATIC, 10, 44, 90, 8),
        dlg::EditText(IDC_WS_SIP_PHONE, 105, 42, 100, 12),
        dlg::LText("Audio Detection Mode:", IDC_STATIC, 10, 61, 90, 8),
        dlg::ComboBox(IDC_WS_AUDIO_DETECTION, 105, 59, 100, 60),
        dlg::LText("VAD Threshold:", IDC_STATIC, 10, 78, 90, 8),
        dlg::EditText(IDC_WS_VAD_THRESHOLD, 105, 76, 30, 12, ES_AUTOHSCROLL | ES_NUMBER | WS_TABSTOP),
        dlg::LText("db", IDC_STATIC, 140, 78, 15, 8),
        dlg::LText("Received Voice Decay Time (Msec)*", IDC_STATIC, 10, 95, 150, 8),
        dlg::EditText(IDC_WS_VOICE_DECAY, 165, 93, 40, 12, ES_AUTOHSCROLL | ES_NUMBER | WS_TABSTOP),
        dlg::LText("* value divisible by 10", IDC_STATIC, 10, 108, 120, 8),
        dlg::AutoCheckBox("AGC On", IDC_WS_AGC, 10, 122, 60, 10),
        dlg::PushButton("Select\nResource\nGroup", IDC_WS_SELECT_GROUP, 290, 7, 65, 30),
        dlg::PushButton("Default", IDC_WS_DEFAULT, 290, 43, 65, 14),
        dlg::GroupBox("", IDC_WS_AUDIO_PANEL_PLACE, 225, 70, 130, 150, 0),
    },
}};

// An empty text also passes, so Validate tests for that separately. The cast matters because
// isdigit is undefined for negative char values.
bool IsAllDigits(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// Copies the text into a fixed field as plain text, always terminated.
void CopyText(char* field, std::size_t size, const std::string& text)
{
    // Clearing the whole field first leaves no remains of a longer old text and supplies the
    // terminating zero. At most size - 1 characters follow, so "ABCDE" in a 4-byte field becomes
    // "ABC". The size must be at least 1.
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

}  // namespace

IMPLEMENT_DYNCREATE(CWSResourceProperties, CSystemParamsPropPage)

BEGIN_MESSAGE_MAP(CWSResourceProperties, CSystemParamsPropPage)
ON_BN_CLICKED(IDC_WS_DEFAULT, OnDefault)
ON_BN_CLICKED(IDC_WS_SELECT_GROUP, OnSelectGroup)
ON_EN_KILLFOCUS(IDC_WS_VOICE_DECAY, OnVoiceDecayKillFocus)
ON_EN_CHANGE(IDC_WS_NAME, OnChanged)
ON_EN_CHANGE(IDC_WS_VAD_THRESHOLD, OnChanged)
ON_EN_CHANGE(IDC_WS_SIP_PHONE, OnChanged)
ON_EN_CHANGE(IDC_WS_VOICE_DECAY, OnChanged)
ON_BN_CLICKED(IDC_WS_AGC, OnChanged)
ON_CBN_SELCHANGE(IDC_WS_AUDIO_DETECTION, OnChanged)
ON_WINDOW_MESSAGE(WM_WS_AUDIO_PANEL_CHANGED, OnPanelChanged)
END_MESSAGE_MAP()

CWSResourceProperties::CWSResourceProperties() : CSystemParamsPropPage(IDD_WS_RESOURCE_PROPERTIES, 0) {}

CWSResourceProperties::~CWSResourceProperties() = default;

// Only the pointers are kept. They must be set before the page's window is created, since
// OnInitDialog converts and loads through them, and must stay valid as long as the page uses them.
void CWSResourceProperties::SetPageData(sDBConfigWorkstation* workstation, BYTE* levelBytes, int mode,
                                        CConfigDevice* sheet)
{
    m_workstation = workstation;
    m_levelBytes = levelBytes;
    m_mode = mode;
    m_sheet = sheet;
}

// Swaps the fields in place, so each call must be paired with one in the other direction. On a
// little-endian machine a second call in the same direction would turn a threshold of 40 (0x0028)
// into 10240 (0x2800).
void CWSResourceProperties::ConvertNetwork2Host()
{
    m_workstation->resourceId = NetToHost16(m_workstation->resourceId);
    m_workstation->vadThreshold = NetToHost16(m_workstation->vadThreshold);
    m_workstation->voiceDecayTime = NetToHost16(m_workstation->voiceDecayTime);
    m_workstation->groupCount = NetToHost32(m_workstation->groupCount);
}

void CWSResourceProperties::ConvertHost2Network()
{
    // The conversions are their own inverse.
    ConvertNetwork2Host();
}

// The panel gets addresses inside the record, not copies, so whatever it writes in GetSettings
// lands in the record at once.
WSAudioSettingsData CWSResourceProperties::PanelData()
{
    WSAudioSettingsData data;
    data.stereoSet = m_workstation->audioPanelBlockB;
    data.monoSet = m_workstation->audioPanelBlockA;
    data.levelBytes = m_levelBytes;
    // ConvertNetwork2Host leaves this word out, so it stays in network order and is handed over as
    // raw bytes.
    data.deviceWordNet = reinterpret_cast<BYTE*>(m_workstation) + offsetof(sDBConfigWorkstation, audioPanelSelection);
    return data;
}

void CWSResourceProperties::DoDataExchange(CDataExchange* pDX)
{
    CSystemParamsPropPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_WS_VOICE_DECAY, m_voiceDecayEdit);
    DDX_Control(pDX, IDC_WS_AUDIO_DETECTION, m_audioDetectionCombo);
    DDX_Control(pDX, IDC_WS_NAME, m_nameEdit);
    DDX_Text(pDX, IDC_WS_RESOURCE_ID, m_resourceId);
    DDX_Text(pDX, IDC_WS_NAME, m_resourceName);
    DDV_MaxChars(pDX, m_resourceName, kMaxNameChars);
    DDX_Text(pDX, IDC_WS_VAD_THRESHOLD, m_vadThresholdText);
    // Two digits are enough for the upper limit of 45, as four are for the decay limit of 2500
    // below. The ranges themselves are checked in Validate.
    DDV_MaxChars(pDX, m_vadThresholdText, 2);
    DDX_Text(pDX, IDC_WS_SIP_PHONE, m_sipPhone);
    DDV_MaxChars(pDX, m_sipPhone, kMaxNameChars);
    DDX_Text(pDX, IDC_WS_VOICE_DECAY, m_voiceDecayText);
    DDV_MaxChars(pDX, m_voiceDecayText, 4);
    DDX_Check(pDX, IDC_WS_AGC, m_agc);
}

// Enter and Escape end only the sheet, through its own buttons.
BOOL CWSResourceProperties::PreTranslateMessage(MSG* msg)
{
    if (IsEnterOrEscapeKeyDown(msg))
        return TRUE;
    return CSystemParamsPropPage::PreTranslateMessage(msg);
}

BOOL CWSResourceProperties::OnInitDialog()
{
    CSystemParamsPropPage::OnInitDialog();
    // The panel has to exist before LoadPageFromRecord, which passes it the record's settings.
    m_audioPanel = MakeWSAudioPanel();
    if (!m_audioPanel->Create(this))
        return FALSE;
    if (CWnd* panel = m_audioPanel->Window()) {
        CRect place{};
        GetDlgItem(IDC_WS_AUDIO_PANEL_PLACE)->GetWindowRect(&place);
        // GetWindowRect gives screen coordinates, while a child window is positioned in its
        // parent's client coordinates.
        ScreenToClient(&place);
        panel->SetWindowPos(nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        panel->ShowWindow(SW_SHOW);
    }
    FillComboFromIdNameTable(m_audioDetectionCombo, &AudioDetectionModes);
    // The record arrives in network order and is converted once here. It has to happen before
    // loading, or the controls would show swapped numbers.
    ConvertNetwork2Host();
    LoadPageFromRecord();
    return TRUE;
}

// Shown: the focus goes to the name.
BOOL CWSResourceProperties::OnSetActive()
{
    BOOL active = CSystemParamsPropPage::OnSetActive();
    GotoDlgCtrl(&m_nameEdit);
    return active;
}

// Can be called before the window exists and then does nothing. It expects the record in host
// order.
void CWSResourceProperties::LoadPageFromRecord()
{
    if (GetSafeHwnd() == NULL_HWND)
        return;
    const sDBConfigWorkstation& ws = *m_workstation;
    // When the sheet asks to keep names or the unit id, the page's present value stays and the
    // record's is ignored. Without a sheet the record always wins.
    if (m_sheet == nullptr || !m_sheet->KeepResourceNames())
        m_resourceName = std::string(ws.name, strnlen(ws.name, kMaxNameChars));
    if (m_sheet == nullptr || !m_sheet->KeepUnitId())
        m_resourceId = ws.resourceId;
    m_sipPhone = std::string(ws.sipPhone, strnlen(ws.sipPhone, kMaxNameChars));
    // Only the value 1 counts as on; any other byte shows an unchecked box.
    m_agc = ws.agcOn == 1 ? 1 : 0;
    // The bounds passed here, 1 to 45 and 10 to 2500, are the same ones Validate enforces.
    FormatRangedNumber(ws.vadThreshold, m_vadThresholdText, 1, 45, 2, 1);
    FormatRangedNumber(ws.voiceDecayTime, m_voiceDecayText, 10, 2500, 4, 10);
    BYTE row = FindIdNameTableRow(ws.audioDetectionMode, &AudioDetectionModes);
    // A mode that is not in the table leaves the combo without a selection instead of showing a
    // wrong one.
    m_audioDetectionCombo.SetCurSel(row == ID_NAME_NO_ROW ? -1 : row);
    m_audioPanel->SetSettings(PanelData());
    UpdateData(FALSE);
}

// Stores input even when it is not acceptable, because Validate looks at the record afterwards.
// Without a window the record is left untouched.
void CWSResourceProperties::SaveControlsToData()
{
    if (GetSafeHwnd() == NULL_HWND)
        return;
    UpdateData(TRUE);
    sDBConfigWorkstation& ws = *m_workstation;
    ws.resourceId = static_cast<WORD>(m_resourceId);
    CopyText(ws.name, sizeof ws.name, m_resourceName);
    CopyText(ws.sipPhone, sizeof ws.sipPhone, m_sipPhone);
    long vad = std::strtol(m_vadThresholdText.c_str(), nullptr, 10);
    // 46 is one above the allowed maximum and marks bad input, so Validate rejects it: "40" is
    // stored as 40, while "", "0" and "60" all become 46.
    ws.vadThreshold = (m_vadThresholdText.empty() || vad == 0 || vad > 45) ? 46 : static_cast<WORD>(vad);
    // Empty text becomes 2501, one above the maximum, so that Validate refuses it too.
    ws.voiceDecayTime =
        m_voiceDecayText.empty() ? 2501 : static_cast<WORD>(std::strtol(m_voiceDecayText.c_str(), nullptr, 10));
    int selection = m_audioDetectionCombo.GetCurSel();
    ws.audioDetectionMode =
        selection < 0 ? AUDIO_DETECTION_NONE : static_cast<BYTE>(m_audioDetectionCombo.GetItemData(selection));
    ws.agcOn = m_agc != 0 ? 1 : 0;
    // These four fields have no control; every save sets them to the same constants, whatever the
    // record held before.
    ws.fixedValue1 = 1;
    ws.fixedValue27 = 27;
    ws.fixedValue8192 = 8192;
    ws.fixedValue4 = 4;
    m_audioPanel->GetSettings(PanelData());
}

// Runs the checks in order and stops at the first failure, which SetPendingError records with the
// control concerned. The values tested are those SaveControlsToData put in the record, in host
// order.
BOOL CWSResourceProperties::Validate()
{
    UpdateData(TRUE);
    sDBConfigWorkstation& ws = *m_workstation;
    std::string name(ws.name, strnlen(ws.name, sizeof ws.name));
    if (name.empty()) {
        UpdateData(FALSE);
        return SetPendingError(IDC_WS_NAME, "Empty Resource Name!");
    }
    // The corrected name goes to both the record and the page, yet the check still fails, so the
    // user sees the replacement before accepting it. Going by the message, "Desk 1" would become
    // "Desk-1".
    if (ReplaceIllegalNameChars(name)) {
        CopyText(ws.name, sizeof ws.name, name);
        m_resourceName = name;
        UpdateData(FALSE);
        return SetPendingError(IDC_WS_NAME, std::string("Invalid Resource Name!\nResource name can contain\n") +
                                                " only alphanumeric symbols, '-' and '.'.\n" +
                                                "All illegal symbols replaced with '-'.\n");
    }
    if (!CheckIdInTable(IDC_WS_AUDIO_DETECTION, ws.audioDetectionMode, &AudioDetectionModes, "Please make a selection"))
        return FALSE;
    std::string sipPhone(ws.sipPhone, strnlen(ws.sipPhone, sizeof ws.sipPhone));
    // The SIP phone is optional: an empty one passes.
    if (!sipPhone.empty() && !IsAllDigits(sipPhone))
        return SetPendingError(IDC_WS_SIP_PHONE, "Invalid SIP Phone!\nSIP Phone should be a number\n");
    // Catches the 46 that SaveControlsToData stores for unusable input.
    if (!CheckUShortRange(IDC_WS_VAD_THRESHOLD, ws.vadThreshold, 45, 1,
                          "Invalid Threshold Value!\nPlease insert value between 1 and 45"))
        return FALSE;
    if (!CheckUShortRange(IDC_WS_VOICE_DECAY, ws.voiceDecayTime, 2500, 10,
                          "Invalid Received Voice Decay Time Value!\nPlease insert value between 10 and 2500"))
        return FALSE;
    // Group membership is demanded only while the workstation is on. Id 0 is passed because the
    // message belongs to no single input field.
    if (ws.wsOn == 1 && ws.groupCount == 0)
        return SetPendingError(0, std::string("WS Resource ") +
                                      "is not a member in any group.\nUse \"Select Resource Group\" button to "
                                      "select its groups.");
    if (!m_audioPanel->ValidateSettings())
        return SetPendingError(0, "Invalid Audio Monitoring settings - please check all the values");
    return TRUE;
}

// An id without a control is ignored.
void CWSResourceProperties::EnableControl(int id, BOOL enable)
{
    if (CWnd* control = GetDlgItem(id))
        control->EnableWindow(enable);
}

// The resource ID is not in the list because its field is read-only anyway. The panel has its own
// controls and is switched separately.
void CWSResourceProperties::EnableControls(BOOL enable)
{
    if (GetSafeHwnd() == NULL_HWND)
        return;
    for (int id : {IDC_WS_AUDIO_DETECTION, IDC_WS_NAME, IDC_WS_VAD_THRESHOLD, IDC_WS_VOICE_DECAY, IDC_WS_DEFAULT,
                   IDC_WS_SIP_PHONE, IDC_WS_AGC, IDC_WS_SELECT_GROUP})
        EnableControl(id, enable);
    m_audioPanel->EnableControls(enable);
}

// The chooser runs modally from OnSelectGroup, so it may still be open when the page has to go.
// Ending it with IDCANCEL keeps OnSelectGroup from marking the page modified.
void CWSResourceProperties::CloseChildDialogs()
{
    if (m_groupChooser.GetSafeHwnd() != NULL_HWND)
        m_groupChooser.EndDialog(IDCANCEL);
}

void CWSResourceProperties::OnDefault()
{
    // Fetches what the user has typed first; otherwise UpdateData(FALSE) below would overwrite an
    // unsaved name or phone with older member values.
    UpdateData(TRUE);
    // The defaults go only to the page and the panel here; SaveControlsToData is what writes the
    // page's values to the record.
    m_vadThresholdText = "40";
    m_voiceDecayText = "1000";
    BYTE row = FindIdNameTableRow(AUDIO_DETECTION_VAD, &AudioDetectionModes);
    m_audioDetectionCombo.SetCurSel(row);
    m_audioPanel->SetDefaultValues();
    UpdateData(FALSE);
    SetModified(TRUE);
}

void CWSResourceProperties::OnSelectGroup()
{
    // A count above the limit means the membership data cannot be edited sensibly, so it is logged
    // and the chooser stays closed.
    if (m_workstation->groupCount > kMaxWsGroups) {
        log_error("Groups Num in WS is: %d", static_cast<int>(m_workstation->groupCount));
        return;
    }
    m_groupChooser.SetData(GroupMembershipBlockOf(*m_workstation), this);
    if (m_groupChooser.DoModal() == IDOK)
        SetModified(TRUE);
}

// Adjusts the text to a step of 10 once the user leaves the field, as the page's hint demands.
// Doing it on every keystroke would disturb typing. The full exchange before and after keeps other
// unsaved input.
void CWSResourceProperties::OnVoiceDecayKillFocus()
{
    UpdateData(TRUE);
    m_voiceDecayText = RoundTextDownToStep(m_voiceDecayText, 10);
    UpdateData(FALSE);
}

void CWSResourceProperties::OnChanged()
{
    SetModified(TRUE);
}

LRESULT CWSResourceProperties::OnPanelChanged(const NoPayload&)
{
    SetModified(TRUE);
    return 1;
}
