// CKRDProgramBtnsDlg: the "Programmable Buttons" dialog of one radio port whose radio has programmable keys. It
// shows the radio's four fixed keys and up to twelve of its 26 dynamic keys; the operator selects a key, lets the
// unit detect the radio's bus opcodes while the key is pressed and released on the radio, tries the detected
// command, stores it as the key's definition, chooses which dynamic keys are active, or resets all keys to their
// defaults. Everything is done online with the unit: group 4 messages over its TCP link and, for detection, UDP.
// GUI thread only.
#pragma once

#include "config/GroupSelectDlg.h"
#include "platform/Dialog.h"
#include "platform/ListCtrl.h"

#include <map>

class CDeviceTCPClient;
#include <string>

constexpr UINT IDD_KRD_PROGRAM_BTNS = 832;
constexpr int IDC_KRD_DETECT = 2222;
constexpr int IDC_KRD_MONITOR_LIST = 2218;
constexpr int IDC_KRD_DISPLAY_LIST = 2219;
constexpr int IDC_KRD_RADIO_TYPE = 2204;
constexpr int IDC_KRD_PORT_NUMBER = 5078;
constexpr int IDC_KRD_APPLY = 5054;
constexpr int IDC_KRD_TRY = 5055;
constexpr int IDC_KRD_SET_DEFAULT = 5060;
constexpr int IDC_KRD_CHOOSE_KEYS = 5181;
constexpr int IDC_KRD_FIRST_FRAME = 5182;  // twelve frames 5182..5193, slots 0..11
constexpr int KRD_FRAME_COUNT = 12;

// Command codes: 1..4 the fixed keys, 5..30 the dynamic keys (dynamic key index = code - 5).
constexpr int KRD_FIRST_CODE = 1;
constexpr int KRD_LAST_FIXED_CODE = 4;
constexpr int KRD_FIRST_DYNAMIC_CODE = 5;
constexpr int KRD_LAST_CODE = 30;
constexpr int KRD_KEY_SLOTS = 31;

// Wire formats of the buttons exchange (network order).
namespace krd {
constexpr std::size_t kCmdDefSize = 33;   // a key's definition: request, reply, detection report
constexpr std::size_t kReportSize = 737;  // the radio's buttons report
constexpr std::size_t kRequestSize = 15;  // buttons report request, set-defaults request
constexpr std::size_t kDetectRequestSize = 11;
constexpr std::size_t kKeyEntrySize = 18;
constexpr std::size_t kSequence = 6;          // 16-bit sequence number of the header
constexpr std::size_t kPort = 12;             // 16-bit port number, 0-based
constexpr std::size_t kCode = 14;             // command code (definition)
constexpr std::size_t kEntry = 15;            // the key entry (definition)
constexpr std::size_t kReportRadioType = 14;  // report: radio type
constexpr std::size_t kReportResult = 16;     // report: negative = error code
constexpr std::size_t kReportEntries = 17;    // report: entry of code i at 17 + 18 * i
constexpr std::size_t kDisplayText = 13;      // display report: the radio's text
constexpr std::size_t kDisplayChars = 64;
// Offsets inside a key entry.
constexpr std::size_t kStatus = 0;
constexpr std::size_t kFixed = 1;
constexpr std::size_t kProgrammable = 2;
constexpr std::size_t kRequestFlag = 3;
constexpr std::size_t kMode = 4;
constexpr std::size_t kDelta = 5;
constexpr std::size_t kPressSize = 7;
constexpr std::size_t kReleaseSize = 8;
constexpr std::size_t kPressOpcode = 9;
constexpr std::size_t kReleaseOpcode = 13;
constexpr WORD kDoubleDeltaMs = 500;
}  // namespace krd

// The key names by command code (codes 1..30) and the control of each key.
extern std::map<int, std::string> ButtonNameMap;
void InitButtonMap();
int KeyControlId(int code);

class CKRDProgramBtnsDlg : public CDialog, public IKeyChooserOwner {
public:
    explicit CKRDProgramBtnsDlg(CWnd* parent = nullptr);
    ~CKRDProgramBtnsDlg() override;

    // ---- Called by the owners ----
    void SetCmdBtnDef(const BYTE* message, int unit, int port, const char* radioTypeName);
    void InitDlg();
    void SetProgButtonsReport(const BYTE* report, int unit, int port, const char* radioTypeName, bool storeOnly);
    void ArrangeDynamicButtons();
    int HandleDetectZQ4471RadioCmdModeMsg(const BYTE* report, DWORD senderNet);
    int HandleUpdateDisplayRadio(const BYTE* report, std::size_t length, DWORD senderNet);
    void EnableAllButtons() { EnableKeyButtons(TRUE); }
    BOOL IsInitMessageLegal(BYTE* report);
    int IsWaitingForReport() const { return m_waitingForReport; }

    // ---- Called by the key chooser ----
    void FillKeyLists(CListBox& available, CListBox& chosen) override;
    BOOL AnyActiveKeyLeftOut(CListBox& chosen) override;
    void SetDynamicKeysInactive(BOOL send) override;

    // ---- State for the owners and tests ----
    int GetSelectedKey() const { return m_selectedKey; }
    int GetKeySlot(int code) const { return m_keySlots[code]; }
    bool IsKeyActive(int code) const { return code >= KRD_FIRST_DYNAMIC_CODE && m_activeKeys[code - 5] != 0; }
    WORD GetLastSequence() const { return m_lastSequence; }
    const char* GetRadioTypeName() const { return m_radioTypeName; }
    void LogButtonsList();

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void OnKey(int code);
    void OnDetect();
    void OnTry();
    void OnApplyCommand();
    void OnSetDefaultValues();
    void OnChooseDynamicKeys();
    void OnMonitorListKeyDown(NMHDR* header, LRESULT* result);
    void OnDisplayListKeyDown(NMHDR* header, LRESULT* result);
    void OnLButtonDblClk(UINT flags, CPoint point);

    DECLARE_MESSAGE_MAP()

private:
    BYTE* ReportEntry(int code) { return m_report + krd::kReportEntries + krd::kKeyEntrySize * code; }
    const BYTE* ReportEntry(int code) const { return m_report + krd::kReportEntries + krd::kKeyEntrySize * code; }
    void StoreTarget(int unit, int port, const char* radioTypeName);
    bool IsFixedInReport(int code) const;
    bool IsProgrammableInReport(int code) const;
    void StampSequence(BYTE* message);
    void PositionKey(int code);
    void PressKey(int code, bool pressed);
    void SelectKey(int code);
    void UpdateDetectButtonText();
    void RequestKeyDefinition();
    BOOL BuildCommandMessage(BYTE* out);
    bool SendCommand(int (CDeviceTCPClient::*send)(DWORD, BYTE*));
    void SendDetectRequest(BYTE start);
    void EnableKeys(BOOL on);
    void EnableKeyButtons(BOOL on);
    void EnableTryAndApply(BOOL on);
    void EnableControl(int id, BOOL on);
    void ShowControl(int id, BOOL show);
    void InsertTopRow(CListCtrl& list, const std::string& text);
    bool HasLists() const;

    CListCtrl m_monitorList;
    CListCtrl m_displayList;
    DWORD m_unit = 0;
    int m_port = 0;
    char m_radioTypeName[20] = {};
    WORD m_lastSequence = 0;
    BYTE m_activeKeys[KRD_KEY_SLOTS] = {};
    BYTE m_chosenKeys[KRD_KEY_SLOTS] = {};
    int m_keySlots[KRD_KEY_SLOTS] = {};
    BYTE m_pressed[KRD_KEY_SLOTS] = {};
    int m_selectedKey = -1;
    int m_setPending = 0;
    int m_waitingForReport = 0;
    int m_pressRecorded = 0;
    BYTE m_pressOpcodeSize = 0;
    BYTE m_pressOpcode[4] = {};
    BYTE m_definition[krd::kCmdDefSize] = {};
    BYTE m_report[krd::kReportSize] = {};
    bool m_detecting = false;
    CGroupSelectDlg m_keyChooser;
};
