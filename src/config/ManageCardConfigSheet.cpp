// The configuration manager's side of the unit configuration sheet: whether it is shown, new system parameters for
// it, and the configuration files it reads (the file-version check and the saved configuration of a unit).
#include "comm/DeviceTCPClient.h"
#include "comm/OmcMainWindow.h"
#include "comm/ProfileManager.h"
#include "comm/UnitMessages.h"
#include "config/ConfigDevice.h"
#include "config/ConfigFile.h"
#include "config/ManageCardConfig.h"
#include "config/OMCDeviceRecord.h"
#include "database/RoutingTblIterator.h"

#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "platform/Prompts.h"

#include <cstring>
#include <vector>

namespace {

// A unit record with its 12-byte head, as the unit sends it.
constexpr std::size_t kConfigRecordCopySize = 12 + GU_CONFIG_RECORD_SIZE;

}  // namespace

// A sheet that has a window but is hidden counts as not shown. The handle is tested first, so
// visibility is asked only of an existing window.
BOOL CManageCardConfig::IsSheetShown() const
{
    return m_sheet->GetSafeHwnd() != NULL_HWND && m_sheet->IsWindowVisible();
}

void CManageCardConfig::CloseDialogs()
{
    // The children are closed before the sheet itself ends. Ending it with IDCANCEL makes the
    // DoModal in ConfigCard return, which then handles the sheet as not applied.
    m_sheet->CloseChildren();
    if (m_sheet->GetSafeHwnd() != NULL_HWND)
        m_sheet->EndDialog(IDCANCEL);
    IActivityStatWindow* statistics = GetActivityStatWindow();
    if (statistics != nullptr && statistics->HasWindow())
        statistics->End();
}

void CManageCardConfig::UpdateSheetSystemParams(const BYTE* record, std::size_t length)
{
    // A longer record is accepted and only its leading sSystemParamsRecord bytes are used; a
    // shorter one would make the copy below read past its end.
    if (record == nullptr || length < sizeof(sSystemParamsRecord)) {
        log_error("CManageCardConfig::UpdateSheetSystemParams: short record (%zu bytes) dropped", length);
        return;
    }
    if (!IsSheetShown())
        return;
    // The bytes are copied into a real structure because a raw byte pointer promises no alignment
    // for it.
    sSystemParamsRecord current{};
    std::memcpy(&current, record, sizeof current);
    m_sheet->UpdateSystemParamsFromMessage(current);
}

void CManageCardConfig::ClearBackupFlags()
{
    m_presence.trcBackupKept = 0;
    m_presence.buttonsBackupKept = 0;
}

// The file's size tells which blocks it carries. Besides warning, this sets the presence flags
// that LoadSuccessfulConf tests next, so it must run before the blocks are copied. It never clears
// a flag. With trcSupported 1 and buttonsSupported 0, a complete file sets trcPresent and leaves
// buttonsPresent as it was.
void CManageCardConfig::CheckConfigFileVersion(std::size_t byteCount, const DBConfigUpdate& record)
{
    bool warn = false;
    switch (byteCount) {
    case CONFIG_FILE_SIZE_RECORD_ONLY:
        warn = (m_presence.trcSupported != 0 && HasTRCPort(record)) ||
               (m_presence.buttonsSupported != 0 && HasProgButtonsPort(record));
        break;
    // Tone records are in this file but no buttons block, so the warning depends on a
    // programmable-buttons port alone, even when the unit supports only the tone remote.
    case CONFIG_FILE_SIZE_OLD_TRC:
        if (m_presence.trcSupported != 0)
            m_presence.trcPresent = 1;
        warn = (m_presence.trcSupported != 0 || m_presence.buttonsSupported != 0) && HasProgButtonsPort(record);
        break;
    // Both sizes set buttonsPresent alike, and LoadSuccessfulConf takes the buttons block from
    // either.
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

// Returns false with the caller's record and the manager's blocks unchanged when there is no
// folder, no file or an unreadable one: the file is read into copies, which are taken over only
// after the read succeeded.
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
    // The copies start from the current blocks, so whatever the read does not fill keeps its
    // present value when they are copied back.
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
    // From an old tone-remote file only the tone records are taken over; the rest of m_trcConfig
    // stays as it is.
    const std::size_t trcSize = m_presence.trcPresent != 0 && byteCount == CONFIG_FILE_SIZE_OLD_TRC
                                    ? TRC_TONE_RECORDS_SIZE
                                    : sizeof(RadioDBConfigData);
    std::memcpy(&m_trcConfig, trc.get(), trcSize);
    // The size is tested as well, because buttonsPresent may still be set from earlier when this
    // file has no buttons block.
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
    // The sheet gets pointers to the manager's own record and blocks, so it edits them in place.
    // That is why their byte order depends on whether the sheet is open.
    m_sheet->SetConfigData(&m_guConfig, &m_trcConfig, mode, psapIdNet, countyIdNet, regionIdNet, m_omcDeviceRecord,
                           &m_messageMode, m_systemParams.get(), this);
    // A tone-remote block that does not announce buttons support gets a buttons block prepared
    // from the record and the tone data, replacing what m_progButtons held.
    if (m_presence.trcSupported != 0 && !HasButtonsSupport(m_trcConfig)) {
        PrepareNewRadioButtonsStruct(m_guConfig, m_trcConfig, m_progButtons);
        m_presence.buttonsPresent = 1;
        log_message(4, "ConfigCard::after read from file");
        Print2LoggerRadioButtonsStruct(reinterpret_cast<const BYTE*>(&m_progButtons));
    }
    // The mode is kept for UpdateGUDataAfterConfig, which runs long after this call: 1 compares
    // the unit with the database and may reconnect it, any other value takes the shorter path.
    m_configMode = mode;
    // The new record has just arrived in network order, so it is converted before the pages are
    // refreshed from it. The earlier ConfigCard call is still inside DoModal and deals with the
    // sheet's end, so this one returns.
    if (m_sheet->GetSafeHwnd() != NULL_HWND) {
        m_sheet->ConvertNetwork2Host();
        m_sheet->SetResourceIdsInTRC();
        m_sheet->RefreshPages();
        return;
    }
    // The offer may replace m_guConfig and its blocks, so it comes before the sheet opens on them.
    OfferUnsuccessfulConf();
    if (m_sheet->DoModal() != CONFIG_SHEET_APPLIED) {
        // As a signed char, 255 becomes -1.
        HandleDeviceRequestFailure(static_cast<signed char>(255));
        m_sheet->ConvertHost2Network();
    }
}

// Only the unit whose record is in m_guConfig is accepted. The file is read straight into the
// caller's buffers, which may be partly overwritten when the result is false, so pass scratch
// copies as OfferUnsuccessfulConf does.
bool CManageCardConfig::LoadUnsuccessfulConf(DWORD ipNet, int unitIdHost, DBConfigUpdate& record,
                                             RadioDBConfigData& trc, sGuRadioBtnsDescr& buttons)
{
    if (ipNet != m_guConfig.ipAddress) {
        log_error("LoadUnsuccessfulConf: board Ip from OMC differs from board IP");
        return false;
    }
    CProfileManager* profiles = GetProfileManager();
    const std::string ipText = UnitIpText(ipNet);
    const std::string folder = profiles != nullptr ? profiles->ProfileForFailedConfigurationFile() : std::string();
    FilePtr file = folder.empty() ? nullptr : OpenConfigFile(GetConfigFileName(folder, unitIdHost, ipText));
    if (!file) {
        log_message(4, "Unsuccessful Configuration for GU-%d, ip %s wasn't found", unitIdHost, ipText.c_str());
        return false;
    }
    std::size_t byteCount = 0;
    const bool read = ReadDBConfigAndTRCConfigFromFile(file.get(), record, trc, buttons, byteCount);
    log_message(4, "LoadUnsuccessfulConf::after read from file");
    Print2LoggerRadioButtonsStruct(reinterpret_cast<const BYTE*>(&buttons));
    if (read) {
        CheckConfigFileVersion(byteCount, record);
        Print2LoggerRadioButtonsStruct(reinterpret_cast<const BYTE*>(&m_progButtons));
    }
    return read;
}

// The unit's last unsuccessful configuration, when one was saved, replaces the received one if the operator asks.
void CManageCardConfig::OfferUnsuccessfulConf()
{
    auto record = std::make_unique<DBConfigUpdate>();
    auto trc = std::make_unique<RadioDBConfigData>(m_trcConfig);
    auto buttons = std::make_unique<sGuRadioBtnsDescr>(m_progButtons);
    // The unit number is converted to host order because the file name is built from it; the
    // address stays in network order.
    if (!LoadUnsuccessfulConf(m_guConfig.ipAddress, NetToHost16(m_guConfig.unitId), *record, *trc, *buttons))
        return;
    // Answering No keeps the received configuration and leaves the saved file on disk, so it is
    // offered again next time. SaveSuccessfulConf removes it.
    if (MessageBox(NULL_HWND,
                   "Select \"Yes\" for last saved unsuccessful GU Configuration.\nSelect \"No\" for the current GU "
                   "Configuration.",
                   "Add/Modify GU Configuration", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_sheet->MarkUnsuccessfulConfigLoaded();
    m_guConfig = *record;
    // Each block is taken over only if the unit supports it; otherwise the received one stays.
    if (m_presence.trcSupported != 0) {
        m_presence.trcPresent = 1;
        m_trcConfig = *trc;
    }
    if (m_presence.buttonsSupported != 0) {
        m_presence.buttonsPresent = 1;
        m_progButtons = *buttons;
    }
}

// The unit record checked page by page on a hidden sheet of its own. A valid record gives the OMC device record; an
// invalid one may be opened for configuration at once. The pages work on a copy: their checks adjust what they
// check (the general page cuts the system parameters to the unit's own regional site), and the record stays as the
// unit reported it.
int CManageCardConfig::ValidateReceivedConfig()
{
    auto checked = std::make_unique<DBConfigUpdate>(m_guConfig);
    m_validationSheet = std::make_unique<CConfigDevice>();
    CConfigDevice& check = *m_validationSheet;
    // Only the record is a copy. The tone-remote block, the device record and the message mode are
    // the manager's own, so a change made to them through this sheet remains after it is
    // destroyed.
    check.SetConfigDataSilent(checked.get(), &m_trcConfig, m_omcDeviceRecord, &m_messageMode, m_systemParams.get(),
                              this);
    check.Create(nullptr, 0);
    const bool valid = check.ValidatePages() != -1;
    if (!valid) {
        check.ConvertHost2Network();
        ShowConfigurationInUnitView();
        DestroyValidationSheet();
        CProfileManager* profiles = GetProfileManager();
        if (profiles != nullptr && profiles->IsTechnicianProfileLoaded() &&
            MessageBox(NULL_HWND, "Gateway Unit is not configured properly.\nWould you like to configure it now?",
                       "View GU Properties", MB_YESNO | MB_ICONERROR) == IDYES) {
            // The block has the layout that HandleConfigRecordReply reads: 12 head bytes, here all
            // zero, then the record. It is posted as a copy, so this method returns -1 before the
            // record is opened for configuration.
            std::vector<BYTE> block(kConfigRecordCopySize, 0);
            std::memcpy(block.data() + 12, &m_guConfig, sizeof m_guConfig);
            PostCopyToMainWindow(WM_APP_CONFIG_UPDATE_DEVICE, block.data(), block.size(),
                                 static_cast<LPARAM>(block.size()));
        }
        return -1;
    }
    // The resources are counted before the copy goes back to network order, the order in which
    // BuildOMCDeviceRecord then receives it.
    check.CountSelectedResources();
    check.ConvertHost2Network();
    sAddDeviceRecord omcRecord{};
    CRoutingTblIterator* db = GetRoutingTbl();
    BuildOMCDeviceRecord(omcRecord, *checked, [db](const std::string& name) -> WORD {
        return db != nullptr ? db->GetPsapIdByName(name.c_str()) : GU_NO_TERRITORY_ID_RAW;
    });
    // Set after the build, so the PSAP selected in the sheet replaces whatever the build put
    // there; it must be read before the sheet is destroyed.
    omcRecord.territory.psapIdNet = check.GetSelectedPsapId();
    // The whole buffer is cleared first because UpdateGUDataAfterConfig passes on all
    // OMC_DEVICE_RECORD_SIZE bytes, and those beyond the structure would otherwise keep an earlier
    // unit's data.
    std::memset(m_omcDeviceRecord, 0, OMC_DEVICE_RECORD_SIZE);
    std::memcpy(m_omcDeviceRecord, &omcRecord, sizeof omcRecord);
    DestroyValidationSheet();
    // Set only for a valid record; the invalid path returns earlier and leaves the flag as it was.
    m_receivedConfigValid = 1;
    ShowConfigurationInUnitView();
    return 0;
}

// Needs an existing validation sheet, as the pointer is not tested. The window is destroyed before
// the object that owns it.
void CManageCardConfig::DestroyValidationSheet()
{
    m_validationSheet->DestroyWindow();
    m_validationSheet.reset();
}

// The unit view keeps and shows the unit's record as the unit reported it.
void CManageCardConfig::ShowConfigurationInUnitView()
{
    // Called for valid and invalid records alike, and given m_guConfig, not the checked copy.
    // Without an installed tree nothing is shown.
    if (std::shared_ptr<IUnitTree> tree = InstalledUnitTree("configuration"))
        tree->SetGUConfiguration(m_guConfig);
}
