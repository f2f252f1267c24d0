// CConfigDevice: the property sheet in which the operator edits one gateway unit's configuration ("New Gateway
// Unit Configuration" / "Modify Gateway Unit Configuration"). Five pages over the manager's buffers (general,
// workstation, radio resources, system-parameters view, IP configuration), the unit-type radios WS-GU and R-GU and
// the buttons Save to file, Read from file and Clone. It validates the pages in a fixed order and on Apply sends
// the configuration to the unit. The sheet never owns the record: the manager holds it and the other blocks.
//
// Byte order: while the sheet is open the converted fields of the record are in host order; they go back to
// network order before Apply sends, before Save writes and (by the manager) when the sheet ends without Apply.
#pragma once

#include "config/CloneGU.h"
#include "config/GUIpProperties.h"
#include "config/GeneralBoardProperties.h"
#include "config/RGUResourceProperties.h"
#include "config/SystemParametersPropDlg.h"
#include "config/SystemTreeDlg.h"
#include "config/WSResourceProperties.h"
#include "platform/Button.h"
#include "platform/PropertySheet.h"

#include <memory>
#include <string>

class CManageCardConfig;
class CSystemParams;
struct sGuRadioBtnsDescr;

constexpr int IDC_CFG_WS_GU = 1157;
constexpr int IDC_CFG_R_GU = 1158;
constexpr int IDC_CFG_UNIT_TYPE_GROUP = 1159;
constexpr int IDC_CFG_SAVE_TO_FILE = 1160;
constexpr int IDC_CFG_CLONE = 1161;
constexpr int IDC_CFG_READ_FROM_FILE = 1162;
// The result of a sheet that ended with Apply.
constexpr int CONFIG_SHEET_APPLIED = ID_APPLY_NOW;
constexpr int CONFIG_SHEET_PAGES = 5;
// On units before 4.2, the most WAN jitter + LAN jitter + a port's warm-up buffer may add up to (ms).
constexpr int kJitterSumMax = 600;

class CConfigDevice : public CPropertySheet {
public:
    CConfigDevice();
    ~CConfigDevice() override;

    // ---- Called by the manager ----
    void SetConfigData(DBConfigUpdate* record, RadioDBConfigData* trcBlock, int mode, WORD psapIdNet, WORD countyIdNet,
                       WORD regionIdNet, BYTE* omcDeviceRecord, int* messageMode, CSystemParams* holder,
                       CManageCardConfig* manager);
    void SetConfigDataSilent(DBConfigUpdate* record, RadioDBConfigData* trcBlock, BYTE* omcDeviceRecord,
                             int* messageMode, CSystemParams* holder, CManageCardConfig* manager);
    int ValidatePages();
    void CollectPages();
    void CountSelectedResources();
    void ConvertHost2Network();
    void ConvertNetwork2Host();
    void RefreshPages();
    void SetResourceIdsInTRC();
    void CloseChildren();
    void UpdateSystemParamsFromMessage(const sSystemParamsRecord& current);
    void UpdateSysParamsViewPage();
    void MarkUnsuccessfulConfigLoaded() { m_unsuccessfulConfigLoaded = 1; }
    int SendAddModifyDeviceConfMsgToOmc(int kind, BYTE* omcDeviceRecord);

    // ---- Relays of unit messages to the radio page ----
    void HandleRadioCmdBtnDef(const BYTE* reply);
    void HandleProgButtonsReport(BYTE* report);
    void HandleDynamicButtonsInactive(const BYTE* report);
    void EnableProgButtonsKeys();
    void HandleDetectZQ4471RadioCmdModeMsg(const BYTE* message, DWORD senderNet);
    void HandleUpdateDisplayRadio(const BYTE* message, std::size_t length, DWORD senderNet);

    // ---- Asked by the pages ----
    CGeneralBoardProperties* GetGeneralPage() { return &m_generalPage; }
    CWSResourceProperties* GetWSPage() { return &m_wsPage; }
    CRGUResourceProperties* GetRadioPage() { return &m_radioPage; }
    CGUIpProperties* GetIpPage() { return &m_ipPage; }
    sResourceDbTrcTones* GetTRCRecord(int port);
    sTrcToneWords* GetTRCToneWords(int port);
    bool IsVersion41() const;
    bool KeepUnitId() const { return m_keepUnitId != 0; }
    bool KeepUnitAddresses() const { return m_keepUnitAddresses != 0; }
    bool KeepResourceNames() const { return m_keepResourceNames != 0; }
    void ClearKeepFlags();
    DWORD GetSavedSubnetMask() const { return m_savedSubnetMask; }
    DWORD GetSavedDefaultGateway() const { return m_savedDefaultGateway; }
    void SetSelectedPsapId(WORD psapIdNet) { m_selectedPsapId = psapIdNet; }
    WORD GetSelectedPsapId() const { return m_selectedPsapId; }
    void SetMessageMode(int mode);
    const char* GetTitle() const { return m_title; }

    BOOL OnInitDialog() override;

protected:
    void OnApplyButton();
    void OnCancelButton();
    void OnWSGU();
    void OnRGU();
    void OnSaveToFile();
    void OnReadFromFile();
    void OnClone();

    DECLARE_MESSAGE_MAP()

private:
    void HandPagesTheRecord(DWORD unitIpNet);
    void CreateSheetControls();
    void SetUnitTypeRadios();
    BOOL CheckUnitType();
    BOOL CheckUnitIp();
    int CheckJitterSums();
    int CheckResourceNames();
    void UpdateSystemParametersFromFile();
    void StartUnitUpdate();
    void TakeFileBlocks(std::size_t byteCount, const RadioDBConfigData& trc, const sGuRadioBtnsDescr& buttons);
    bool HasTRCBlock() const;
    sGuRadioBtnsDescr* ButtonsBlock();
    void ShowBox(const std::string& text, UINT type);

    WORD m_selectedPsapId = 0xFFFF;
    int m_keepUnitId = 0;
    int m_keepUnitAddresses = 0;
    int m_keepResourceNames = 0;
    DWORD m_savedSubnetMask = 0;
    DWORD m_savedDefaultGateway = 0;
    DWORD m_modifiedUnitIp = 0;  // host order, as the record holds it when received
    int m_selectedResources = 0;
    int m_mode = 0;
    char m_title[256] = {};
    CButton m_wsguRadio;
    CButton m_saveButton;
    CButton m_readButton;
    CButton m_cloneButton;
    CButton m_rguRadio;
    DBConfigUpdate* m_record = nullptr;
    CButton m_unitTypeGroup;
    BYTE* m_omcDeviceRecord = nullptr;
    int* m_messageMode = nullptr;
    CGeneralBoardProperties m_generalPage;
    CWSResourceProperties m_wsPage;
    CRGUResourceProperties m_radioPage;
    CSystemParametersPropDlg m_systemParamsPage;
    CGUIpProperties m_ipPage;
    CSystemParamsPropPage* m_pages[CONFIG_SHEET_PAGES + 1] = {};
    CCloneGU m_cloneDlg;
    CSystemTreeDlg m_unitPicker;
    RadioDBConfigData* m_trcBlock = nullptr;
    CManageCardConfig* m_manager = nullptr;
    BYTE m_unsuccessfulConfigLoaded = 0;
    CSystemParams* m_holder = nullptr;
    int m_wsguSelected = 0;
    int m_rguSelected = 0;
};
