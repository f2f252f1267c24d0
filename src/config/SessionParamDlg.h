// CSessionParamDlg: the "Talkpath" page of the system-parameters sheet. For each kind of talk path (Dispatcher to
// Dispatcher, Radio, Conference, PSTN) it chooses the voice encoding and the frame duration that all gateway units
// use, and for G.711 one choice of u-law or A-law for all G.711 talk paths. The page edits working copies of the
// four pairs (encoding code, frame duration in ms) and writes them into the record only from OnOK or
// SaveControlsToData, so a cancelled sheet leaves the record untouched.
#pragma once

#include "config/SystemParamsPropPage.h"
#include "platform/ComboBox.h"
#include "platform/MessageMap.h"
#include "platform/WinTypes.h"

#include <string>
#include <vector>

constexpr UINT IDD_SESSION_PARAMS = 258;
constexpr int IDC_SP_ADVANCED = 5020;
constexpr int IDC_SP_ULAW = 5021;
constexpr int IDC_SP_ALAW = 5022;
constexpr int IDC_SP_G711_GROUP = 5027;
constexpr int IDC_SP_D2D_ENCODING = 2095;
constexpr int IDC_SP_D2D_FRAME = 2098;
constexpr int IDC_SP_RADIO_ENCODING = 2101;
constexpr int IDC_SP_RADIO_FRAME = 2104;
constexpr int IDC_SP_CONF_ENCODING = 2103;
constexpr int IDC_SP_CONF_FRAME = 2106;
constexpr int IDC_SP_PSTN_ENCODING = 2102;
constexpr int IDC_SP_PSTN_FRAME = 2105;

// The talk paths in the page's order.
enum TalkPath { TALK_PATH_D2D = 0, TALK_PATH_RADIO, TALK_PATH_CONFERENCE, TALK_PATH_PSTN, TALK_PATH_COUNT };

class CSessionParamDlg : public CSystemParamsPropPage {
public:
    // Each pair is two bytes of the record: encoding code, frame duration. A null pair disables its combo boxes.
    explicit CSessionParamDlg(BYTE* d2dPair = nullptr, BYTE* radioPair = nullptr, BYTE* conferencePair = nullptr,
                              BYTE* pstnPair = nullptr);

    // Takes the record's pairs again (each non-null one) and reloads the controls when the page window exists.
    void UpdateFromRecord(const BYTE* d2dPair, const BYTE* radioPair, const BYTE* conferencePair, const BYTE* pstnPair);
    // Reads each talk path's controls into its working pair (only while the page window exists).
    void CollectControls();
    // The page shows the pairs without letting them change.
    void SetViewOnly(BOOL viewOnly) { m_viewOnly = viewOnly; }

    BOOL Validate() override;
    BOOL CollectProtectedChanges(std::vector<std::string>& changes) override;
    BOOL RestoreProtectedFields() override;
    void SaveControlsToData() override;
    void LoadDataToControls() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    void OnAdvanced();
    void OnEncodingChanged();

    DECLARE_MESSAGE_MAP()

private:
    void ShowG711Options(BOOL on);
    void UpdateG711Options();
    void DisableAll();
    void WritePairsToRecord();
    BOOL AllEncodingsSelectG729() const;
    void ShowControl(int id, BOOL on);
    CComboBox& EncodingCombo(int path);
    CComboBox& FrameCombo(int path);
    const CComboBox& EncodingCombo(int path) const;

    // Combo boxes in the order Conference frame, Conference encoding, PSTN encoding, PSTN frame, Radio frame,
    // Dispatcher-to-Dispatcher frame, Dispatcher-to-Dispatcher encoding, Radio encoding.
    CComboBox m_confFrame;
    CComboBox m_confEncoding;
    CComboBox m_pstnEncoding;
    CComboBox m_pstnFrame;
    CComboBox m_radioFrame;
    CComboBox m_d2dFrame;
    CComboBox m_d2dEncoding;
    CComboBox m_radioEncoding;
    BYTE* m_pairs[TALK_PATH_COUNT] = {};
    BYTE m_working[TALK_PATH_COUNT][2] = {};
    BOOL m_expanded = FALSE;
    BOOL m_viewOnly = FALSE;
};
