// CAudioKeyDlg ("System Parameters and Audio Key Load"): activates on the checked units either the audio key (with
// its key id and an activation time) or the shared system parameters, sent directly to each unit; the current key
// and parameters are kept in the database and their profile files. CMiniKeySystemLoadDlg asks which of the two.
#pragma once

#include "comm/CommMessages.h"
#include "config/SystemParams.h"
#include "database/AudioKeyBlock.h"
#include "database/SystemParamsRecord.h"
#include "platform/Button.h"
#include "platform/Edit.h"
#include "sysload/SystemLoadDlg.h"

#include <string>
#include <vector>

constexpr UINT IDD_MINI_KEY_SYSTEM_LOAD = 360;
constexpr int IDC_MINI_SET_SYSTEM_PARAMS = 5120;
constexpr int IDC_MINI_SET_AUDIO_KEY = 5121;

constexpr int IDC_AK_SET_SYSTEM_PARAMS = 2263;
constexpr int IDC_AK_PARAMS_TITLE = 2190;
constexpr int IDC_AK_PARAMS_VERSION = 2201;
constexpr int IDC_AK_PARAMS_DATE = 2206;
constexpr int IDC_AK_KEY_TITLE = 2183;
constexpr int IDC_AK_KEY = 2184;
constexpr int IDC_AK_KEY_ID_TITLE = 2196;
constexpr int IDC_AK_KEY_ID = 2197;
constexpr int IDC_AK_SHOW_KEY = 2264;

constexpr int AUDIO_KEY_MSG_SIZE = 4569;
constexpr int AUDIO_KEY_ENTRIES_OFFSET = 69;
constexpr int AUDIO_KEY_LENGTH = 32;
constexpr int SYSTEM_PARAMS_LOAD_ENTRIES_OFFSET = 2268;
constexpr BYTE LOAD_GU_ENCRYPTION_KEY = 16;
constexpr BYTE LOAD_GU_ENCRYPTION_KEY_OMC_ACK = 17;
constexpr BYTE ACTIVATE_GU_SYSTEM_PARAMS = 4;

class CMiniKeySystemLoadDlg : public CDialog {
public:
    explicit CMiniKeySystemLoadDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnSetAudioKey() { m_bAudioKey = 1; }
    void OnSetSystemParams() { m_bAudioKey = 0; }

    BYTE m_bAudioKey = 1;

protected:
    DECLARE_MESSAGE_MAP()
};

class CAudioKeyDlg : public CSystemLoadDlg {
public:
    CAudioKeyDlg();
    ~CAudioKeyDlg() override;

    BOOL OnInitDialog() override;
    BOOL OnActivate() override;
    void SetState(int state, const char* text) override;
    BOOL SaveReport() override;

    void LoadCurrentValues();
    BOOL OnSetSystemParams();
    static BOOL IsSameSystemParams(const sSystemParamsRecord& before, const sSystemParamsRecord& after);
    void MakeNewSystemParamsVersion();
    BOOL SendActivation(std::vector<BYTE>& message, BOOL audioKey);
    BOOL SendSystemParamsDirect();
    void HandleAudioKeyOmcAck(const BYTE* message, int length);
    void HandleAudioKeyAckMsg(const BYTE* message, int length);
    LRESULT OnEncryptionKeyMsg(const OmcDialogReply& reply);
    LRESULT OnSystemParamsLoadMsg(const OmcDialogReply& reply);
    void OnButtonSetSystemParams() { OnSetSystemParams(); }
    void OnEncryptedClicked();
    void OnShowKey();

    // Runs the chooser; tests replace it. TRUE with the choice when the operator pressed OK.
    std::function<BOOL(BYTE& audioKey)> m_chooseLoad;
    // Asks the activation time; tests replace it. FALSE when the operator cancelled.
    std::function<BOOL(std::time_t& when)> m_askTime;

    std::vector<BYTE> m_portionMsg;
    std::vector<BYTE> m_fullMsg;
    sSystemParamsRecord m_sysParams{};
    sAudioKeyBlock m_audioKey{};
    std::string m_strReportTitle;

protected:
    DECLARE_MESSAGE_MAP()

private:
    void CreateKeyControls();
    void ShowSystemParamsVersion();
    void StoreSystemParams();
    // Converts, shows the sheet and converts back; keeps a new version or the changed record. FALSE unless OK.
    BOOL EditSystemParams(BOOL checkFirst);
    int CountToSend(int count);

    CSystemParams m_holder;
    CButton m_setSystemParams;
    CButton m_showKey;
    CWnd m_paramsTitle;
    CEdit m_paramsVersion;
    CEdit m_paramsDate;
    CWnd m_keyTitle;
    CEdit m_keyEdit;
    CWnd m_keyIdTitle;
    CEdit m_keyIdEdit;
};

// TRUE when the field holds text of letters and digits only; otherwise a box says what is wrong and the control
// gets the focus.
BOOL ValidateAlnumField(CDialog* dialog, int controlId, const char* name);

BOOL OpenAudioKeyDlg(CRoutingTblIterator* db, BOOL scriptMode, const sSystemLoadScriptCmd* scriptCommand,
                     ResourceDBIter resource, BOOL preselect);
CAudioKeyDlg* GetAudioKeyDlgInstance();
void CloseAudioKeyDlg();
