// The configuration manager's side of the unit configuration sheet: whether it is shown, new system parameters for
// it, and the configuration files it reads (the file-version check and the saved configuration of a unit).
#include "comm/DeviceTCPClient.h"
#include "comm/ProfileManager.h"
#include "config/ConfigDevice.h"
#include "config/ConfigFile.h"
#include "config/ManageCardConfig.h"

#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "platform/Prompts.h"

#include <cstring>

BOOL CManageCardConfig::IsSheetShown() const
{
    return m_sheet->GetSafeHwnd() != NULL_HWND && m_sheet->IsWindowVisible();
}

void CManageCardConfig::UpdateSheetSystemParams(const BYTE* record, std::size_t length)
{
    if (record == nullptr || length < sizeof(sSystemParamsRecord)) {
        log_error("CManageCardConfig::UpdateSheetSystemParams: short record (%zu bytes) dropped", length);
        return;
    }
    if (!IsSheetShown())
        return;
    sSystemParamsRecord current{};
    std::memcpy(&current, record, sizeof current);
    m_sheet->UpdateSystemParamsFromMessage(current);
}

void CManageCardConfig::ClearBackupFlags()
{
    m_presence.trcBackupKept = 0;
    m_presence.buttonsBackupKept = 0;
}

void CManageCardConfig::CheckConfigFileVersion(std::size_t byteCount, const DBConfigUpdate& record)
{
    bool warn = false;
    switch (byteCount) {
    case CONFIG_FILE_SIZE_RECORD_ONLY:
        warn = (m_presence.trcSupported != 0 && HasTRCPort(record)) ||
               (m_presence.buttonsSupported != 0 && HasProgButtonsPort(record));
        break;
    case CONFIG_FILE_SIZE_OLD_TRC:
        if (m_presence.trcSupported != 0)
            m_presence.trcPresent = 1;
        warn = (m_presence.trcSupported != 0 || m_presence.buttonsSupported != 0) && HasProgButtonsPort(record);
        break;
    case CONFIG_FILE_SIZE_NO_BUTTONS:
    case CONFIG_FILE_SIZE_COMPLETE:
        if (m_presence.trcSupported != 0)
            m_presence.trcPresent = 1;
        if (m_presence.buttonsSupported != 0)
            m_presence.buttonsPresent = 1;
        break;
    default:
        break;
    }
    if (warn)
        show_message_box(nullptr, "Load Unsuccessful Configuration", MB_ICONEXCLAMATION,
                         "Warning!\nGU Configuration file was created using earlier VELDRAN Tool version.\nEarlier "
                         "Tool versions doesn't support Special radio key configuration data.");
}

bool CManageCardConfig::LoadSuccessfulConf(DWORD ipNet, int unitIdHost, DBConfigUpdate& record)
{
    CProfileManager* profiles = GetProfileManager();
    const std::string ipText = UnitIpText(ipNet);
    const std::string folder = profiles != nullptr ? profiles->ProfileForConfigurationFile() : std::string();
    FilePtr file = folder.empty() ? nullptr : OpenConfigFile(GetConfigFileName(folder, unitIdHost, ipText));
    if (!file) {
        log_message(3, "Configuration for GU-%d, ip %s wasn't found", unitIdHost, ipText.c_str());
        return false;
    }
    auto loaded = std::make_unique<DBConfigUpdate>();
    auto trc = std::make_unique<RadioDBConfigData>(m_trcConfig);
    auto buttons = std::make_unique<sGuRadioBtnsDescr>(m_progButtons);
    std::size_t byteCount = 0;
    if (!ReadDBConfigAndTRCConfigFromFile(file.get(), *loaded, *trc, *buttons, byteCount)) {
        log_error("LoadSuccessfulConf: illegal configuration file for GU-%d, ip %s", unitIdHost, ipText.c_str());
        return false;
    }
    log_message(4, "LoadSuccessfulConf::after read from file");
    Print2LoggerRadioButtonsStruct(reinterpret_cast<const BYTE*>(buttons.get()));
    CheckConfigFileVersion(byteCount, *loaded);
    const std::size_t trcSize = m_presence.trcPresent != 0 && byteCount == CONFIG_FILE_SIZE_OLD_TRC
                                    ? TRC_TONE_RECORDS_SIZE
                                    : sizeof(RadioDBConfigData);
    std::memcpy(&m_trcConfig, trc.get(), trcSize);
    if (m_presence.buttonsPresent != 0 &&
        (byteCount == CONFIG_FILE_SIZE_NO_BUTTONS || byteCount == CONFIG_FILE_SIZE_COMPLETE))
        m_progButtons = *buttons;
    Print2LoggerRadioButtonsStruct(reinterpret_cast<const BYTE*>(&m_progButtons));
    record = *loaded;
    return true;
}

// Opens the sheet on the unit record (an open sheet takes the new record instead). A sheet that ends without Apply
// fails the pending request and leaves the record in network order again.
void CManageCardConfig::ConfigCard(int mode, WORD psapIdNet, WORD countyIdNet, WORD regionIdNet)
{
    log_message(4, "CManageCardConfig::ConfigCard mode %d, PSAP %u, county %u, region %u", mode,
                static_cast<unsigned>(psapIdNet), static_cast<unsigned>(countyIdNet),
                static_cast<unsigned>(regionIdNet));
    m_sheet->SetConfigData(&m_guConfig, &m_trcConfig, mode, psapIdNet, countyIdNet, regionIdNet, m_omcDeviceRecord,
                           &m_messageMode, m_systemParams.get(), this);
    if (m_presence.trcSupported != 0 && !HasButtonsSupport(m_trcConfig)) {
        PrepareNewRadioButtonsStruct(m_guConfig, m_trcConfig, m_progButtons);
        m_presence.buttonsPresent = 1;
        log_message(4, "ConfigCard::after read from file");
        Print2LoggerRadioButtonsStruct(reinterpret_cast<const BYTE*>(&m_progButtons));
    }
    m_configMode = mode;
    if (m_sheet->GetSafeHwnd() != NULL_HWND) {
        m_sheet->ConvertNetwork2Host();
        m_sheet->SetResourceIdsInTRC();
        m_sheet->RefreshPages();
        return;
    }
    if (m_sheet->DoModal() != CONFIG_SHEET_APPLIED) {
        HandleDeviceRequestFailure(static_cast<signed char>(255));
        m_sheet->ConvertHost2Network();
    }
}
