/*
 * Edits the general settings of one gateway unit in place in its configuration record. On opening,
 * the page swaps its numeric fields to host order, then loads the controls; the territory combos
 * are filled from region down to PSAP, each list depending on the one above. SaveControlsToData
 * writes the controls back, and Validate then checks mostly the record, so it must run after the
 * save. ConvertHost2Network has to follow before the record is used in network order. The sheet
 * carries the selected PSAP id and the flags that preserve unit values across a reload, while the
 * holder runs the system parameters dialog.
 */
#include "config/GeneralBoardProperties.h"

#include "baselib/config_helpers.h"
#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "comm/IniParser.h"
#include "comm/OmcConnection.h"
#include "config/AdvancedDlg.h"
#include "config/ConfigDevice.h"
#include "config/ConfigPageHelpers.h"
#include "config/RGUResourceProperties.h"
#include "config/SystemParams.h"
#include "config/VersionsDlg.h"
#include "database/ByteOrder.h"
#include "database/RoutingTblIterator.h"
#include "platform/DataExchange.h"
#include "platform/DateTimeCtrl.h"
#include "platform/DialogTemplate.h"
#include "platform/Format.h"
#include "platform/MessageMap.h"
#include "platform/RuntimeClass.h"
#include "platform/WindowMessages.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The address, encryption and release controls are disabled or read-only, so here they just
// display. A new address comes from the IP page through SetIpAddressControl.
const DialogTemplateRegistration generalTemplate{{
    IDD_GENERAL_BOARD_PROPERTIES,
    "General Properties",
    430,
    230,
    WS_CHILD | WS_CAPTION | DS_CONTROL,
    {
        dlg::LText("GU ID:", IDC_STATIC, 10, 10, 60, 8),
        dlg::EditText(IDC_GEN_GU_ID, 75, 8, 60, 12, ES_AUTOHSCROLL | ES_NUMBER | WS_TABSTOP),
        dlg::LText("IP Address:", IDC_STATIC, 150, 10, 50, 8),
        dlg::Control(WC_IPADDRESS, IDC_GEN_IP_ADDRESS, "", 205, 8, 100, 13, WS_DISABLED),
        dlg::LText("Region:", IDC_STATIC, 10, 30, 60, 8),
        dlg::ComboBox(IDC_GEN_REGION, 75, 28, 110, 100),
        dlg::LText("County:", IDC_STATIC, 10, 48, 60, 8),
        dlg::ComboBox(IDC_GEN_COUNTY, 75, 46, 110, 100),
        dlg::LText("PSAP:", IDC_STATIC, 10, 66, 60, 8),
        dlg::ComboBox(IDC_GEN_PSAP, 75, 64, 110, 100),
        dlg::LText("Agency:", IDC_STATIC, 10, 84, 60, 8),
        dlg::ComboBox(IDC_GEN_AGENCY, 75, 82, 110, 100),
        dlg::LText("WAN Jitter Buffer (Msec):", IDC_STATIC, 10, 104, 90, 8),
        dlg::EditText(IDC_GEN_WAN_JITTER, 105, 102, 40, 12, ES_AUTOHSCROLL | ES_NUMBER | WS_TABSTOP),
        dlg::AutoCheckBox("Stand Alone", IDC_GEN_STAND_ALONE, 200, 104, 80, 10),
        dlg::GroupBox("Audio Encryption", IDC_STATIC, 10, 122, 310, 40),
        dlg::AutoCheckBox("Encrypted", IDC_GEN_ENCRYPTED, 20, 136, 55, 10, WS_DISABLED),
        dlg::LText("Version:", IDC_STATIC, 85, 137, 35, 8),
        dlg::EditText(IDC_GEN_ENCRYPTION_VERSION, 120, 135, 35, 12, ES_READONLY),
        dlg::LText("Expiration:", IDC_STATIC, 165, 137, 40, 8),
        dlg::Control(DATETIMEPICK_CLASS, IDC_GEN_EXPIRATION, "", 210, 135, 100, 13, WS_DISABLED),
        dlg::LText("Release Name:", IDC_STATIC, 10, 172, 60, 8),
        dlg::EditText(IDC_GEN_RELEASE_NAME, 75, 170, 110, 12, ES_READONLY),
        dlg::PushButton("Gateway Unit Versions", IDC_GEN_VERSIONS, 10, 195, 100, 14),
        dlg::PushButton("Advanced", IDC_GEN_ADVANCED, 120, 195, 60, 14),
    },
}};

// Selects the first entry with the exact text whose item data is the id; false when there is none.
bool SelectComboEntry(CComboBox& combo, const std::string& name, WORD id)
{
    // FindStringExact searches on from the given index and wraps at the end, so the loop stops
    // once the index no longer rises. With equal names at 2 and 5 it tries 2, then 5, then gets 2
    // again and breaks. With no match the index is -1 and the loop is skipped.
    int first = combo.FindStringExact(-1, name.c_str());
    int index = first;
    while (index >= 0) {
        if (static_cast<WORD>(combo.GetItemData(index)) == id) {
            combo.SetCurSel(index);
            return true;
        }
        index = combo.FindStringExact(index, name.c_str());
        if (index <= first)
            break;
    }
    combo.SetCurSel(-1);
    return false;
}

// A territory the database does not hold: an entry "unknown(<id>)" carrying the stored id, selected.
void AddUnknownEntry(CComboBox& combo, WORD id)
{
    int index = combo.AddString(Format("unknown(%d)", static_cast<unsigned>(id)));
    combo.SetItemData(index, id);
    combo.SetCurSel(index);
    // FillAgency and FillPsap disable an empty combo; an entry added by hand makes the list usable
    // again.
    combo.EnableWindow(TRUE);
}

std::string BoardHostIpText(DWORD addressHost)
{
    // The argument is in host order and is swapped back because UnitIpText is given network order.
    return UnitIpText(HostToNet32(addressHost));
}

}  // namespace

IMPLEMENT_DYNCREATE(CGeneralBoardProperties, CSystemParamsPropPage)

BEGIN_MESSAGE_MAP(CGeneralBoardProperties, CSystemParamsPropPage)
ON_CBN_SELCHANGE(IDC_GEN_REGION, OnRegionChange)
ON_CBN_SELCHANGE(IDC_GEN_COUNTY, OnCountyChange)
ON_CBN_SELCHANGE(IDC_GEN_PSAP, OnChanged)
ON_CBN_SELCHANGE(IDC_GEN_AGENCY, OnChanged)
ON_EN_CHANGE(IDC_GEN_WAN_JITTER, OnChanged)
ON_EN_KILLFOCUS(IDC_GEN_WAN_JITTER, OnWanJitterKillFocus)
ON_BN_CLICKED(IDC_GEN_STAND_ALONE, OnStandAlone)
ON_BN_CLICKED(IDC_GEN_VERSIONS, OnVersions)
ON_BN_CLICKED(IDC_GEN_ADVANCED, OnAdvanced)
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CGeneralBoardProperties::CGeneralBoardProperties() : CSystemParamsPropPage(IDD_GENERAL_BOARD_PROPERTIES, 0) {}

CGeneralBoardProperties::~CGeneralBoardProperties() = default;

// ---- Data handed over by the sheet ----

void CGeneralBoardProperties::SetPageData(DBConfigUpdate* record, sSystemParamsRecord* systemParams, int mode,
                                          WORD presetPsapId, WORD presetCountyId, WORD presetRegionId,
                                          CSystemParams* holder, CConfigDevice* sheet)
{
    // Pointers are stored, not copies, so record and system parameters must outlive the page and
    // be set before its window opens. Holder and sheet may be null. A preset PSAP id other than 0
    // makes FillRegion put the preset territory into the record.
    m_record = record;
    m_systemParams = systemParams;
    m_mode = mode;
    m_presetPsapId = presetPsapId;
    m_presetCountyId = presetCountyId;
    m_presetRegionId = presetRegionId;
    m_holder = holder;
    m_sheet = sheet;
}

void CGeneralBoardProperties::ConvertNetwork2Host()
{
    // Only these four fields change order. Territory ids, encryption version and expiration stay
    // in network order and are converted where they are read, and the IP page handles mask and
    // gateway. The swap is in place, so each call needs its counterpart: a jitter of 60 (0x003C)
    // left unswapped reads as 15360 (0x3C00) on a little-endian machine.
    m_record->unitId = NetToHost16(m_record->unitId);
    m_record->ipAddress = NetToHost32(m_record->ipAddress);
    m_record->wanJitterBuffer = NetToHost16(m_record->wanJitterBuffer);
    m_record->lanJitterBuffer = NetToHost16(m_record->lanJitterBuffer);
    log_message(2, "ConvertNetwork2Host: ip in host %s", BoardHostIpText(m_record->ipAddress).c_str());
}

void CGeneralBoardProperties::ConvertHost2Network()
{
    // Logged before the swap, since the text helper expects host order; ConvertNetwork2Host logs
    // after its swap for the same reason.
    log_message(2, "ConvertHost2Network: ip in host %s", BoardHostIpText(m_record->ipAddress).c_str());
    m_record->unitId = HostToNet16(m_record->unitId);
    m_record->ipAddress = HostToNet32(m_record->ipAddress);
    m_record->wanJitterBuffer = HostToNet16(m_record->wanJitterBuffer);
    m_record->lanJitterBuffer = HostToNet16(m_record->lanJitterBuffer);
}

void CGeneralBoardProperties::SaveVersionsBlock()
{
    // There is room for one copy, so a second save replaces the first. Restore must follow a save,
    // or it overwrites the record with whatever the members held before.
    m_savedVersions = m_record->versions;
    m_savedHardwareType = m_record->hardwareType;
}

void CGeneralBoardProperties::RestoreVersionsBlock()
{
    m_record->versions = m_savedVersions;
    m_record->hardwareType = m_savedHardwareType;
}

void CGeneralBoardProperties::SetIpAddressControl(DWORD addressHost)
{
    // Changes the control alone; the record receives the address in SaveControlsToData. Without a
    // window the call does nothing, and the page shows the record's address when it opens.
    if (GetSafeHwnd() != NULL_HWND)
        m_ipControl.SetAddress(addressHost);
}

// ---- Window ----

void CGeneralBoardProperties::DoDataExchange(CDataExchange* pDX)
{
    // The DDX_Control lines attach the combo, edit and address members to their windows during the
    // first exchange, so those members cannot be used before the base OnInitDialog has run.
    CSystemParamsPropPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GEN_WAN_JITTER, m_wanJitterEdit);
    DDX_Control(pDX, IDC_GEN_REGION, m_regionCombo);
    DDX_Control(pDX, IDC_GEN_PSAP, m_psapCombo);
    DDX_Control(pDX, IDC_GEN_COUNTY, m_countyCombo);
    DDX_Control(pDX, IDC_GEN_AGENCY, m_agencyCombo);
    DDX_Control(pDX, IDC_GEN_IP_ADDRESS, m_ipControl);
    DDX_Text(pDX, IDC_GEN_WAN_JITTER, m_wanJitterText);
    // A DDV call has to follow the DDX call of the same control directly, as it checks the field
    // exchanged last. Four characters still admit numbers above the jitter limit, which Validate
    // refuses.
    DDV_MaxChars(pDX, m_wanJitterText, 4);
    DDX_Text(pDX, IDC_GEN_GU_ID, m_guId);
    DDX_Text(pDX, IDC_GEN_ENCRYPTION_VERSION, m_encryptionVersion);
    DDX_DateTimeCtrl(pDX, IDC_GEN_EXPIRATION, m_expirationTime);
    DDX_Check(pDX, IDC_GEN_ENCRYPTED, m_encrypted);
    DDX_Check(pDX, IDC_GEN_STAND_ALONE, m_standAlone);
    DDX_Text(pDX, IDC_GEN_RELEASE_NAME, m_releaseName);
    DDV_MaxChars(pDX, m_releaseName, 32);
}

// Enter and Escape end only the sheet, through its own buttons.
BOOL CGeneralBoardProperties::PreTranslateMessage(MSG* msg)
{
    if (IsEnterOrEscapeKeyDown(msg))
        return TRUE;
    return CSystemParamsPropPage::PreTranslateMessage(msg);
}

BOOL CGeneralBoardProperties::OnInitDialog()
{
    CSystemParamsPropPage::OnInitDialog();
    // Makes Validate run the system parameters check until EditSystemParameters has once returned
    // 1.
    m_systemParamsUnchecked = true;
    // Must come before LoadPageFromRecord, which copies unit id, address and jitter to the
    // controls as host-order numbers.
    ConvertNetwork2Host();
    // With the keep flags cleared first, this initial load takes its values from the record
    // instead of preserving what the still empty controls hold.
    if (m_sheet != nullptr)
        m_sheet->ClearKeepFlags();
    LoadPageFromRecord();
    IniParser* settings = GetIniParser();
    // Without a settings parser the button stays disabled, just as when the setting is off.
    GetDlgItem(IDC_GEN_ADVANCED)->EnableWindow(settings != nullptr && settings->GetBool(IniVar::GU_CONFIG_ADVANCED));
    UpdateData(FALSE);
    return TRUE;
}

// Shown: the focus goes to the WAN jitter.
BOOL CGeneralBoardProperties::OnSetActive()
{
    BOOL active = CSystemParamsPropPage::OnSetActive();
    GotoDlgCtrl(&m_wanJitterEdit);
    return active;
}

void CGeneralBoardProperties::LoadPageFromRecord()
{
    if (GetSafeHwnd() == NULL_HWND)
        return;
    // The two keep flags act together on the address control. It is left alone only when both are
    // set: without KeepUnitId it is filled in this block, and without KeepUnitAddresses it is
    // filled in the next one.
    bool keepUnitId = m_sheet != nullptr && m_sheet->KeepUnitId();
    if (!keepUnitId) {
        m_guId = m_record->unitId;
        m_ipControl.SetAddress(m_record->ipAddress);
        // ConvertNetwork2Host does not touch the encryption fields, so they are converted here on
        // the way to the controls and the record keeps network order.
        m_encryptionVersion = NetToHost16(m_record->audioEncryptionVersion);
        m_expirationTime = CTime(static_cast<std::time_t>(NetToHost32(m_record->audioEncryptionExpiration)));
        m_encrypted = m_record->audioEncrypted != 0 ? 1 : 0;
    }
    if (m_sheet != nullptr && m_sheet->KeepUnitAddresses()) {
        // The record was reloaded, so the mask and gateway the sheet saved earlier are put back
        // into it.
        m_record->subnetMask = m_sheet->GetSavedSubnetMask();
        m_record->defaultGateway = m_sheet->GetSavedDefaultGateway();
    } else {
        m_ipControl.SetAddress(m_record->ipAddress);
    }
    FormatRangedNumber(m_record->wanJitterBuffer, m_wanJitterText, kJitterMin, kJitterMax, 3, 10);
    FillLocationCombos();
    // The name is terminated inside the record itself, because a field filled to its last byte
    // would let the string copy below run past its end.
    m_record->versions.releaseName[sizeof m_record->versions.releaseName - 1] = '\0';
    m_releaseName = m_record->versions.releaseName;
    m_standAlone = (m_record->unitFlags & GU_FLAG_STAND_ALONE) != 0 ? 1 : 0;
    UpdateData(FALSE);
}

// ---- Territory combos ----

void CGeneralBoardProperties::FillLocationCombos()
{
    // The order of the calls matters. FillRegion loads the counties of the selected region,
    // FillCounty loads the PSAPs of the selected county, and FillPsap searches that list. -1 means
    // that no known region is selected.
    m_storedRegionIndex = -1;
    FillAgency();
    FillRegion();
    FillCounty();
    FillPsap();
}

void CGeneralBoardProperties::FillAgency()
{
    CRoutingTblIterator* db = GetRoutingTbl();
    m_agencyCombo.ResetContent();
    if (db != nullptr)
        db->FillAgencyCombo(m_agencyCombo);
    bool found = false;
    // A missing database also ends up here, because the list was just emptied; the other branch
    // can therefore use db without a test.
    if (m_agencyCombo.GetCount() == 0) {
        m_agencyCombo.EnableWindow(FALSE);
    } else {
        std::string name;
        if (db->GetAgencyName(m_record->agencyIdNet, name) > 0)
            found = SelectComboEntry(m_agencyCombo, name, m_record->agencyIdNet);
        else
            m_agencyCombo.SetCurSel(-1);
    }
    if (!found)
        AddUnknownEntry(m_agencyCombo, m_record->agencyIdNet);
}

void CGeneralBoardProperties::FillRegion()
{
    CRoutingTblIterator* db = GetRoutingTbl();
    m_regionCombo.ResetContent();
    if (db != nullptr)
        db->FillRegionCombo(m_regionCombo);
    // A preset PSAP replaces the record's region, county and PSAP name before anything is looked
    // up, so the three fills below select the preset territory. This happens again on each refill
    // while the preset id is not 0.
    if (m_presetPsapId != 0 && db != nullptr) {
        m_record->regionIdNet = m_presetRegionId;
        m_record->countyIdNet = m_presetCountyId;
        const char* psapName = db->GetPsapName(m_presetPsapId);
        // Clearing the whole field and copying one byte less than its size keeps the name
        // terminated; a PSAP without a name leaves it empty.
        std::memset(m_record->psapName, 0, sizeof m_record->psapName);
        if (psapName != nullptr)
            std::strncpy(m_record->psapName, psapName, sizeof m_record->psapName - 1);
    }
    bool found = false;
    if (m_regionCombo.GetCount() > 0) {
        m_regionCombo.EnableWindow(TRUE);
        std::string name;
        if (db->GetRegionName(m_record->regionIdNet, name) > 0)
            found = SelectComboEntry(m_regionCombo, name, m_record->regionIdNet);
        else
            m_regionCombo.SetCurSel(-1);
        // Kept so that OnRegionChange can tell a real change from picking the same entry again,
        // and can put the selection back when the user declines.
        m_storedRegionIndex = found ? m_regionCombo.GetCurSel() : -1;
        m_countyCombo.ResetContent();
        // An unknown region leaves the county list empty, which makes FillCounty add an unknown
        // entry of its own.
        if (found)
            db->FillCountyComboOfRegion(m_countyCombo, m_record->regionIdNet);
    } else {
        m_countyCombo.ResetContent();
    }
    if (!found)
        AddUnknownEntry(m_regionCombo, m_record->regionIdNet);
}

void CGeneralBoardProperties::FillCounty()
{
    CRoutingTblIterator* db = GetRoutingTbl();
    bool found = false;
    m_psapCombo.ResetContent();
    // FillRegion loaded these counties from the database, so a list that is not empty implies that
    // db is not null.
    if (m_countyCombo.GetCount() > 0) {
        std::string name;
        if (db->GetCountyName(m_record->countyIdNet, name) > 0)
            found = SelectComboEntry(m_countyCombo, name, m_record->countyIdNet);
        else
            m_countyCombo.SetCurSel(-1);
        // With no matching county, the PSAPs of the first listed county are offered. The index is
        // used before the unknown entry is added, so it refers to a county from the database.
        int index = found ? m_countyCombo.GetCurSel() : 0;
        db->FillPsapComboOfCounty(m_psapCombo, static_cast<WORD>(m_countyCombo.GetItemData(index)));
    }
    if (!found)
        AddUnknownEntry(m_countyCombo, m_record->countyIdNet);
}

void CGeneralBoardProperties::FillPsap()
{
    // The buffer is one byte longer than the record's field, so the name is terminated even when
    // the field is completely full.
    char name[sizeof m_record->psapName + 1] = {};
    std::memcpy(name, m_record->psapName, sizeof m_record->psapName);
    if (m_psapCombo.GetCount() > 0) {
        // The PSAP is matched by name alone, unlike the other combos, because the name is what the
        // record supplies here. No match gives -1, clears the selection and goes on to add the
        // name below.
        int index = m_psapCombo.FindStringExact(-1, name);
        m_psapCombo.SetCurSel(index);
        if (index >= 0)
            return;
    } else {
        m_psapCombo.EnableWindow(FALSE);
    }
    CRoutingTblIterator* db = GetRoutingTbl();
    // A PSAP missing from the list is handed to the database, which returns the id to store with
    // the new entry. Without a database the entry carries the "no territory" marker.
    WORD id = db != nullptr ? db->InsertPsapWithReservedId(name) : GU_NO_TERRITORY_ID_RAW;
    int index = m_psapCombo.AddString(name);
    m_psapCombo.SetItemData(index, id);
    m_psapCombo.SetCurSel(index);
    m_psapCombo.EnableWindow(TRUE);
}

WORD CGeneralBoardProperties::SelectedId(const CComboBox& combo) const
{
    int index = combo.GetCurSel();
    // An empty selection becomes the "no territory" marker instead of an id. Otherwise the id
    // stored with the entry is returned without any byte swap, ready for the record's
    // network-order fields.
    return index < 0 ? GU_NO_TERRITORY_ID_RAW : static_cast<WORD>(combo.GetItemData(index));
}

void CGeneralBoardProperties::SelectPsapOfSelection()
{
    WORD psapId = SelectedId(m_psapCombo);
    // The sheet is used without a null test, so callers check it first. The id goes to the sheet,
    // and Validate reads it back from there.
    m_sheet->SetSelectedPsapId(psapId);
}

void CGeneralBoardProperties::UpdatePsapLocation(WORD psapIdNet)
{
    // Index 0 is latitude and 1 longitude. Both stay 0.0 when there is no database, and are then
    // tested against the map like any other position.
    double location[2] = {0.0, 0.0};
    if (CRoutingTblIterator* db = GetRoutingTbl())
        db->GetPsapLocation(psapIdNet, location);
    double latitude = location[0];
    double longitude = location[1];
    if (longitude >= get_map_left_upper_longitude() && longitude <= get_map_right_lower_longitude())
        m_longitudeText = Format("%f", longitude);
    else
        m_longitudeText = Format("%d", static_cast<int>(get_map_left_upper_longitude()));
    if (latitude >= get_map_right_lower_latitude() && latitude <= get_map_left_upper_latitude())
        m_latitudeText = Format("%f", latitude);
    else
        m_latitudeText = Format("%d", static_cast<int>(get_map_right_lower_latitude()));
    // The record takes the value back from the text and so holds six decimals at most: 40.12345678
    // is formatted as 40.123457 and stored as that.
    m_record->psapLongitude = std::atof(m_longitudeText.c_str());
    m_record->psapLatitude = std::atof(m_latitudeText.c_str());
}

// ---- Saving and validation ----

void CGeneralBoardProperties::SaveControlsToData()
{
    if (GetSafeHwnd() == NULL_HWND)
        return;
    UpdateData(TRUE);
    // Unit id, address and jitter are written in host order, while the territory ids below go in
    // exactly as the combos hold them, in network order.
    m_record->unitId = static_cast<WORD>(m_guId);
    DWORD address = 0;
    m_ipControl.GetAddress(address);
    m_record->ipAddress = address;
    int psapIndex = m_psapCombo.GetCurSel();
    // Zeroing the field first removes the rest of a longer old name and, with the copy one byte
    // short of the field, guarantees a terminator.
    std::memset(m_record->psapName, 0, sizeof m_record->psapName);
    if (psapIndex >= 0) {
        std::string psapName = m_psapCombo.GetLBText(psapIndex);
        std::strncpy(m_record->psapName, psapName.c_str(), sizeof m_record->psapName - 1);
    }
    if (m_sheet != nullptr)
        SelectPsapOfSelection();
    // With no PSAP selected the name is left empty, but the record keeps its earlier location.
    if (psapIndex >= 0)
        UpdatePsapLocation(SelectedId(m_psapCombo));
    m_record->regionIdNet = SelectedId(m_regionCombo);
    m_record->countyIdNet = SelectedId(m_countyCombo);
    m_record->agencyIdNet = SelectedId(m_agencyCombo);
    // An empty field is stored as 601, one above the limit of 600 in the error text, so Validate
    // refuses it instead of accepting a missing value.
    m_record->wanJitterBuffer =
        m_wanJitterText.empty() ? 601 : static_cast<WORD>(std::strtol(m_wanJitterText.c_str(), nullptr, 10));
    // Only the stand-alone bit changes; the other unit flags keep their values.
    if (m_standAlone != 0)
        m_record->unitFlags |= GU_FLAG_STAND_ALONE;
    else
        m_record->unitFlags &= static_cast<BYTE>(~GU_FLAG_STAND_ALONE);
}

BOOL CGeneralBoardProperties::Validate()
{
    UpdateData(TRUE);
    // The first validation goes through the system parameters dialog in its check-first form. Any
    // result other than 1, including the 2 returned without a holder, fails the page. Silent mode
    // fails in the same way but shows no box.
    if (m_systemParamsUnchecked && EditSystemParameters(TRUE) != 1) {
        if (m_mode != CONFIG_DLG_MODE_SILENT) {
            m_pendingControlId = 0;
            show_message_box(this, m_sheet != nullptr ? m_sheet->GetTitle() : "", MB_ICONSTOP | MB_OK,
                             "Invalid System Parameters Data!");
        }
        return FALSE;
    }
    // From here on the record is checked, not the controls, so SaveControlsToData must already
    // have run. The checks stop at the first failure.
    if (!CheckUShortRange(IDC_GEN_WAN_JITTER, m_record->wanJitterBuffer, kJitterMax, kJitterMin,
                          "Invalid WAN Jitter Buffer Value!\nPlease insert value between 10 and 600"))
        return FALSE;
    if (!CheckComboSelection(IDC_GEN_REGION, static_cast<short>(m_record->regionIdNet), "Invalid Region!"))
        return FALSE;
    if (!CheckComboSelection(IDC_GEN_COUNTY, static_cast<short>(m_record->countyIdNet), "Invalid County!"))
        return FALSE;
    if (!CheckComboSelection(IDC_GEN_AGENCY, static_cast<short>(m_record->agencyIdNet), "Invalid Agency!"))
        return FALSE;
    // In silent mode the sheet's PSAP id is refreshed from the combo just before it is read back
    // below.
    if (m_mode == CONFIG_DLG_MODE_SILENT && m_sheet != nullptr)
        SelectPsapOfSelection();
    WORD psapId = m_sheet != nullptr ? m_sheet->GetSelectedPsapId() : SelectedId(m_psapCombo);
    if (!CheckComboSelection(IDC_GEN_PSAP, static_cast<short>(psapId), "Invalid PSAP!"))
        return FALSE;
    // The record may not leave with both connection modes at 0, so both are switched to 1; a
    // record with either one set is left as it is.
    if (m_record->omcConnectionMode == 0 && m_record->sipConnectionMode == 0) {
        m_record->omcConnectionMode = 1;
        m_record->sipConnectionMode = 1;
    }
    // A bad LAN jitter is corrected and logged, not refused. Too large a value also drops to the
    // minimum, not to the maximum.
    if (m_record->lanJitterBuffer < kJitterMin || m_record->lanJitterBuffer > kJitterMax) {
        log_message(2, "CGeneralBoardProperties::Validate: LAN jitter buffer %u out of range, set to %d",
                    static_cast<unsigned>(m_record->lanJitterBuffer), kJitterMin);
        m_record->lanJitterBuffer = kJitterMin;
    }
    return TRUE;
}

void CGeneralBoardProperties::ShowLanJitterBox(CWnd* owner)
{
    show_message_box(owner, "Jitter buffer error", MB_ICONSTOP | MB_OK,
                     "Invalid LAN Jitter Buffer Value!\nPlease insert value between %d and %d", kJitterMin, kJitterMax);
}

void CGeneralBoardProperties::ShowLanJitterError()
{
    // After the message the Advanced dialog opens, since that is where the LAN jitter can be
    // edited.
    ShowLanJitterBox(this);
    OnAdvanced();
}

void CGeneralBoardProperties::ShowPendingError(const char* title)
{
    UpdateData(TRUE);
    if (m_mode == CONFIG_DLG_MODE_SILENT)
        return;
    // A LAN jitter error takes precedence over the error noted by the base class, because its
    // control is in the Advanced dialog and not on this page.
    if (m_lanJitterError) {
        ShowLanJitterError();
        return;
    }
    CSystemParamsPropPage::ShowPendingError(title);
}

// ---- System parameters ----

void CGeneralBoardProperties::GetSystemParameters()
{
    log_message(4, "CConfigDevice::GetSystemParameters() type is %d ", 4);
    if (m_holder != nullptr)
        m_holder->RequestSystemParams(4);
}

bool CGeneralBoardProperties::GetCurrentSystemParams(sSystemParamsRecord& buffer)
{
    // While connected to the OMC the data comes from the holder's file, otherwise from the local
    // database. A failed file read returns false with the buffer zeroed, so no partial data is
    // left in it.
    if (IsConnectedToOMC()) {
        if (m_holder != nullptr && m_holder->ReadSystemParamsFile(true, buffer))
            return true;
        std::memset(&buffer, 0, sizeof buffer);
        return false;
    }
    CRoutingTblIterator* db = GetRoutingTbl();
    return db != nullptr && db->GetSystemParams(buffer);
}

int CGeneralBoardProperties::EditSystemParameters(BOOL checkFirst)
{
    // 2 is distinct from the 1 that means accepted, so Validate fails when there is no holder.
    if (m_holder == nullptr)
        return 2;
    // The unit's record carries one regional site. The count is written in network order because
    // the next line swaps the whole record to host order for the dialog.
    m_systemParams->regionalSitesNum = HostToNet16(1);
    CSystemParams::ConvertByteOrder(*m_systemParams, SYSTEM_PARAMS_NETWORK_TO_HOST);
    int result = static_cast<int>(m_holder->ShowDialog(m_systemParams, FALSE, TRUE, m_record, checkFirst, this, FALSE));
    if (result == 1) {
        m_systemParamsUnchecked = false;
        if (m_mode != CONFIG_DLG_MODE_SILENT)
            SetModified(TRUE);
    }
    // Swapped back whatever the dialog returned, since a cancelled dialog must also leave the
    // record in network order. The sheet's view page is refreshed after this, so it reads the
    // record in its usual order.
    CSystemParams::ConvertByteOrder(*m_systemParams, SYSTEM_PARAMS_HOST_TO_NETWORK);
    if (result == 1 && m_sheet != nullptr)
        m_sheet->UpdateSysParamsViewPage();
    return result;
}

// ---- Control handlers ----

void CGeneralBoardProperties::OnRegionChange()
{
    std::string title = GetCaption();
    int selection = m_regionCombo.GetCurSel();
    if (selection == m_storedRegionIndex)
        return;
    int answer = show_message_box(this, title.c_str(), MB_YESNO | MB_ICONQUESTION,
                                  "Changing the Region will replace the GU regional configuration in System "
                                  "Parameters!\nDo you want to proceed?");
    if (answer != IDYES) {
        // SetCurSel sends no selection message, so restoring the old entry does not bring the
        // question up again.
        m_regionCombo.SetCurSel(m_storedRegionIndex);
        return;
    }
    m_storedRegionIndex = selection;
    // The new region enters the record at once, not at the next save, because the site lookup and
    // the county list below both use it.
    m_record->regionIdNet = static_cast<WORD>(m_regionCombo.GetItemData(selection));
    sSystemParamsRecord current{};
    if (GetCurrentSystemParams(current)) {
        // Only the site count is swapped around the call, so that it is in host order while the
        // sites are rearranged.
        current.regionalSitesNum = NetToHost16(current.regionalSitesNum);
        CSystemParams::MoveSiteToFront(current, m_record->regionIdNet);
        current.regionalSitesNum = HostToNet16(current.regionalSitesNum);
        // The site moved to the front is the one that belongs to the new region; it replaces the
        // unit's single site, and the rest of the unit's system parameters stay as they were.
        m_systemParams->regionalSites[0] = current.regionalSites[0];
        if (m_sheet != nullptr)
            m_sheet->UpdateSysParamsViewPage();
    }
    CRoutingTblIterator* db = GetRoutingTbl();
    m_countyCombo.ResetContent();
    if (db != nullptr)
        db->FillCountyComboOfRegion(m_countyCombo, m_record->regionIdNet);
    // The old PSAPs belong to the previous region, so they are removed even when the new region
    // has no counties.
    m_psapCombo.ResetContent();
    if (m_countyCombo.GetCount() > 0 && db != nullptr)
        db->FillPsapComboOfCounty(m_psapCombo, SelectedId(m_countyCombo));
    else
        m_psapCombo.EnableWindow(FALSE);
    SetModified(TRUE);
}

void CGeneralBoardProperties::OnCountyChange()
{
    // Only the PSAP list is rebuilt here. The record's county follows in SaveControlsToData,
    // unlike the region, which OnRegionChange stores immediately.
    m_psapCombo.ResetContent();
    if (CRoutingTblIterator* db = GetRoutingTbl())
        db->FillPsapComboOfCounty(m_psapCombo, SelectedId(m_countyCombo));
    SetModified(TRUE);
}

void CGeneralBoardProperties::OnChanged()
{
    SetModified(TRUE);
}

void CGeneralBoardProperties::OnWanJitterKillFocus()
{
    UpdateData(TRUE);
    // An empty field has no number to round and stays empty; saving it later stores 601.
    if (m_wanJitterText.empty())
        return;
    m_wanJitterText = RoundTextDownToStep(m_wanJitterText, 10);
    UpdateData(FALSE);
}

void CGeneralBoardProperties::OnStandAlone()
{
    UpdateData(TRUE);
    // The box has already toggled when this handler runs, so 0 means the user is leaving
    // stand-alone mode. Only that direction is confirmed; on No the member goes back to 1 and
    // UpdateData ticks the box again.
    if (m_standAlone == 0) {
        int answer = show_message_box(this, "Changing Stand Alone Mode", MB_YESNO | MB_ICONQUESTION,
                                      "Are you sure you want to change GU from Stand Alone to non Stand Alone?");
        if (answer == IDNO)
            m_standAlone = 1;
    }
    UpdateData(FALSE);
    SetModified(TRUE);
}

void CGeneralBoardProperties::OnVersions()
{
    CVersionsDlg dialog(&m_record->versions, m_record->hardwareType, this);
    // Published while the modal loop runs so that CloseChildDialogs can end the dialog, and
    // cleared afterwards because the object lives on this stack frame.
    m_openVersions = &dialog;
    dialog.DoModal();
    m_openVersions = nullptr;
}

// The dialog works on a copy of the two connection modes: Cancel drops it.
void CGeneralBoardProperties::OnAdvanced()
{
    BYTE modes[2] = {m_record->omcConnectionMode, m_record->sipConnectionMode};
    // The LAN jitter is copied as well, so the record changes only after OK. A dialog ended by
    // CloseChildDialogs returns 0, which is not IDOK, and its edits are dropped too.
    WORD lanJitter = m_record->lanJitterBuffer;
    CAdvancedDlg dialog(modes, &lanJitter, this);
    m_openAdvanced = &dialog;
    INT_PTR result = dialog.DoModal();
    m_openAdvanced = nullptr;
    if (result != IDOK)
        return;
    m_record->omcConnectionMode = modes[0];
    m_record->sipConnectionMode = modes[1];
    m_record->lanJitterBuffer = lanJitter;
    SetModified(TRUE);
}

void CGeneralBoardProperties::CloseChildDialogs()
{
    // EndDialog only asks the modal loop to finish. The pointers are therefore not cleared here
    // but by OnAdvanced and OnVersions once DoModal returns.
    if (m_openAdvanced != nullptr)
        m_openAdvanced->EndDialog(0);
    if (m_openVersions != nullptr)
        m_openVersions->EndDialog(0);
    if (m_holder != nullptr)
        m_holder->CloseDialog();
}

// Shift with a double-click sends configurations through the OMC, Ctrl locally.
void CGeneralBoardProperties::OnLButtonDblClk(UINT flags, CPoint)
{
    if (m_sheet == nullptr)
        return;
    // Shift is tested first, so it wins when both keys are held; a plain double-click changes
    // nothing.
    if ((flags & MK_SHIFT) != 0) {
        m_sheet->SetMessageMode(1);
        log_message(2, "message mode is OMC mode");
    } else if ((flags & MK_CONTROL) != 0) {
        m_sheet->SetMessageMode(0);
        log_message(2, "message mode is Local mode");
    }
}
