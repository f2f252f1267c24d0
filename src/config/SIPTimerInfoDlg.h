// CSIPTimerInfoDlg: the "SIP Timer Info" page of the system-parameters sheet. It edits the nine SIP transaction
// timers (ms) that every gateway unit uses, on its own copy of the record's timer block, and can put back their
// defaults. The record's block is written only on OK or SaveControlsToData.
#pragma once

#include "config/SystemParamsPropPage.h"
#include "database/SystemParamsRecord.h"

constexpr UINT IDD_SIP_TIMER_INFO = 256;
constexpr int IDC_SIP_FIRST_RETRANSMISSION = 2090;
constexpr int IDC_SIP_MAX_RETRANSMISSION = 2092;
constexpr int IDC_SIP_RESPONSE_TIMEOUT = 2094;
constexpr int IDC_SIP_RESPONSE_AFTER_PROVISIONAL = 2097;
constexpr int IDC_SIP_RESPONSE_AFTER_RINGING = 2112;
constexpr int IDC_SIP_LIVE_COMPLETED_INVITE = 2119;
constexpr int IDC_SIP_LIVE_COMPLETED_OTHER = 2122;
constexpr int IDC_SIP_MAX_LIVE = 2124;
constexpr int IDC_SIP_LIVE_AFTER_CONFIRMED = 2127;
constexpr int IDC_SIP_DEFAULTS = 1069;

// One timer of the block: its control, its label and its default.
struct SipTimerField {
    int controlId;
    const char* label;
    DWORD defaultMs;
};
// The block's timers in record order.
extern const SipTimerField kSipTimerFields[SIP_TIMERS_NUM];

class CSIPTimerInfoDlg : public CSystemParamsPropPage {
public:
    // timerBlock: the record's nine timers (record + 6, 36 bytes, host order while the sheet is open; not aligned
    // for 32-bit access, so it is only copied); null when the sheet has no record.
    explicit CSIPTimerInfoDlg(BYTE* timerBlock = nullptr);

    // Takes the block's timers again; reloads the controls when the page window exists.
    void UpdateFromRecord(const BYTE* timerBlock);
    // Read-only page: every edit and "Default..." disabled. Set by the sheet before the page window exists.
    void SetViewOnly(BOOL viewOnly) { m_bViewOnly = viewOnly; }

    BOOL OnInitDialog() override;
    BOOL Validate() override;
    BOOL CollectProtectedChanges(std::vector<std::string>& changes) override;
    BOOL RestoreProtectedFields() override;
    void SaveControlsToData() override;
    void LoadDataToControls() override;

    const DWORD* GetCopy() const { return m_copy; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnDefaults();

    DECLARE_MESSAGE_MAP()

private:
    DWORD m_values[SIP_TIMERS_NUM] = {};  // exchanged with the edits, in record order
    BYTE* m_timerBlock = nullptr;
    DWORD m_copy[SIP_TIMERS_NUM] = {};
    BOOL m_bViewOnly = FALSE;
};
