// The configuration manager's operations whose windows (the configuration sheet, the unit commands' dialogs, the
// radio-button windows) are not built yet. Each logs that it is not available yet; the ones the
// operator starts also say so in a box. Nothing is kept of the data handed over.
#include "config/ManageCardConfig.h"
#include "config/NotAvailableYet.h"

#include "baselib/log_core.h"
#include "platform/Prompts.h"

#include <string>

void ReportNotAvailableYet(const char* operation, BOOL tell, const char* logPrefix)
{
    log_message(2, "%s%s is not available yet", logPrefix, operation);
    if (tell) {
        std::string text = std::string(operation) + " is not available yet.";
        MessageBox(NULL_HWND, text.c_str(), "VELDRAN Korla CT", MB_OK | MB_ICONINFORMATION);
    }
}

namespace {

void NotAvailableYet(const char* operation)
{
    ReportNotAvailableYet(operation, FALSE, "CManageCardConfig::");
}

void TellNotAvailableYet(const char* operation)
{
    ReportNotAvailableYet(operation, TRUE, "CManageCardConfig::");
}

}  // namespace

void CManageCardConfig::ResetGU()
{
    TellNotAvailableYet("ResetGU");
}

int CManageCardConfig::RemoveGU()
{
    TellNotAvailableYet("RemoveGU");
    return -1;
}

void CManageCardConfig::ResetGUConfigExtras()
{
    NotAvailableYet("ResetGUConfigExtras");
}

void CManageCardConfig::SetRemoveCardConfigMsgFlag(DWORD requestId, DWORD)
{
    m_removeRequestId = requestId;
}

void CManageCardConfig::RemoveGUFromTree(WORD)
{
    NotAvailableYet("RemoveGUFromTree");
}

void CManageCardConfig::HandleOMCAck(const BYTE*, std::size_t)
{
    NotAvailableYet("HandleOMCAck");
}

void CManageCardConfig::UpdateSheetSystemParams(const BYTE*, std::size_t)
{
    NotAvailableYet("UpdateSheetSystemParams");
}

void CManageCardConfig::StoreReplyBytes(const char* what, const BYTE*, std::size_t length)
{
    log_message(4, "CManageCardConfig: %s reply of %d bytes is not kept yet", what, static_cast<int>(length));
}

void CManageCardConfig::HandleGetRadioCmdBtnDef()
{
    NotAvailableYet("HandleGetRadioCmdBtnDef");
}

void CManageCardConfig::HandleDetectZQ4471RadioCmdModeMsg()
{
    NotAvailableYet("HandleDetectZQ4471RadioCmdModeMsg");
}

void CManageCardConfig::HandleUpdateDisplayRadio()
{
    NotAvailableYet("HandleUpdateDisplayRadio");
}

void CManageCardConfig::EnableProgButtons()
{
    NotAvailableYet("EnableProgButtons");
}

void CManageCardConfig::RestoreTRCConfig()
{
    NotAvailableYet("RestoreTRCConfig");
}

void CManageCardConfig::RestoreProgButtons()
{
    NotAvailableYet("RestoreProgButtons");
}

void CManageCardConfig::ConfigCard(int, WORD, WORD, WORD)
{
    NotAvailableYet("ConfigCard");
}

void CManageCardConfig::ValidateReceivedConfig()
{
    NotAvailableYet("ValidateReceivedConfig");
}

int CManageCardConfig::CheckValidity(const BYTE*, std::size_t)
{
    NotAvailableYet("CheckValidity");
    return 0;
}

void CManageCardConfig::UpdateGUFromDBInfo(const BYTE*, std::size_t, DWORD ipNet, BOOL changed)
{
    NotAvailableYet("UpdateGUFromDBInfo");
    // The follow-up the unit links already have: the unit tree hears of the connected unit.
    HandleGUConnected(ipNet, changed ? 1 : 0);
}

void CManageCardConfig::HandleInitRadioProgButtons()
{
    NotAvailableYet("HandleInitRadioProgButtons");
}

void CManageCardConfig::HandleProgButtonsFailure(int)
{
    NotAvailableYet("HandleProgButtonsFailure");
}

void CManageCardConfig::HandleSetDynamicButtonsInactive()
{
    NotAvailableYet("HandleSetDynamicButtonsInactive");
}

void CManageCardConfig::SaveSuccessfulConf()
{
    NotAvailableYet("SaveSuccessfulConf");
}

void CManageCardConfig::UpdateGUDataAfterConfig()
{
    NotAvailableYet("UpdateGUDataAfterConfig");
}

void CManageCardConfig::SendProgButtonsToGU()
{
    NotAvailableYet("SendProgButtonsToGU");
}

void CManageCardConfig::SendDBConfigUpdateToGU()
{
    NotAvailableYet("SendDBConfigUpdateToGU");
}

void CManageCardConfig::SetTRCConfigReceived()
{
    NotAvailableYet("SetTRCConfigReceived");
}

void CManageCardConfig::ResetTRCConfigFlag()
{
    NotAvailableYet("ResetTRCConfigFlag");
}

void CManageCardConfig::SetProgButtonsReceived()
{
    NotAvailableYet("SetProgButtonsReceived");
}

void CManageCardConfig::ResetProgButtonsFlag()
{
    NotAvailableYet("ResetProgButtonsFlag");
}

std::pair<ResourceDBIter, bool> CManageCardConfig::GetAudioMonitoringTarget()
{
    NotAvailableYet("GetAudioMonitoringTarget");
    return {ResourceDBIter{}, false};
}
