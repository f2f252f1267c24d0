/*
 * Lets the user assign commands to the keys of a radio reached through a gateway unit. Clicking a
 * key asks for its definition; answers are stored in m_definition and m_report by the Set
 * functions, and InitDlg brings the window into line with them. Detection overwrites m_definition
 * with what the radio reports, and Try or Apply Command sends that entry under the selected key's
 * code. Requests disable the buttons while an answer is awaited, and m_lastSequence ties the
 * answer to its request. m_activeKeys tells which dynamic keys are shown, whereas the status in
 * m_report is the last state reported.
 */
#include "config/KRDProgramBtnsDlg.h"

#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "comm/DeviceTCPClient.h"
#include "comm/OmcConnection.h"
#include "comm/ReplyEvents.h"
#include "comm/UdpMessanger.h"
#include "comm/UnitLinkState.h"
#include "comm/UnitMessages.h"
#include "database/ByteOrder.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/ListBox.h"
#include "platform/MessageMap.h"
#include "platform/Notifications.h"
#include "platform/Sync.h"
#include "platform/WindowMessages.h"

#include <algorithm>
#include <cstring>
#include <ctime>

// Key names by code, filled by InitButtonMap. Lookups use operator[], which inserts an empty name
// for a missing code, so the map must be filled before names are needed.
std::map<int, std::string> ButtonNameMap;

namespace {

struct KeyRow {
    int code;
    const char* name;
    int controlId;
};

// The one table that ties a key's code to its name and button. Control ids do not follow the codes
// (code 1 is 5074, code 3 is 5073), so an id must be looked up and not calculated.
const KeyRow kKeys[] = {
    {1, "Mode Up", 5074},    {2, "Mode Down", 5076},    {3, "Zone Up", 5073},
    {4, "Zone Down", 5075},  {5, "Mon On/Off", 5157},   {6, "Home", 5072},
    {7, "Phone", 5160},      {8, "Scan", 5156},         {9, "Call", 5079},
    {10, "Menu", 5164},      {11, "Select", 5170},      {12, "Power L/H", 5175},
    {13, "Volume Up", 5180}, {14, "Volume Down", 5176}, {15, "Direct Talkaround On/Off", 5167},
    {16, "Site", 5158},      {17, "Roam", 5159},        {18, "*", 5163},
    {19, "#", 5161},         {20, "0", 5173},           {21, "1", 5165},
    {22, "2", 5168},         {23, "3", 5171},           {24, "4", 5166},
    {25, "5", 5169},         {26, "6", 5172},           {27, "7", 5179},
    {28, "8", 5178},         {29, "9", 5177},           {30, "Emergency On/Off", 5174},
};

// Position and size of the first frame, in dialog units; the other frames are laid out from it in
// steps of the size plus a gap of 4.
constexpr int kFrameLeft = 200;
constexpr int kFrameTop = 40;
constexpr int kFrameWidth = 92;
constexpr int kFrameHeight = 18;

DialogTemplate ProgramButtonsTemplate()
{
    DialogTemplate dialog{
        IDD_KRD_PROGRAM_BTNS, "Programmable Buttons", 560, 260, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, {}};
    auto& items = dialog.items;
    items.push_back(dlg::LText("Radio Type", IDC_STATIC, 7, 7, 45, 8));
    items.push_back(dlg::LText("", IDC_KRD_RADIO_TYPE, 55, 7, 120, 8));
    items.push_back(dlg::LText("Radio Port Number", IDC_STATIC, 7, 19, 70, 8));
    items.push_back(dlg::LText("", IDC_KRD_PORT_NUMBER, 80, 19, 30, 8));
    // The fixed keys at their places.
    items.push_back(dlg::PushButton("Mode Up", 5074, 7, 40, 80, 18));
    items.push_back(dlg::PushButton("Mode Down", 5076, 7, 62, 80, 18));
    items.push_back(dlg::PushButton("Zone Up", 5073, 92, 40, 80, 18));
    items.push_back(dlg::PushButton("Zone Down", 5075, 92, 62, 80, 18));
    // The twelve frames of the dynamic keys: two columns, six rows.
    for (int slot = 0; slot < KRD_FRAME_COUNT; ++slot) {
        // Slots run across and then down. Slot 5 is in the right column of the third row: x = 200
        // + 1 * 96 = 296, y = 40 + 2 * 22 = 84.
        int x = kFrameLeft + (slot % 2) * (kFrameWidth + 4);
        int y = kFrameTop + (slot / 2) * (kFrameHeight + 4);
        items.push_back(dlg::GroupBox("", IDC_KRD_FIRST_FRAME + slot, x, y, kFrameWidth, kFrameHeight));
    }
    // Every dynamic button starts on top of the first frame. ArrangeDynamicButtons later hides the
    // inactive ones and moves the others to their own frames through PositionKey.
    for (const KeyRow& key : kKeys)
        if (key.code >= KRD_FIRST_DYNAMIC_CODE)
            items.push_back(
                dlg::PushButton(key.name, key.controlId, kFrameLeft, kFrameTop, kFrameWidth - 4, kFrameHeight - 4));
    // The caption doubles as the detection state: OnDetect and OnTry look for "Stop" in it. The
    // line break separates that part from the name of the selected key.
    items.push_back(dlg::PushButton("Detect\n", IDC_KRD_DETECT, 7, 100, 80, 24));
    items.push_back(dlg::PushButton("Try", IDC_KRD_TRY, 92, 100, 38, 24));
    items.push_back(dlg::PushButton("Apply Command", IDC_KRD_APPLY, 134, 100, 60, 24));
    items.push_back(dlg::PushButton("Choose Dynamic Keys to Program", IDC_KRD_CHOOSE_KEYS, 7, 130, 187, 14));
    items.push_back(dlg::PushButton("Set Default Values", IDC_KRD_SET_DEFAULT, 7, 148, 187, 14));
    items.push_back(dlg::LText("Radio Protocol Monitoring", IDC_STATIC, 395, 7, 100, 8));
    items.push_back(dlg::Control(WC_LISTVIEW, IDC_KRD_MONITOR_LIST, "", 395, 17, 80, 110,
                                 LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP));
    items.push_back(dlg::LText("Radio Display", IDC_STATIC, 395, 132, 100, 8));
    items.push_back(dlg::Control(WC_LISTVIEW, IDC_KRD_DISPLAY_LIST, "", 395, 142, 160, 90,
                                 LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP));
    items.push_back(dlg::PushButton("Close", IDCANCEL, 7, 238, 50, 14));
    return dialog;
}

// The template is built from kKeys during static initialisation; the table holds constants, so it
// is ready by then.
const DialogTemplateRegistration programButtonsTemplate{ProgramButtonsTemplate()};

// Message words are in network byte order and may lie at odd offsets, so the value is copied out
// with memcpy and not read through a WORD pointer.
WORD WordAt(const BYTE* bytes, std::size_t offset)
{
    WORD value = 0;
    std::memcpy(&value, bytes + offset, sizeof value);
    return NetToHost16(value);
}

// The counterpart of WordAt: takes a host-order value and stores it in network order at any
// offset.
void PutWord(BYTE* bytes, std::size_t offset, WORD host)
{
    WORD value = HostToNet16(host);
    std::memcpy(bytes + offset, &value, sizeof value);
}

// An opcode as logged: the 32-bit number when its size is 4, else its first byte.
std::string OpcodeText(BYTE size, const BYTE* opcode)
{
    char text[16];
    if (size == 4) {
        DWORD value = 0;
        std::memcpy(&value, opcode, sizeof value);
        std::snprintf(text, sizeof text, "%08x", NetToHost32(value));
    } else {
        std::snprintf(text, sizeof text, "%02x", opcode[0]);
    }
    return text;
}

// Describes one key entry for the log. The release opcode and the delta time are added for mode 1,
// the mode HandleDetectZQ4471RadioCmdModeMsg sets when it has paired a press with a release.
std::string DefinitionText(const BYTE* entry)
{
    std::string text = "YES";
    text += entry[krd::kMode] != 0 ? "; Mode = DOUBLE; pressOpcode = " : "; Mode = SINGLE; pressOpcode = ";
    text += OpcodeText(entry[krd::kPressSize], entry + krd::kPressOpcode);
    if (entry[krd::kMode] == 1) {
        text += "; ReleaseOpcode = " + OpcodeText(entry[krd::kReleaseSize], entry + krd::kReleaseOpcode);
        text += "; delta time = " + std::to_string(WordAt(entry, krd::kDelta)) + "(ms).";
    }
    return text;
}

// Replaces one occurrence and leaves the rest, so OnDetect can change the state in the caption and
// keep the key name after it. Text without a match stays as it is.
void ReplaceFirst(std::string& text, const std::string& what, const std::string& with)
{
    std::size_t at = text.find(what);
    if (at != std::string::npos)
        text.replace(at, what.size(), with);
}

}  // namespace

// Assigns by code, so running it again for another dialog rewrites the same names and adds no
// duplicates.
void InitButtonMap()
{
    for (const KeyRow& key : kKeys)
        ButtonNameMap[key.code] = key.name;
}

// Returns 0 for a code that is not in kKeys.
int KeyControlId(int code)
{
    for (const KeyRow& key : kKeys)
        if (key.code == code)
            return key.controlId;
    return 0;
}

BEGIN_MESSAGE_MAP(CKRDProgramBtnsDlg, CDialog)
ON_BN_CLICKED(IDC_KRD_DETECT, OnDetect)
ON_BN_CLICKED(IDC_KRD_TRY, OnTry)
ON_BN_CLICKED(IDC_KRD_APPLY, OnApplyCommand)
ON_BN_CLICKED(IDC_KRD_SET_DEFAULT, OnSetDefaultValues)
ON_BN_CLICKED(IDC_KRD_CHOOSE_KEYS, OnChooseDynamicKeys)
ON_NOTIFY(LVN_KEYDOWN, IDC_KRD_MONITOR_LIST, OnMonitorListKeyDown)
ON_NOTIFY(LVN_KEYDOWN, IDC_KRD_DISPLAY_LIST, OnDisplayListKeyDown)
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CKRDProgramBtnsDlg::CKRDProgramBtnsDlg(CWnd* parent) : CDialog(IDD_KRD_PROGRAM_BTNS, parent)
{
    InitButtonMap();
    // -1 means that the key has no frame. Callers test for it before PositionKey, which adds the
    // slot to the first frame's control id.
    std::fill(std::begin(m_keySlots), std::end(m_keySlots), -1);
}

CKRDProgramBtnsDlg::~CKRDProgramBtnsDlg() = default;

void CKRDProgramBtnsDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    // Attaches the list members to their controls; until this has run they have no window handle,
    // which is what HasLists tests.
    DDX_Control(pDX, IDC_KRD_MONITOR_LIST, m_monitorList);
    DDX_Control(pDX, IDC_KRD_DISPLAY_LIST, m_displayList);
}

// Reports can arrive while the dialog has no window, so both report handlers ask this before they
// touch a control.
bool CKRDProgramBtnsDlg::HasLists() const
{
    return GetSafeHwnd() != NULL_HWND && m_monitorList.GetSafeHwnd() != NULL_HWND &&
           m_displayList.GetSafeHwnd() != NULL_HWND;
}

bool CKRDProgramBtnsDlg::IsFixedInReport(int code) const
{
    // Entries are indexed by the key code itself, here and elsewhere, so the code must be within
    // the report's range.
    return ReportEntry(code)[krd::kFixed] == 1;
}

bool CKRDProgramBtnsDlg::IsProgrammableInReport(int code) const
{
    return ReportEntry(code)[krd::kProgrammable] == 1;
}

// ---- Set by the owners ----

// The values given (-1 and null: keep the stored one). The name is cut to its 19 characters.
void CKRDProgramBtnsDlg::StoreTarget(int unit, int port, const char* radioTypeName)
{
    if (unit != -1)
        m_unit = static_cast<DWORD>(unit);
    if (port != -1)
        m_port = port;
    if (radioTypeName != nullptr)
        std::snprintf(m_radioTypeName, sizeof m_radioTypeName, "%s", radioTypeName);
}

// Takes in an answer about one key. A null message leaves the stored definition alone but still
// updates the target and ends a pending Apply Command.
void CKRDProgramBtnsDlg::SetCmdBtnDef(const BYTE* message, int unit, int port, const char* radioTypeName)
{
    StoreTarget(unit, port, radioTypeName);
    if (message != nullptr) {
        std::memcpy(m_definition, message, sizeof m_definition);
        int code = m_definition[krd::kCode];
        // After Apply Command the answer's status also goes into the stored report, so that the
        // two agree. The code comes from the message, so its range is checked before it is used as
        // an index.
        if (m_setPending != 0 && code >= KRD_FIRST_CODE && code <= KRD_LAST_CODE) {
            BYTE status = m_definition[krd::kEntry + krd::kStatus];
            ReportEntry(code)[krd::kStatus] = status;
            // Repositioning refreshes the frame, which PositionKey hides now that the status is 1.
            // A key without a slot, or a dialog without a window, has nothing to refresh.
            if (code >= KRD_FIRST_DYNAMIC_CODE && status == 1 && m_keySlots[code] >= 0 && GetSafeHwnd() != NULL_HWND)
                PositionKey(code);
        }
    }
    // Cleared for every answer, so a later answer to a plain query is not mistaken for the result
    // of Apply Command.
    m_setPending = 0;
}

// Takes in the full key report. The end of the wait and the target are recorded in every case; a
// null report only gives the buttons back, if there is a window, and keeps the earlier report.
void CKRDProgramBtnsDlg::SetProgButtonsReport(const BYTE* report, int unit, int port, const char* radioTypeName,
                                              bool storeOnly)
{
    m_waitingForReport = 0;
    StoreTarget(unit, port, radioTypeName);
    if (report == nullptr) {
        if (GetSafeHwnd() != NULL_HWND)
            EnableKeys(TRUE);
        return;
    }
    std::memcpy(m_report, report, sizeof m_report);
    // With storeOnly the set of shown keys stays as the user chose it, even where the new report
    // differs.
    if (storeOnly)
        return;
    // The shown keys are rebuilt from the report: a dynamic key is active when its status is
    // exactly 1. The buttons themselves do not move until ArrangeDynamicButtons runs.
    std::fill(std::begin(m_activeKeys), std::end(m_activeKeys), 0);
    for (int code = KRD_FIRST_DYNAMIC_CODE; code <= KRD_LAST_CODE; ++code)
        if (ReportEntry(code)[krd::kStatus] == 1)
            m_activeKeys[code - KRD_FIRST_DYNAMIC_CODE] = 1;
}

// Repairs the flags in the caller's buffer and always returns TRUE. Other code compares these
// flags with exactly 0 or 1, so any other value would match neither.
BOOL CKRDProgramBtnsDlg::IsInitMessageLegal(BYTE* report)
{
    WORD port = WordAt(report, krd::kPort);
    auto fix = [&](int code, std::size_t field, BYTE to, const char* what, const char* change) {
        BYTE* entry = report + krd::kReportEntries + krd::kKeyEntrySize * code;
        // Just values outside 0 and 1 are replaced. A fixed flag of 7 on a fixed key becomes 1,
        // but a 0 there is kept, although it disagrees with the key's place in the range.
        if (entry[field] == 0 || entry[field] == 1)
            return;
        log_error("IsInitMessageLegal: port %u, command %s, %s = %02x - changed to %s", port,
                  ButtonNameMap[code].c_str(), what, entry[field], change);
        entry[field] = to;
    };
    for (int code = KRD_FIRST_CODE; code <= KRD_LAST_FIXED_CODE; ++code) {
        fix(code, krd::kFixed, 1, "fixedButton", "FIXED");
        fix(code, krd::kProgrammable, 0, "programmable", "NOT PROGRAMMABLE");
    }
    for (int code = KRD_FIRST_DYNAMIC_CODE; code <= KRD_LAST_CODE; ++code) {
        fix(code, krd::kFixed, 0, "fixedButton", "DYNAMIC");
        fix(code, krd::kStatus, 0, "buttonStatus", "STATE_OFF");
        fix(code, krd::kProgrammable, 1, "programmable", "PROGRAMMABLE");
    }
    return TRUE;
}

// ---- Window ----

BOOL CKRDProgramBtnsDlg::OnInitDialog()
{
    // Must come first: the base class creates the data exchange that attaches the two lists, and
    // the columns below need attached lists.
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_KRD_RADIO_TYPE, m_radioTypeName);
    // Ports are counted from 0 in the messages and from 1 for the user, so port 0 is shown as 1.
    SetDlgItemText(IDC_KRD_PORT_NUMBER, std::to_string(m_port + 1));
    m_monitorList.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_monitorList.InsertColumn(0, "Command", LVCFMT_LEFT, 71);
    m_displayList.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_displayList.InsertColumn(0, "", LVCFMT_LEFT, 165);
    m_detecting = false;
    m_pressRecorded = 0;
    std::fill(std::begin(m_pressed), std::end(m_pressed), 0);
    // Needs a report already in m_report, since that decides which keys are fixed; the shown
    // dynamic keys come from the active set.
    ArrangeDynamicButtons();
    UpdateData(FALSE);
    // There is no key selected yet, so there is no command to try or apply.
    EnableTryAndApply(FALSE);
    return TRUE;
}

BOOL CKRDProgramBtnsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    int id = static_cast<int>(LOWORD(wParam));
    // Key clicks are caught here by looking the id up in kKeys, which saves a message map entry
    // per key. Everything else goes on to the base class and so to the map.
    if (HIWORD(wParam) == BN_CLICKED) {
        for (const KeyRow& key : kKeys) {
            if (key.controlId == id) {
                OnKey(key.code);
                return TRUE;
            }
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CKRDProgramBtnsDlg::EnableControl(int id, BOOL on)
{
    // A missing control is ignored, so callers may pass ids without checking them first.
    if (CWnd* control = GetDlgItem(id))
        control->EnableWindow(on);
}

void CKRDProgramBtnsDlg::ShowControl(int id, BOOL show)
{
    if (CWnd* control = GetDlgItem(id))
        control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// A pressed key shows its name in brackets.
void CKRDProgramBtnsDlg::PressKey(int code, bool pressed)
{
    if (code < KRD_FIRST_CODE || code > KRD_LAST_CODE)
        return;
    // The flag is stored even if the button is not found; the caption is rebuilt from the name
    // each time, so brackets never pile up.
    m_pressed[code] = pressed ? 1 : 0;
    if (CWnd* button = GetDlgItem(KeyControlId(code)))
        button->SetWindowText(pressed ? "[" + ButtonNameMap[code] + "]" : ButtonNameMap[code]);
}

// Lays the window out again from the report and the active set. Fixed keys keep their places;
// active dynamic keys fill the frames in order of code, and the selection is dropped.
void CKRDProgramBtnsDlg::ArrangeDynamicButtons()
{
    if (GetSafeHwnd() == NULL_HWND)
        return;
    // All frames are hidden first, because PositionKey shows a frame again only for a key placed
    // in it.
    for (int slot = 0; slot < KRD_FRAME_COUNT; ++slot)
        ShowControl(IDC_KRD_FIRST_FRAME + slot, FALSE);
    int slot = -1;
    for (int code = KRD_FIRST_CODE; code <= KRD_LAST_CODE; ++code) {
        int id = KeyControlId(code);
        if (IsFixedInReport(code)) {
            EnableControl(id, TRUE);
            PressKey(code, false);
            continue;
        }
        // A dynamic key is first hidden and its slot cleared, so one that is no longer active, or
        // finds no free frame, leaves nothing behind.
        EnableControl(id, FALSE);
        ShowControl(id, FALSE);
        m_keySlots[code] = -1;
        if (!IsKeyActive(code))
            continue;
        // slot is the last frame used, starting at -1. With twelve frames the twelfth key gets
        // slot 11, and a thirteenth stays hidden with slot -1.
        if (slot + 1 >= KRD_FRAME_COUNT) {
            log_message(2, "There were more than 12 buttons to show!!!");
            continue;
        }
        ++slot;
        EnableControl(id, TRUE);
        ShowControl(id, TRUE);
        PressKey(code, false);
        m_keySlots[code] = slot;
        PositionKey(code);
    }
    // The loop has just drawn the shown keys as not pressed, so the selection is reset directly
    // and SelectKey is not needed.
    m_selectedKey = -1;
    UpdateDetectButtonText();
}

// Requires a slot of 0 or more for the key.
void CKRDProgramBtnsDlg::PositionKey(int code)
{
    CWnd* frame = GetDlgItem(IDC_KRD_FIRST_FRAME + m_keySlots[code]);
    CWnd* button = GetDlgItem(KeyControlId(code));
    if (frame == nullptr || button == nullptr)
        return;
    RECT rect{};
    frame->GetWindowRect(&rect);
    // GetWindowRect gives screen coordinates, while MoveWindow on a child expects those of the
    // parent's client area.
    ScreenToClient(&rect);
    // The button is inset by 2 pixels on each side, hence 4 less in width and height, which leaves
    // the frame's border visible.
    button->MoveWindow(rect.left + 2, rect.top + 2, rect.right - rect.left - 4, rect.bottom - rect.top - 4);
    // A visible frame marks a key that is shown but whose reported status is 0; any other status
    // hides it.
    frame->ShowWindow(ReportEntry(code)[krd::kStatus] == 0 ? SW_SHOW : SW_HIDE);
}

void CKRDProgramBtnsDlg::UpdateDetectButtonText()
{
    CWnd* detect = GetDlgItem(IDC_KRD_DETECT);
    if (detect == nullptr)
        return;
    // The caption is built anew but keeps its "Stop" state, so choosing another key during
    // detection does not look like the end of it.
    std::string text = detect->GetWindowText().find("Stop") != std::string::npos ? "Stop Detecting\n" : "Detect\n";
    if (m_selectedKey != -1)
        text += ButtonNameMap[m_selectedKey] + " Command";
    detect->SetWindowText(text);
}

void CKRDProgramBtnsDlg::StampSequence(BYTE* message)
{
    // The number is the low 16 bits of the clock in seconds: 65537 gives 1. It is kept so that
    // InitDlg can match the answer.
    m_lastSequence = static_cast<WORD>(std::time(nullptr) & 0xFFFF);
    PutWord(message, krd::kSequence, m_lastSequence);
}

void CKRDProgramBtnsDlg::EnableTryAndApply(BOOL on)
{
    EnableControl(IDC_KRD_TRY, on);
    EnableControl(IDC_KRD_APPLY, on);
}

void CKRDProgramBtnsDlg::EnableKeys(BOOL on)
{
    EnableKeyButtons(on);
    EnableTryAndApply(on);
}

void CKRDProgramBtnsDlg::EnableKeyButtons(BOOL on)
{
    if (GetSafeHwnd() == NULL_HWND)
        return;
    // Dynamic keys that are not active are skipped, so they stay disabled as ArrangeDynamicButtons
    // left them.
    for (int code = KRD_FIRST_CODE; code <= KRD_LAST_CODE; ++code)
        if (IsFixedInReport(code) || IsKeyActive(code))
            EnableControl(KeyControlId(code), on);
    EnableControl(IDC_KRD_CHOOSE_KEYS, on);
    EnableControl(IDC_KRD_SET_DEFAULT, on);
}

// ---- Keys and requests ----

void CKRDProgramBtnsDlg::SelectKey(int code)
{
    // The old key is released before the new one is pressed, so at most one key is drawn as
    // selected. A code of -1 just clears the selection.
    if (m_selectedKey != -1)
        PressKey(m_selectedKey, false);
    m_selectedKey = code;
    if (code != -1)
        PressKey(code, true);
    UpdateDetectButtonText();
}

void CKRDProgramBtnsDlg::OnKey(int code)
{
    // A fixed key that the report does not call programmable can be selected to look at its
    // definition, but not to send a command.
    if (code <= KRD_LAST_FIXED_CODE && !IsProgrammableInReport(code) && code != m_selectedKey) {
        SelectKey(code);
        EnableTryAndApply(FALSE);
    } else {
        EnableTryAndApply(TRUE);
        // Clicking the selected key again deselects it. With 10 selected, a click on 10 sets -1;
        // the test below then fails and no definition is requested.
        SelectKey(code == m_selectedKey ? -1 : code);
    }
    if (code == m_selectedKey)
        RequestKeyDefinition();
}

void CKRDProgramBtnsDlg::RequestKeyDefinition()
{
    if (m_selectedKey == -1) {
        show_message_box(this, "Invalid Parameters", MB_ICONSTOP, "Please select key to program!");
        return;
    }
    BYTE message[krd::kCmdDefSize] = {};
    StampSequence(message);
    message[krd::kCode] = static_cast<BYTE>(m_selectedKey);
    PutWord(message, krd::kPort, static_cast<WORD>(m_port));
    // The fixed flag follows from the code's range here and is not read from the report.
    message[krd::kEntry + krd::kFixed] = m_selectedKey < KRD_FIRST_DYNAMIC_CODE ? 1 : 0;
    // 0 marks a query; SendCommand puts 1 in the same field.
    message[krd::kEntry + krd::kRequestFlag] = 0;
    EnableKeys(FALSE);
    if (CDeviceTCPClient* client = GetDeviceTCPClient())
        client->SendGetRadioCmdBtnDefMsg(m_unit, message);
}

// Shows the stored answer: checks that it belongs to the last request, selects its key and enables
// the buttons again.
void CKRDProgramBtnsDlg::InitDlg()
{
    WORD received = WordAt(m_definition, krd::kSequence);
    // Either stored message may be the answer, since a request can bring a single definition or a
    // full report. The answer is refused when neither carries the last sequence number.
    if (received != m_lastSequence && m_lastSequence != WordAt(m_report, krd::kSequence)) {
        log_error("CKRDProgramBtnsDlg::InitDlg - waiting for message with sequence num %u, got with sequence num %u",
                  m_lastSequence, received);
        show_message_box(this, "Gateway Unit", MB_ICONINFORMATION | MB_TASKMODAL,
                         "No response from Gateway Unit for this request");
        return;
    }
    int code = m_definition[krd::kCode];
    if (code < KRD_FIRST_CODE || code > KRD_LAST_CODE) {
        log_error("CKRDProgramBtnsDlg::InitDlg - got unknown command with id %d ", code);
        return;
    }
    // The selection is cleared first, so if the answered key is not shown, the old one does not
    // stay marked.
    SelectKey(-1);
    const BYTE* entry = m_definition + krd::kEntry;
    // A dynamic key reported with status 1 joins the active set before the test below, which then
    // lets it be selected.
    if (entry[krd::kFixed] == 0 && entry[krd::kStatus] == 1 && code >= KRD_FIRST_DYNAMIC_CODE)
        m_activeKeys[code - KRD_FIRST_DYNAMIC_CODE] = 1;
    if (IsFixedInReport(code) || IsKeyActive(code))
        SelectKey(code);
    EnableKeys(TRUE);
    // EnableKeys has just turned Try and Apply Command on, so this has to follow it to turn them
    // off again.
    if (!IsProgrammableInReport(code))
        EnableTryAndApply(FALSE);
    UpdateData(FALSE);
}

void CKRDProgramBtnsDlg::SendDetectRequest(BYTE start)
{
    BYTE message[krd::kDetectRequestSize] = {};
    // Offset 8 holds the port and offset 10 the switch: 1 starts detection, 0 stops it.
    PutWord(message, 8, static_cast<WORD>(m_port));
    message[10] = start;
    // Set before the message goes out, because HandleDetectZQ4471RadioCmdModeMsg drops reports
    // while it is false.
    m_detecting = start != 0;
    if (Udp_messanger* messenger = GetUdpMessanger())
        messenger->SendDetectRadioCmdModeMsg(m_unit, message);
}

void CKRDProgramBtnsDlg::OnDetect()
{
    CWnd* detect = GetDlgItem(IDC_KRD_DETECT);
    std::string text = detect->GetWindowText();
    // The caption decides the direction. "Detect\nMenu Command" becomes "Stop Detecting\nMenu
    // Command" and a start is sent; the next click reverses both.
    if (text.find("Stop") != std::string::npos) {
        ReplaceFirst(text, "Stop Detecting", "Detect");
        detect->SetWindowText(text);
        SendDetectRequest(0);
    } else {
        ReplaceFirst(text, "Detect", "Stop Detecting");
        detect->SetWindowText(text);
        SendDetectRequest(1);
    }
}

void CKRDProgramBtnsDlg::InsertTopRow(CListCtrl& list, const std::string& text)
{
    // Keeps at most eight rows with the newest on top: when eight are present, the bottom one goes
    // before the new one is added.
    if (list.GetItemCount() > 7)
        list.DeleteItem(list.GetItemCount() - 1);
    list.InsertItem(0, text.c_str());
}

// Only the unit asked, while detection runs, for this dialog's port.
int CKRDProgramBtnsDlg::HandleDetectZQ4471RadioCmdModeMsg(const BYTE* report, DWORD senderNet)
{
    if (!HasLists())
        return 0;
    if (senderNet != m_unit || !m_detecting || WordAt(report, krd::kPort) != static_cast<WORD>(m_port)) {
        log_error("CKRDProgramBtnsDlg: detect radio command report from %s for port %u not asked for, dropped",
                  UnitIpText(senderNet).c_str(), WordAt(report, krd::kPort));
        return 0;
    }
    CWnd* detect = GetDlgItem(IDC_KRD_DETECT);
    if (detect->GetWindowText() == "Detect")
        detect->SetWindowText("Stop detecting");
    std::memcpy(m_definition, report, sizeof m_definition);
    BYTE* entry = m_definition + krd::kEntry;
    // Byte 22 is the size of the press opcode, whose bytes start at 24. A size other than 0 makes
    // this a press, kept aside so that a release arriving in a later report can be joined to it.
    if (report[22] != 0) {
        InsertTopRow(m_monitorList, "Press");
        m_pressRecorded = 1;
        m_pressOpcodeSize = report[22];
        std::memcpy(m_pressOpcode, report + 24, sizeof m_pressOpcode);
        // Until a release follows, the command counts as a single one.
        entry[krd::kMode] = 0;
    } else {
        InsertTopRow(m_monitorList, "Release");
        // The release report has no press opcode, so the saved one is put back and the entry
        // becomes a double command with a set delta. Saved with size 4, a press gives kPressSize 4
        // and mode 1. Clearing the flag pairs each press with one release at most; a release
        // without a press leaves the entry as received.
        if (m_pressRecorded != 0) {
            entry[krd::kPressSize] = m_pressOpcodeSize;
            std::memcpy(entry + krd::kPressOpcode, m_pressOpcode, sizeof m_pressOpcode);
            entry[krd::kMode] = 1;
            PutWord(entry, krd::kDelta, krd::kDoubleDeltaMs);
            m_pressRecorded = 0;
        }
    }
    // A detected command may be tried or applied unless the selected key is fixed and not
    // programmable, the same rule as in OnKey.
    bool fixedLocked =
        m_selectedKey != -1 && m_selectedKey <= KRD_LAST_FIXED_CODE && !IsProgrammableInReport(m_selectedKey);
    EnableTryAndApply(fixedLocked ? FALSE : TRUE);
    UpdateData(FALSE);
    return 1;
}

// The text is read within its 64 characters; a report of another unit, or cut short, is dropped.
int CKRDProgramBtnsDlg::HandleUpdateDisplayRadio(const BYTE* report, std::size_t length, DWORD senderNet)
{
    if (!HasLists())
        return 0;
    if (senderNet != m_unit || length < krd::kDisplayText) {
        log_error("CKRDProgramBtnsDlg: radio display report from %s not asked for, dropped",
                  UnitIpText(senderNet).c_str());
        return 0;
    }
    // The length check above keeps this unsigned subtraction from wrapping. If 10 bytes follow the
    // header, at most 10 characters are read; if none follow, the row is empty.
    std::size_t room = std::min(krd::kDisplayChars, length - krd::kDisplayText);
    const char* text = reinterpret_cast<const char*>(report + krd::kDisplayText);
    InsertTopRow(m_displayList, std::string(text, strnlen(text, room)));
    m_displayList.SetColumnWidth(0, LVSCW_AUTOSIZE);
    return 1;
}

BOOL CKRDProgramBtnsDlg::BuildCommandMessage(BYTE* out)
{
    // Zeroed before the selection is checked, so the buffer has defined contents even when FALSE
    // is returned.
    std::memset(out, 0, krd::kCmdDefSize);
    UpdateData(TRUE);
    if (m_selectedKey == -1) {
        show_message_box(this, "Invalid Parameters", MB_ICONSTOP, "Please select key to program!");
        return FALSE;
    }
    StampSequence(out);
    out[krd::kCode] = static_cast<BYTE>(m_selectedKey);
    PutWord(out, krd::kPort, static_cast<WORD>(m_port));
    // The entry is whatever m_definition received last, be it the key's own definition or a
    // detected command. This is how a command picked up by detection ends up on the selected key.
    std::memcpy(out + krd::kEntry, m_definition + krd::kEntry, krd::kKeyEntrySize);
    return TRUE;
}

void CKRDProgramBtnsDlg::OnTry()
{
    std::string text = GetDlgItem(IDC_KRD_DETECT)->GetWindowText();
    // The caption is quoted in the message box, where its line break would split the sentence.
    std::replace(text.begin(), text.end(), '\n', ' ');
    if (text.find("Stop") == std::string::npos) {
        show_message_box(this, "Invalid mode for Try option", MB_ICONSTOP,
                         "Please press \"%s\" to enter detect mode for using Try option!", text.c_str());
        GotoDlgCtrl(GetDlgItem(IDC_KRD_DETECT));
        return;
    }
    // Old rows are cleared only once a command has been built, so a try without a selected key
    // keeps the list.
    if (SendCommand(&CDeviceTCPClient::SendTryRadioCmdMsg))
        m_monitorList.DeleteAllItems();
}

void CKRDProgramBtnsDlg::OnApplyCommand()
{
    // Tells SetCmdBtnDef to copy the status from the next answer into the report. Try does not set
    // it, since it assigns nothing to the key.
    if (SendCommand(&CDeviceTCPClient::SendSetRadioCmdBtnDefMsg))
        m_setPending = 1;
}

// The selected key's command, marked active and as a request, sent with the given sender; the keys wait for the
// reply.
bool CKRDProgramBtnsDlg::SendCommand(int (CDeviceTCPClient::*send)(DWORD, BYTE*))
{
    // Left uninitialised because BuildCommandMessage clears it before anything else.
    BYTE message[krd::kCmdDefSize];
    if (!BuildCommandMessage(message))
        return false;
    message[krd::kEntry + krd::kStatus] = 1;
    message[krd::kEntry + krd::kRequestFlag] = 1;
    EnableKeys(FALSE);
    if (CDeviceTCPClient* client = GetDeviceTCPClient())
        (client->*send)(m_unit, message);
    return true;
}

void CKRDProgramBtnsDlg::OnSetDefaultValues()
{
    if (show_message_box(this, "Set Default Values", MB_YESNO | MB_ICONQUESTION,
                         "Are you sure you want to set\ndefault values for this Radio?") != IDYES)
        return;
    BYTE request[krd::kRequestSize] = {};
    PutWord(request, krd::kPort, static_cast<WORD>(m_port));
    // Stays set until SetProgButtonsReport is called, with or without a report.
    m_waitingForReport = 1;
    // Deselecting comes first, as the definition on show is about to be replaced by the defaults.
    SelectKey(-1);
    EnableKeys(FALSE);
    StampSequence(request);
    if (CDeviceTCPClient* client = GetDeviceTCPClient())
        client->SendProgButtonsRequest(m_unit, request, SET_ALL_BUTTONS_DEFAULT_VALUES);
}

void CKRDProgramBtnsDlg::OnChooseDynamicKeys()
{
    m_keyChooser.SetData(nullptr, this);
    m_keyChooser.SetKeysMode();
    // The buttons are laid out again only when the choice is confirmed; a cancelled choice keeps
    // the present layout.
    if (m_keyChooser.DoModal() == IDOK)
        ArrangeDynamicButtons();
}

void CKRDProgramBtnsDlg::FillKeyLists(CListBox& available, CListBox& chosen)
{
    for (int code = KRD_FIRST_DYNAMIC_CODE; code <= KRD_LAST_CODE; ++code) {
        CListBox& list = IsKeyActive(code) ? chosen : available;
        int index = list.AddString(ButtonNameMap[code].c_str());
        // The code travels with the row, so AnyActiveKeyLeftOut can identify a key wherever it
        // stands in either list.
        list.SetItemData(index, static_cast<DWORD_PTR>(code));
    }
}

// Records the chosen rows in m_chosenKeys and tells whether a key with reported status 1 is
// missing from them. It has to run before SetDynamicKeysInactive, which works from that record.
BOOL CKRDProgramBtnsDlg::AnyActiveKeyLeftOut(CListBox& chosen)
{
    std::fill(std::begin(m_chosenKeys), std::end(m_chosenKeys), 0);
    for (int i = 0; i < chosen.GetCount(); ++i) {
        int code = static_cast<int>(chosen.GetItemData(i));
        if (code >= KRD_FIRST_DYNAMIC_CODE && code <= KRD_LAST_CODE)
            m_chosenKeys[code - KRD_FIRST_DYNAMIC_CODE] = 1;
    }
    // The test uses the reported status, not the active set, so a key that was shown but reported
    // as 0 can be left out without a TRUE.
    for (int code = KRD_FIRST_DYNAMIC_CODE; code <= KRD_LAST_CODE; ++code)
        if (ReportEntry(code)[krd::kStatus] == 1 && m_chosenKeys[code - KRD_FIRST_DYNAMIC_CODE] == 0)
            return TRUE;
    return FALSE;
}

void CKRDProgramBtnsDlg::SetDynamicKeysInactive(BOOL send)
{
    if (send) {
        BYTE copy[krd::kReportSize];
        // The changes are made in a copy, so m_report keeps the last reported state.
        std::memcpy(copy, m_report, sizeof copy);
        for (int code = KRD_FIRST_DYNAMIC_CODE; code <= KRD_LAST_CODE; ++code) {
            int index = code - KRD_FIRST_DYNAMIC_CODE;
            // Marks the keys that were shown but are no longer chosen. With Menu and Site active
            // and just Site chosen, only Menu's entry gets status 0 and the request flag.
            if (m_activeKeys[index] != 0 && m_chosenKeys[index] == 0) {
                BYTE* entry = copy + krd::kReportEntries + krd::kKeyEntrySize * code;
                entry[krd::kStatus] = 0;
                entry[krd::kRequestFlag] = 1;
            }
        }
        StampSequence(copy);
        if (CDeviceTCPClient* client = GetDeviceTCPClient())
            client->SendSetDynamicButtonsInactiveMsg(m_unit, copy);
    }
    // The choice becomes the active set whether or not a message was sent; the comparison above
    // needed the old set, so this comes last.
    std::memcpy(m_activeKeys, m_chosenKeys, sizeof m_activeKeys);
}

void CKRDProgramBtnsDlg::OnCancel()
{
    // Sent even when no detection is running, so the unit is told to stop whichever way the dialog
    // was used.
    SendDetectRequest(0);
    // Setting the events releases threads waiting for an answer that this dialog no longer needs.
    // The pending unit is cleared before the report event is set, so a thread woken by that event
    // finds 0.
    SetEvent(GetUnitReplyEvent());
    SetProgButtonsPendingGU(0);
    SetEvent(g_hProgButtonsReportEvent);
    CDialog::OnCancel();
}

void CKRDProgramBtnsDlg::LogButtonsList()
{
    log_message(2, "Programmable Buttons List for GU %s, Port %d", UnitIpText(m_unit).c_str(), m_port + 1);
    for (int code = KRD_FIRST_CODE; code <= KRD_LAST_CODE; ++code) {
        const BYTE* entry = ReportEntry(code);
        // Fixed keys are described by whether they can be programmed, dynamic ones by whether they
        // are active; the details follow only if so.
        std::string line = "CMD = " + ButtonNameMap[code];
        if (code <= KRD_LAST_FIXED_CODE)
            line += "; Programmable = " + (entry[krd::kProgrammable] != 0 ? DefinitionText(entry) : "NO.");
        else
            line += "; Active = " + (entry[krd::kStatus] != 0 ? DefinitionText(entry) : "NO.");
        log_message(2, "%s", line.c_str());
    }
}

// Delete: every row when all are selected, else the first selected one.
void CKRDProgramBtnsDlg::OnMonitorListKeyDown(NMHDR* header, LRESULT* result)
{
    *result = 0;
    if (reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey != VK_DELETE)
        return;
    if (m_monitorList.GetSelectedCount() == m_monitorList.GetItemCount())
        m_monitorList.DeleteAllItems();
    else if (int row = m_monitorList.GetNextItem(-1, LVNI_SELECTED); row >= 0)
        m_monitorList.DeleteItem(row);
}

// Delete: each selected row among the first eight.
void CKRDProgramBtnsDlg::OnDisplayListKeyDown(NMHDR* header, LRESULT* result)
{
    *result = 0;
    if (reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey != VK_DELETE)
        return;
    // Goes from the bottom up, because deleting a row moves the ones below it. With rows 2 and 5
    // selected, deleting 5 first leaves 2 in place. InsertTopRow keeps the list to eight rows, so
    // this covers it.
    for (int row = std::min(m_displayList.GetItemCount(), 8) - 1; row >= 0; --row)
        if (m_displayList.GetItemState(row, LVIS_SELECTED) != 0)
            m_displayList.DeleteItem(row);
}

// Ctrl: the stored report into the log; Shift: both lists emptied.
void CKRDProgramBtnsDlg::OnLButtonDblClk(UINT flags, CPoint point)
{
    // Ctrl is tested first, so with both keys held the report is logged and the lists are kept.
    if (flags & MK_CONTROL) {
        LogButtonsList();
    } else if (flags & MK_SHIFT) {
        m_monitorList.DeleteAllItems();
        m_displayList.DeleteAllItems();
    }
    CDialog::OnLButtonDblClk(flags, point);
}
