/*
 * Edits the site parameters of a system parameters record through a private copy, m_copy, which
 * the constructor takes from the caller's buffer and, outside the single-site mode, extends with
 * sites for regions found in the routing database. One set of controls serves all sites:
 * LoadDataToControls fills it from the selected site and CollectControls stores it back, so
 * collecting has to come before m_selectedSite changes. Validation works on the copy and therefore
 * reaches sites that were not displayed; on an error it selects the site concerned so that
 * ShowPendingError can bring it up. The caller's buffer keeps its old values until
 * WriteBackToRecord, and the check for protected changes depends on that.
 */
#include "config/KTRNSitesParamDlg.h"

#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "comm/UdpMessanger.h"
#include "config/ChangeNameDlg.h"
#include "config/ConfigPageHelpers.h"
#include "database/ByteOrder.h"
#include "database/DBConfigUpdate.h"
#include "database/RoutingTblIterator.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Format.h"
#include "platform/MessageMap.h"
#include "platform/Notifications.h"
#include "platform/RuntimeClass.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kSelectSite = "Select Site ...";
constexpr const char* kMainEntry = "MAIN SITE: ";
constexpr const char* kSecondaryEntry = "SECONDARY SITE: ";
constexpr const char* kRegionalEntry = "REGIONAL SITE: ";
// Added to a combo entry in single-site mode, where the entry shows the site's role and not its
// name.
constexpr const char* kActiveProxyMark = "*CURRENTLY THE ACTIVE PROXY* ";
constexpr const char* kSystemParamsTitle = "System Parameters";
constexpr const char* kDomainDoNotSuit = "Encryption Domain Subnet Mask and Network Address do not suit";
// Ten digits are enough for the largest 32-bit value, 4294967295.
constexpr int kLifetimeMaxChars = 10;

// Works on its own copy of the item and returns it, so that a control can be marked hidden in the
// middle of the template's list.
DialogItem Hidden(DialogItem item)
{
    item.hidden = true;
    return item;
}

// Registered during static initialization, before a page with this id is created. ES_NUMBER
// restricts typing in the lifetime fields, but pasted text can still contain other characters,
// which LifetimeFromText has to cope with.
const DialogTemplateRegistration sitesTemplate{{
    IDD_KTRN_SITES,
    "VELDRAN Sites",
    330,
    236,
    WS_CHILD | WS_CAPTION | DS_CONTROL,
    {
        dlg::LText("Name:", IDC_STATIC, 7, 8, 40, 8),
        dlg::EditText(IDC_SITES_VERSION, 50, 6, 40, 12, ES_READONLY | ES_AUTOHSCROLL),
        dlg::LText("Creation Time:", IDC_STATIC, 100, 8, 50, 8),
        dlg::EditText(IDC_SITES_CREATION_TIME, 152, 6, 120, 12, ES_READONLY | ES_AUTOHSCROLL),
        dlg::ComboBox(IDC_SITES_COMBO, 7, 26, 250, 120),
        Hidden(dlg::PushButton("Change Name", IDC_SITES_CHANGE_NAME, 262, 25, 60, 14, WS_TABSTOP | WS_DISABLED)),
        dlg::PushButton("Set Regional Proxy as Active ", IDC_SITES_SET_REGIONAL_ACTIVE, 197, 44, 125, 14),
        dlg::LText("OMC IP:", IDC_STATIC, 7, 64, 80, 8),
        dlg::Control(WC_IPADDRESS, IDC_SITES_OMC_IP, "", 95, 62, 100, 13, WS_TABSTOP),
        dlg::LText("SIP Proxy IP:", IDC_STATIC, 7, 82, 80, 8),
        dlg::Control(WC_IPADDRESS, IDC_SITES_SIP_PROXY, "", 95, 80, 100, 13, WS_TABSTOP),
        dlg::GroupBox("Firewall", IDC_STATIC, 7, 98, 316, 72),
        dlg::LText("Firewall IP:", IDC_STATIC, 14, 112, 75, 8),
        dlg::Control(WC_IPADDRESS, IDC_SITES_FIREWALL, "", 95, 110, 100, 13, WS_TABSTOP),
        dlg::LText("Preshared Key:", IDC_STATIC, 14, 130, 75, 8),
        dlg::EditText(IDC_SITES_KEY, 95, 128, 100, 13, ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP),
        dlg::AutoCheckBox("Show Key", IDC_SITES_SHOW_KEY, 202, 130, 60, 10),
        dlg::LText("IKE Lifetime (sec):", IDC_STATIC, 14, 148, 75, 8),
        dlg::EditText(IDC_SITES_IKE_LIFETIME, 95, 146, 60, 13, ES_NUMBER | ES_AUTOHSCROLL | WS_TABSTOP),
        dlg::LText("IPsec Lifetime (sec):", IDC_STATIC, 165, 148, 75, 8),
        dlg::EditText(IDC_SITES_IPSEC_LIFETIME, 245, 146, 60, 13, ES_NUMBER | ES_AUTOHSCROLL | WS_TABSTOP),
        dlg::GroupBox("Encryption Domain", IDC_STATIC, 7, 176, 316, 54),
        dlg::AutoCheckBox("Support Key Exchange for Subnets", IDC_SITES_ENC_DOMAIN, 14, 188, 150, 10),
        dlg::LText("Subnet Mask:", IDC_STATIC, 14, 206, 50, 8),
        dlg::Control(WC_IPADDRESS, IDC_SITES_MASK, "", 66, 204, 90, 13, WS_TABSTOP),
        dlg::LText("Network:", IDC_STATIC, 165, 206, 40, 8),
        dlg::Control(WC_IPADDRESS, IDC_SITES_NETWORK, "", 207, 204, 90, 13, WS_TABSTOP),
    },
}};

// Copies a text into a fixed field, cut so that the field keeps its terminator.
void CopyToSiteField(char* field, std::size_t size, const std::string& text)
{
    // Clearing the whole field first keeps the tail of a longer old text out of the record. The
    // size must be at least 1, because size - 1 would wrap at 0; a field of 16 bytes takes up to
    // 15 characters.
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// The control's address in host order (blank fields count as 0).
DWORD AddressOf(const CIPAddressCtrl& control)
{
    DWORD address = 0;
    control.GetAddress(address);
    return address;
}
}  // namespace

// A value outside the limits is shown as it is and not clamped, so the operator sees the number
// that validation rejects. The cut leaves a 32-bit value whole, since it has ten digits at most.
std::string LifetimeText(DWORD seconds, DWORD minimum, DWORD maximum)
{
    std::string text = Format("%lu", static_cast<unsigned long>(seconds));
    if (seconds < minimum || seconds > maximum)
        text.resize(std::min(text.size(), static_cast<std::size_t>(kLifetimeMaxChars)));
    return text;
}

// Empty text gives LIFETIME_EMPTY instead of going through the digit loop. Reading stops at the
// first character that is not a digit: "36a5" gives 36 and "abc" gives 0.
DWORD LifetimeFromText(const std::string& text)
{
    if (text.empty())
        return LIFETIME_EMPTY;
    DWORD value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        // Ten typed digits can exceed 32 bits: 4294967297 comes out as 1.
        value = value * 10 + static_cast<DWORD>(c - '0');  // modulo 2^32
    }
    return value;
}

IMPLEMENT_DYNCREATE(CKTRNSitesParamDlg, CSystemParamsPropPage)

BEGIN_MESSAGE_MAP(CKTRNSitesParamDlg, CSystemParamsPropPage)
ON_CBN_SELCHANGE(IDC_SITES_COMBO, OnSiteChanged)
ON_BN_CLICKED(IDC_SITES_ENC_DOMAIN, OnEncryptionDomainClicked)
ON_BN_CLICKED(IDC_SITES_SET_REGIONAL_ACTIVE, OnSetRegionalProxyActive)
ON_BN_CLICKED(IDC_SITES_CHANGE_NAME, OnChangeName)
ON_BN_CLICKED(IDC_SITES_SHOW_KEY, OnShowKey)
END_MESSAGE_MAP()

CKTRNSitesParamDlg::CKTRNSitesParamDlg(BYTE* siteArea, const DBConfigUpdate* unit, const sSystemParamsRecord* record,
                                       BOOL guMode)
    : CSystemParamsPropPage(IDD_KTRN_SITES, 0), m_siteArea(siteArea)
{
    // The copy takes the full size of m_copy whatever the number of regional sites, so the buffer
    // must be that large. The pointer is kept for the later write-back and must stay valid as long
    // as the page is used.
    if (m_siteArea != nullptr) {
        std::memcpy(&m_copy, m_siteArea, sizeof m_copy);
        // The count from the record is capped so that loops over regionalSites stay inside the
        // array.
        m_regionalCount = std::min<int>(m_copy.regionalSitesNum, MAX_REGIONAL_SITES);
        // Exactly one regional site selects the single-site mode; with none or with two the page
        // shows the normal list of sites.
        if (guMode)
            m_guSingleSite = m_regionalCount == 1 ? TRUE : FALSE;
    }
    // The active proxy is read as a raw byte at a fixed offset of the unit's record, so this
    // depends on that record's layout. The address is kept in network order for
    // SendSetRegionalProxyMsg, and a nonzero value is what later enables the button.
    if (m_guSingleSite && unit != nullptr) {
        m_activeProxy = reinterpret_cast<const BYTE*>(unit)[GU_ACTIVE_PROXY_OFFSET];
        m_unitIpNet = HostToNet32(unit->ipAddress);
    }
    // In single-site mode the list stays as delivered; otherwise it is matched against the
    // database before any control exists.
    if (m_siteArea != nullptr && !m_guSingleSite)
        BuildRegionalSiteList();
    if (record != nullptr) {
        m_versionId = record->versionNumber;
        m_creationTime = CtimeText(record->creationTime);
    }
}

// Appends a blank site for a database region that has none in the copy, provided the region is
// used by GUs or is the default one. With two sites in the record and one such region the count
// becomes 3. The table lock is held for the whole walk, including the call to
// DropUnusedRegionalSite.
void CKTRNSitesParamDlg::BuildRegionalSiteList()
{
    int count = m_regionalCount;
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db != nullptr) {
        RoutingTblLock lock(*db);
        for (RegionDBIter region = db->GetRegionDBBegin(); region != db->GetRegionDBEnd(); ++region) {
            const WORD regionId = region->first;
            if (db->GetRegionById(regionId) == nullptr)
                continue;
            bool present = false;
            // The ids are compared without a byte swap, so the map key and the record's field must
            // hold the same byte order. The search covers sites appended earlier in this walk as
            // well.
            for (int i = 0; i < count && !present; ++i)
                present = m_copy.regionalSites[i].regionIdNet == regionId;
            // The default region gets a site even when no GU uses it.
            if (present || (regionId != DEFAULT_REGIONAL_SITE_ID_RAW && !db->IsRegionUsedByGUs(regionId)))
                continue;
            // With a full array, a slot has to be freed before the append. If none can be given
            // up, this region is logged and skipped, and the walk goes on with the next one.
            if (count == MAX_REGIONAL_SITES) {
                m_regionalCount = count;
                if (!DropUnusedRegionalSite()) {
                    std::string name;
                    db->GetRegionName(regionId, name);
                    log_error("Regional site of region %s not added: all %d regional sites are in use", name.c_str(),
                              MAX_REGIONAL_SITES);
                    continue;
                }
                // The drop leaves the last slot free, so the count goes down by one here and up
                // again after the append.
                --count;
            }
            // The slot may still hold bytes that the record carried beyond its count. A zeroed
            // site also passes ValidateSite: it has no firewall and no encryption domain, and its
            // empty proxy is replaced there.
            std::memset(&m_copy.regionalSites[count], 0, sizeof(sRegionalSite));
            m_copy.regionalSites[count].regionIdNet = regionId;
            ++count;
        }
    }
    // Both counts are set together, also without a database, so the copy's own count is capped
    // like m_regionalCount.
    m_copy.regionalSitesNum = static_cast<WORD>(count);
    m_regionalCount = count;
}

// Expects a full array, because it searches all slots and treats the last one as occupied. The
// first site whose region is neither the default nor used by GUs is overwritten with the last
// site, so the order of the sites can change. It takes no lock itself and relies on the caller's.
bool CKTRNSitesParamDlg::DropUnusedRegionalSite()
{
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr)
        return false;
    sRegionalSite* sites = m_copy.regionalSites;
    for (int i = 0; i < MAX_REGIONAL_SITES; ++i) {
        if (sites[i].regionIdNet == DEFAULT_REGIONAL_SITE_ID_RAW || db->IsRegionUsedByGUs(sites[i].regionIdNet))
            continue;
        sites[i] = sites[MAX_REGIONAL_SITES - 1];
        // The moved site would otherwise be present twice. If the last slot itself was the unused
        // one, the assignment above changed nothing and this clears it.
        std::memset(&sites[MAX_REGIONAL_SITES - 1], 0, sizeof(sRegionalSite));
        return true;
    }
    // Every slot holds a used region: none is given up for the new one.
    return false;
}

// Replaces the edits held in the copy by the record's values and, if a window exists, refreshes
// the controls, which also discards input not yet collected. Either argument may be null and then
// leaves its part unchanged.
void CKTRNSitesParamDlg::UpdateFromRecord(const BYTE* siteArea, const sSystemParamsRecord* record)
{
    if (siteArea != nullptr)
        std::memcpy(&m_copy, siteArea, SitesAreaBytes(m_regionalCount));
    if (record != nullptr) {
        m_versionId = record->versionNumber;
        m_creationTime = CtimeText(record->creationTime);
    }
    if (GetSafeHwnd() != NULL_HWND)
        LoadDataToControls();
}

void CKTRNSitesParamDlg::DoDataExchange(CDataExchange* pDX)
{
    CSystemParamsPropPage::DoDataExchange(pDX);
    // The address controls are only bound here; their values move in LoadDataToControls and
    // CollectControls. UpdateData therefore transfers the texts and check boxes alone.
    DDX_Control(pDX, IDC_SITES_MASK, m_maskCtrl);
    DDX_Control(pDX, IDC_SITES_NETWORK, m_networkCtrl);
    DDX_Control(pDX, IDC_SITES_SIP_PROXY, m_sipProxyCtrl);
    DDX_Control(pDX, IDC_SITES_FIREWALL, m_firewallCtrl);
    DDX_Control(pDX, IDC_SITES_OMC_IP, m_omcIpCtrl);
    DDX_Control(pDX, IDC_SITES_COMBO, m_siteCombo);
    DDX_Control(pDX, IDC_SITES_KEY, m_keyEdit);
    DDX_Text(pDX, IDC_SITES_KEY, m_preSharedKey);
    // A DDV call has to follow the DDX call of its own control, since it reports a failure against
    // the control exchanged last.
    DDV_MaxChars(pDX, m_preSharedKey, PRESHARED_KEY_MAX_CHARS);
    DDX_Text(pDX, IDC_SITES_IKE_LIFETIME, m_ikeLifetimeText);
    DDV_MaxChars(pDX, m_ikeLifetimeText, kLifetimeMaxChars);
    DDX_Text(pDX, IDC_SITES_IPSEC_LIFETIME, m_ipSecLifetimeText);
    DDV_MaxChars(pDX, m_ipSecLifetimeText, kLifetimeMaxChars);
    DDX_Text(pDX, IDC_SITES_VERSION, m_versionId);
    DDX_Text(pDX, IDC_SITES_CREATION_TIME, m_creationTime);
    DDX_Check(pDX, IDC_SITES_ENC_DOMAIN, m_encDomainEnabled);
    DDX_Check(pDX, IDC_SITES_SHOW_KEY, m_showKey);
}

BOOL CKTRNSitesParamDlg::OnInitDialog()
{
    // The base call comes first because the data exchange it runs binds the member controls used
    // below.
    CSystemParamsPropPage::OnInitDialog();
    m_showKey = 0;  // every new window starts with the key masked
    m_siteCombo.EnableWindow(FALSE);
    m_omcIpCtrl.EnableWindow(FALSE);
    for (int id : {IDC_SITES_IKE_LIFETIME, IDC_SITES_IPSEC_LIFETIME, IDC_SITES_KEY}) {
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(FALSE);
    }
    // Everything stays disabled until a site is selected, and for good when there is no site area.
    EnableSiteControls(FALSE);
    if (m_siteArea == nullptr)
        return TRUE;
    FillSiteCombo();
    return TRUE;
}

// Maps a site index to its place in m_copy and returns a reference, so callers change the copy
// directly. SITE_INDEX_FIRST_REGIONAL + 1 is regionalSites[1]. The index is not checked: it must
// be non-negative and below SITE_INDEX_FIRST_REGIONAL + m_regionalCount.
sRegionalSite& CKTRNSitesParamDlg::Site(int index)
{
    if (index == SITE_INDEX_MAIN)
        return m_copy.mainSite.site;
    if (index == SITE_INDEX_SECONDARY)
        return m_copy.secondarySite.site;
    return m_copy.regionalSites[index - SITE_INDEX_FIRST_REGIONAL];
}

// Puts the region in front of the site name. If the region is unknown or its name cannot be read,
// the id is printed padded to three places: 7 gives "[  7] ".
std::string CKTRNSitesParamDlg::AppendSiteName(const sRegionalSite& site) const
{
    std::string text;
    std::string regionName;
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db != nullptr && db->GetRegionById(site.regionIdNet) != nullptr &&
        db->GetRegionName(site.regionIdNet, regionName) >= 0)
        text = "[" + regionName + "] ";
    else
        text = Format("[%3d] ", site.regionIdNet);
    return text + TextFromField(site.siteName, sizeof site.siteName);
}

std::string CKTRNSitesParamDlg::SiteEntryText(int index)
{
    std::string text = index == SITE_INDEX_MAIN        ? kMainEntry
                       : index == SITE_INDEX_SECONDARY ? kSecondaryEntry
                                                       : kRegionalEntry;
    // Single-site mode returns here with the role and perhaps the active mark, without looking up
    // site or region names.
    if (m_guSingleSite) {
        const bool active = (index == SITE_INDEX_MAIN && m_activeProxy == ACTIVE_PROXY_MAIN) ||
                            (index == SITE_INDEX_SECONDARY && m_activeProxy == ACTIVE_PROXY_SECONDARY) ||
                            (index >= SITE_INDEX_FIRST_REGIONAL && m_activeProxy == ACTIVE_PROXY_REGIONAL);
        if (active)
            text += kActiveProxyMark;
        return text;
    }
    return text + AppendSiteName(Site(index));
}

// Entries are added in the order of the site indexes, because the combo position is used as the
// site index. While the "Select Site ..." entry is at the top, the positions are one higher than
// the indexes.
void CKTRNSitesParamDlg::FillSiteCombo()
{
    m_siteCombo.ResetContent();
    for (int index = 0; index < SITE_INDEX_FIRST_REGIONAL + m_regionalCount; ++index)
        m_siteCombo.AddString(SiteEntryText(index));
    // A site can already be selected here, for example when Validate failed before the window
    // existed. No combo selection is made in that case; ShowPendingError notices this and makes
    // it.
    if (m_selectedSite < 0) {
        m_siteCombo.InsertString(0, kSelectSite);
        m_siteCombo.SetCurSel(0);
        m_selectSitePresent = true;
    } else {
        m_selectSitePresent = false;
    }
    m_siteCombo.EnableWindow(TRUE);
}

// Besides enabling or disabling the site's controls, this hides the button that does not belong to
// the current mode. The OMC address, the key exchange lifetimes and the final state of the key
// field are decided in LoadDataToControls.
void CKTRNSitesParamDlg::EnableSiteControls(BOOL enable)
{
    const int hiddenButton = m_guSingleSite ? IDC_SITES_CHANGE_NAME : IDC_SITES_SET_REGIONAL_ACTIVE;
    if (CWnd* button = GetDlgItem(hiddenButton))
        button->ShowWindow(SW_HIDE);
    m_firewallCtrl.EnableWindow(enable);
    m_keyEdit.EnableWindow(enable);
    m_sipProxyCtrl.EnableWindow(enable);
    if (CWnd* check = GetDlgItem(IDC_SITES_ENC_DOMAIN))
        check->EnableWindow(enable);
    // The request needs a unit address, which is set in single-site mode only.
    if (CWnd* setActive = GetDlgItem(IDC_SITES_SET_REGIONAL_ACTIVE))
        setActive->EnableWindow(enable && m_unitIpNet != 0);
    m_maskCtrl.EnableWindow(enable);
    m_networkCtrl.EnableWindow(enable);
    // Has to be last: it reads the enabled state just given to the check box and overrides that of
    // mask and network.
    ApplyEncryptionDomainRule();
}

// Mask and network can be edited only while the check box is both ticked and enabled, so a
// disabled box in view-only mode keeps them disabled too. UpdateData(TRUE) also reads the key and
// lifetime texts into the members, which matters to callers that have just loaded new values
// there.
void CKTRNSitesParamDlg::ApplyEncryptionDomainRule()
{
    UpdateData(TRUE);
    CWnd* check = GetDlgItem(IDC_SITES_ENC_DOMAIN);
    const BOOL enable = m_encDomainEnabled && check != nullptr && check->IsWindowEnabled();
    m_maskCtrl.EnableWindow(enable);
    m_networkCtrl.EnableWindow(enable);
}

void CKTRNSitesParamDlg::OnEncryptionDomainClicked()
{
    ApplyEncryptionDomainRule();
}

void CKTRNSitesParamDlg::OnShowKey()
{
    UpdateData(TRUE);
    // A password character of 0 makes the edit control show plain text.
    m_keyEdit.SetPasswordChar(m_showKey ? 0 : '*');
}

// After this the combo positions equal the site indexes. The flag makes repeated calls harmless;
// without it a second call would delete the main site's entry.
void CKTRNSitesParamDlg::RemoveSelectSiteEntry()
{
    if (!m_selectSitePresent)
        return;
    m_siteCombo.DeleteString(0);
    m_selectSitePresent = false;
}

void CKTRNSitesParamDlg::OnSiteChanged()
{
    int selection = m_siteCombo.GetCurSel();
    if (selection < 0)
        return;
    // Choosing the prompt itself changes nothing. For another choice the prompt is removed and the
    // position corrected: position 3 becomes site index 2, which is then selected again. SetCurSel
    // sends no change notification, so this handler is not entered again.
    if (m_selectSitePresent) {
        if (selection == 0)
            return;
        RemoveSelectSiteEntry();
        --selection;
        m_siteCombo.SetCurSel(selection);
    }
    // The old site is stored while m_selectedSite still points to it. If the exchange fails, the
    // combo goes back to the old site and its input stays in the controls.
    if (m_selectedSite >= 0) {
        if (!UpdateData(TRUE)) {
            m_siteCombo.SetCurSel(m_selectedSite);
            return;
        }
        CollectControls();
    }
    // Enabling comes before loading because LoadDataToControls disables controls again for
    // view-only mode and for fields that the site does not offer.
    EnableSiteControls(TRUE);
    m_selectedSite = selection;
    LoadDataToControls();
}

// Names the site in the log entry about an illegal prefix length; a regional site is identified by
// its stored name.
std::string CKTRNSitesParamDlg::SiteTitle(int index)
{
    if (index == SITE_INDEX_MAIN)
        return kMainEntry;
    if (index == SITE_INDEX_SECONDARY)
        return kSecondaryEntry;
    const sRegionalSite& site = Site(index);
    return Format("SITE %s: ", TextFromField(site.siteName, sizeof site.siteName).c_str());
}

void CKTRNSitesParamDlg::LoadDataToControls()
{
    if (m_selectedSite < 0 || GetSafeHwnd() == NULL_HWND)
        return;
    const int index = m_selectedSite;
    sRegionalSite& site = Site(index);

    // The main and secondary sites have an OMC address of their own. For a regional site the
    // control is cleared and disabled.
    const BOOL omcSite = index == SITE_INDEX_MAIN || index == SITE_INDEX_SECONDARY;
    if (omcSite)
        m_omcIpCtrl.SetAddress(index == SITE_INDEX_MAIN ? m_copy.mainSite.omcIp : m_copy.secondarySite.omcIp);
    else
        m_omcIpCtrl.ClearAddress();
    m_omcIpCtrl.EnableWindow(omcSite);
    // Key and lifetimes are common to all sites and are edited at the main site; CollectControls
    // passes them on.
    for (int id : {IDC_SITES_IKE_LIFETIME, IDC_SITES_IPSEC_LIFETIME, IDC_SITES_KEY}) {
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(index == SITE_INDEX_MAIN);
    }
    const std::string title = SiteTitle(index);

    std::string proxy = TextFromField(site.sipProxy, sizeof site.sipProxy);
    unsigned fields[4] = {};
    if (std::sscanf(proxy.c_str(), "%u.%u.%u.%u", &fields[0], &fields[1], &fields[2], &fields[3]) == 4)
        m_sipProxyCtrl.SetAddress(static_cast<BYTE>(fields[0]), static_cast<BYTE>(fields[1]),
                                  static_cast<BYTE>(fields[2]), static_cast<BYTE>(fields[3]));
    else
        m_sipProxyCtrl.ClearAddress();
    // A text that fills its field has no terminator: it is taken as shown once and then emptied.
    if (proxy.size() >= sizeof site.sipProxy)
        std::memset(site.sipProxy, 0, sizeof site.sipProxy);

    // These values have no control. They wait here from load to collect, so a normal edit returns
    // them unchanged; in single-site mode collecting stores zeros.
    for (int i = 0; i < 2; ++i)
        m_carriedValues[i] = m_guSingleSite ? 0 : site.carriedValues[i];

    m_firewallCtrl.SetAddress(site.firewallIp);
    m_preSharedKey = TextFromField(site.preSharedKey, sizeof site.preSharedKey);
    m_ikeLifetimeText = LifetimeText(site.ikeLifetime, IKE_LIFETIME_MIN, LIFETIME_MAX);
    m_ipSecLifetimeText = LifetimeText(site.ipSecLifetime, IPSEC_LIFETIME_MIN, LIFETIME_MAX);

    m_encDomainEnabled = site.supportKeyExchangeForSubnets;
    // A prefix length of 24 is shown as 255.255.255.0. CollectControls stores 255 for a mask that
    // has no prefix length, and in that case the mask as typed is shown again from m_savedMasks so
    // that the operator can correct it.
    if (site.encDomainPrefixLength <= 32) {
        m_maskCtrl.SetAddress(PrefixLengthToNetMask(static_cast<signed char>(site.encDomainPrefixLength)));
    } else {
        log_error("System Params Version %d, %s Encryption Domain Subnet is %hu, legality: 0-32", m_versionId,
                  title.c_str(), static_cast<unsigned short>(site.encDomainPrefixLength));
        m_maskCtrl.SetAddress(m_savedMasks[index]);
    }
    // The network address is stored in network order, unlike the firewall and OMC addresses, which
    // go to their controls unconverted.
    m_networkCtrl.SetAddress(NetToHost32(site.encDomainNetworkNet));

    // Runs after the enabling above so that view-only mode has the last word.
    if (m_bViewOnly) {
        for (CWnd* control : std::initializer_list<CWnd*>{&m_omcIpCtrl, &m_sipProxyCtrl, &m_firewallCtrl, &m_maskCtrl,
                                                          &m_networkCtrl, &m_keyEdit})
            control->EnableWindow(FALSE);
        for (int id : {IDC_SITES_IKE_LIFETIME, IDC_SITES_IPSEC_LIFETIME, IDC_SITES_ENC_DOMAIN}) {
            if (CWnd* control = GetDlgItem(id))
                control->EnableWindow(FALSE);
        }
    }
    // The members must reach the controls before the rule is applied, because
    // ApplyEncryptionDomainRule reads the controls back. In the other order the previous site's
    // key and lifetimes would overwrite those just loaded.
    UpdateData(FALSE);
    ApplyEncryptionDomainRule();
}

// Stores the controls into the selected site of the copy; without a window or a selection it does
// nothing. OnSiteChanged, Validate and CollectProtectedChanges test UpdateData themselves before
// calling, as the result here is TRUE in every case.
BOOL CKTRNSitesParamDlg::CollectControls()
{
    if (GetSafeHwnd() == NULL_HWND || m_selectedSite < 0)
        return TRUE;
    UpdateData(TRUE);
    const int index = m_selectedSite;
    if (index == SITE_INDEX_MAIN) {
        sRegionalSite& main = m_copy.mainSite.site;
        m_copy.mainSite.omcIp = AddressOf(m_omcIpCtrl);
        main.ikeLifetime = LifetimeFromText(m_ikeLifetimeText);
        main.ipSecLifetime = LifetimeFromText(m_ipSecLifetimeText);
        CopyToSiteField(main.preSharedKey, sizeof main.preSharedKey, m_preSharedKey);
        // Gives another site the main site's lifetimes and key, so one edit at the main site
        // reaches the secondary and all regional sites at once.
        const auto share = [&main](sRegionalSite& other) {
            other.ikeLifetime = main.ikeLifetime;
            other.ipSecLifetime = main.ipSecLifetime;
            std::memcpy(other.preSharedKey, main.preSharedKey, sizeof other.preSharedKey);
        };
        share(m_copy.secondarySite.site);
        for (int i = 0; i < m_regionalCount; ++i)
            share(m_copy.regionalSites[i]);
    } else if (index == SITE_INDEX_SECONDARY) {
        m_copy.secondarySite.omcIp = AddressOf(m_omcIpCtrl);
    }

    sRegionalSite& site = Site(index);
    BYTE proxy[4] = {};
    m_sipProxyCtrl.GetAddress(proxy[0], proxy[1], proxy[2], proxy[3]);
    CopyToSiteField(site.sipProxy, sizeof site.sipProxy, Format("%d.%d.%d.%d", proxy[0], proxy[1], proxy[2], proxy[3]));
    std::memcpy(site.carriedValues, m_carriedValues, sizeof site.carriedValues);
    site.firewallIp = AddressOf(m_firewallCtrl);
    site.supportKeyExchangeForSubnets = static_cast<BYTE>(m_encDomainEnabled);
    site.encDomainNetworkNet = HostToNet32(AddressOf(m_networkCtrl));
    // A site can still hold other values, such as a regional site just appended with zeros.
    // Storing it brings it in line with the main site.
    if (index != SITE_INDEX_MAIN) {
        const sRegionalSite& main = m_copy.mainSite.site;
        site.ikeLifetime = main.ikeLifetime;
        site.ipSecLifetime = main.ipSecLifetime;
        std::memcpy(site.preSharedKey, main.preSharedKey, sizeof site.preSharedKey);
    }
    const DWORD maskHost = AddressOf(m_maskCtrl);
    site.encDomainPrefixLength = NetMaskToPrefixLength(maskHost);
    if (site.encDomainPrefixLength == 255)
        m_savedMasks[index] = maskHost;
    return TRUE;
}

// Checks one site of the copy, stops at the first error and names the control concerned. It can
// also change the copy, for example by filling in an empty proxy.
BOOL CKTRNSitesParamDlg::ValidateSite(int index)
{
    sRegionalSite& site = Site(index);
    if (index == SITE_INDEX_MAIN && !CheckIpAddress(IDC_SITES_OMC_IP, m_copy.mainSite.omcIp, "Invalid OMC IP"))
        return FALSE;
    // The secondary site may go without an OMC address: 0 is accepted here but not exempted at the
    // main site.
    if (index == SITE_INDEX_SECONDARY && m_copy.secondarySite.omcIp != 0 &&
        !CheckIpAddress(IDC_SITES_OMC_IP, m_copy.secondarySite.omcIp, "Invalid OMC IP"))
        return FALSE;

    std::string proxy = TextFromField(site.sipProxy, sizeof site.sipProxy);
    // An empty proxy is stored as NO_SIP_PROXY_TEXT, which is exempt from the address check below.
    if (proxy.empty()) {
        proxy = NO_SIP_PROXY_TEXT;
        CopyToSiteField(site.sipProxy, sizeof site.sipProxy, proxy);
    }
    if (proxy != NO_SIP_PROXY_TEXT && !CheckSipProxyAddress(IDC_SITES_SIP_PROXY, proxy, "Invalid Proxy Addr")) {
        CopyToSiteField(site.sipProxy, sizeof site.sipProxy, proxy);
        return FALSE;
    }

    // Without a firewall address the key and lifetimes are not checked. These values come from the
    // main site, hence the hint in the messages shown for other sites.
    if (site.firewallIp != 0) {
        if (!CheckIpAddress(IDC_SITES_FIREWALL, site.firewallIp, "Invalid Firewall IP"))
            return FALSE;
        std::string key = TextFromField(site.preSharedKey, sizeof site.preSharedKey);
        if (!CheckNameChars(IDC_SITES_KEY, key, 20, "Invalid Preshared Key\n(Change through Main Site only)")) {
            CopyToSiteField(site.preSharedKey, sizeof site.preSharedKey, key);
            return FALSE;
        }
        const std::string ikeMessage =
            Format("Invalid IKE Lifetime!\nPlease insert number between %lu and %lu.\n(Change through Main Site only)",
                   static_cast<unsigned long>(IKE_LIFETIME_MIN), static_cast<unsigned long>(LIFETIME_MAX));
        if (!CheckULongRange(IDC_SITES_IKE_LIFETIME, site.ikeLifetime, LIFETIME_MAX, IKE_LIFETIME_MIN,
                             ikeMessage.c_str()))
            return FALSE;
        const std::string ipSecMessage = Format(
            "Invalid IP-Sec Lifetime!\nPlease insert number between %lu and %lu.\n(Change through Main Site only)",
            static_cast<unsigned long>(IPSEC_LIFETIME_MIN), static_cast<unsigned long>(LIFETIME_MAX));
        if (!CheckULongRange(IDC_SITES_IPSEC_LIFETIME, site.ipSecLifetime, LIFETIME_MAX, IPSEC_LIFETIME_MIN,
                             ipSecMessage.c_str()))
            return FALSE;
    }

    if (site.supportKeyExchangeForSubnets) {
        // As a signed value the mark 255 becomes -1, so one test rejects it together with 0. Legal
        // lengths are 1 to 32.
        const signed char prefix = static_cast<signed char>(site.encDomainPrefixLength);
        if (prefix > 32 || prefix <= 0) {
            return SetPendingError(IDC_SITES_MASK,
                                   std::string("Invalid Encryption Domain Subnet Mask - it must be contiguous\n") +
                                       "\"0.0.0.0\" is not legal either\n" +
                                       "(10000000=128\n 11000000=192\n 11100000=224\n 11110000=240\n" +
                                       " 11111000=248\n 11111100=252\n 11111110=254\n 11111111=255)");
        }
        if (!CheckEncryptionDomain(NetToHost32(site.encDomainNetworkNet), PrefixLengthToNetMask(prefix), index))
            return FALSE;
    }
    return TRUE;
}

// Collects the displayed site first, since the loop checks the copy, and then stops at the first
// site that fails.
BOOL CKTRNSitesParamDlg::Validate()
{
    if (GetSafeHwnd() != NULL_HWND) {
        if (!UpdateData(TRUE)) {
            m_pendingControlId = 0;
            return FALSE;
        }
        CollectControls();
    }
    for (int index = 0; index < SITE_INDEX_FIRST_REGIONAL + m_regionalCount; ++index) {
        if (ValidateSite(index))
            continue;
        // m_selectedSite is about to become a real index, and ShowPendingError compares it with
        // the combo position, so the prompt entry must be gone.
        if (GetSafeHwnd() != NULL_HWND && m_selectedSite < 0)
            RemoveSelectSiteEntry();
        m_selectedSite = index;
        return FALSE;
    }
    return TRUE;
}

// Tests whether network address and mask fit together and, with a window, offers a suggested
// address. Accepting it still returns FALSE: this validation ends, and the next one checks the new
// address.
BOOL CKTRNSitesParamDlg::CheckEncryptionDomain(DWORD networkHost, DWORD maskHost, int siteIndex)
{
    DWORD suggestionHost = 0;
    std::string question;
    if (ValidateNetworkAddress(networkHost, maskHost, &suggestionHost, &question))
        return TRUE;
    // Without a window no suggestion can be taken over, so the operator is only informed, and in
    // silent mode not even that.
    if (GetSafeHwnd() == NULL_HWND) {
        if (GetConfigDlgMode() != CONFIG_DLG_MODE_SILENT)
            show_message_box(nullptr, kSystemParamsTitle, MB_ICONQUESTION | MB_OK, "%s",
                             "Encryption Domain Subnet Mask and Network Address do not suit\n"
                             "You should change System Parameters");
        return FALSE;
    }
    if (m_selectedSite < 0)
        RemoveSelectSiteEntry();
    // The site is selected and displayed before the question so that the operator sees the fields
    // it refers to. CollectControls below also needs this index, or the suggestion would be stored
    // in another site.
    m_selectedSite = siteIndex;
    ShowPendingError(nullptr);
    if (MessageBox(question.c_str(), kSystemParamsTitle, MB_ICONQUESTION | MB_YESNO) == IDYES) {
        m_networkCtrl.SetAddress(suggestionHost);
        CollectControls();
        return FALSE;
    }
    return SetPendingError(IDC_SITES_NETWORK, kDomainDoNotSuit);
}

void CKTRNSitesParamDlg::ShowPendingError(const char* title)
{
    if (GetSafeHwnd() != NULL_HWND) {
        // A newly created window has no combo selection although a failed check has already set
        // m_selectedSite; its controls are still disabled and are enabled first.
        const int selection = m_siteCombo.GetCurSel();
        if (selection < 0)
            EnableSiteControls(TRUE);
        // Loading only on a change of site leaves the operator's input in place when the faulty
        // site is already displayed.
        if (selection != m_selectedSite) {
            m_siteCombo.SetCurSel(m_selectedSite);
            LoadDataToControls();
        }
    }
    CSystemParamsPropPage::ShowPendingError(title != nullptr ? title : "");
}

// Copies just the part of the area used by m_regionalCount sites, leaving the bytes behind it
// alone. That count can be higher than the record's was, so the buffer needs room for the appended
// sites.
void CKTRNSitesParamDlg::WriteBackToRecord()
{
    if (m_siteArea == nullptr)
        return;
    CollectControls();
    std::memcpy(m_siteArea, &m_copy, SitesAreaBytes(m_regionalCount));
}

void CKTRNSitesParamDlg::OnOK()
{
    WriteBackToRecord();
    CSystemParamsPropPage::OnOK();
}

// Stores the page's data like OnOK but without calling the base class's OnOK.
void CKTRNSitesParamDlg::SaveControlsToData()
{
    WriteBackToRecord();
}

// Appends a text for each OMC address that differs from the record and returns TRUE if neither
// does. A failed exchange also returns FALSE but adds no text. Must run before WriteBackToRecord,
// after which copy and record are equal.
BOOL CKTRNSitesParamDlg::CollectProtectedChanges(std::vector<std::string>& changes)
{
    if (m_siteArea == nullptr)
        return TRUE;
    if (GetSafeHwnd() != NULL_HWND) {
        if (!UpdateData(TRUE))
            return FALSE;
        CollectControls();
    }
    const auto* record = reinterpret_cast<const sSitesArea*>(m_siteArea);
    BOOL unchanged = TRUE;
    if (m_copy.mainSite.omcIp != record->mainSite.omcIp) {
        changes.push_back("VELDRAN Sites Parameters, Main Site, OMC IP");
        unchanged = FALSE;
    }
    if (m_copy.secondarySite.omcIp != record->secondarySite.omcIp) {
        changes.push_back("VELDRAN Sites Parameters, Secondary Site, OMC IP");
        unchanged = FALSE;
    }
    return unchanged;
}

// Takes back the OMC addresses alone; other edits in the copy remain. Like the comparison, it
// needs the record before the write-back.
BOOL CKTRNSitesParamDlg::RestoreProtectedFields()
{
    if (m_siteArea == nullptr)
        return TRUE;
    const auto* record = reinterpret_cast<const sSitesArea*>(m_siteArea);
    m_copy.mainSite.omcIp = record->mainSite.omcIp;
    m_copy.secondarySite.omcIp = record->secondarySite.omcIp;
    // Without the reload the next CollectControls would read the rejected address from the control
    // into the copy again.
    if (GetSafeHwnd() != NULL_HWND)
        LoadDataToControls();
    return TRUE;
}

// Only sends the request. m_activeProxy is not changed, so the active mark in the combo stays
// where it was while this page is open.
void CKTRNSitesParamDlg::OnSetRegionalProxyActive()
{
    Udp_messanger* messenger = GetUdpMessanger();
    if (messenger == nullptr || !messenger->SendSetRegionalProxyMsg(m_unitIpNet))
        return;
    MessageBox("Your request to change active proxy sent successfully.\nTo check status of your request reopen this "
               "dialog in about 5 minutes.",
               "Active proxy setting", MB_OK);
}

void CKTRNSitesParamDlg::OnChangeName()
{
    if (m_selectedSite < 0)
        return;
    sRegionalSite& site = Site(m_selectedSite);
    CChangeNameDlg dialog(TextFromField(site.siteName, sizeof site.siteName), this);
    if (dialog.DoModal() != IDOK)
        return;
    // The name travels to the OMC and the units in a fixed field: only letters, digits, '-' and '.' go into it.
    std::string name = dialog.GetName();
    if (ReplaceIllegalNameChars(name))
        MessageBox("A site name can contain only alphanumeric symbols, '-' and '.'.\n"
                   "Other characters were replaced by '-'.",
                   "Change Name", MB_ICONEXCLAMATION | MB_OK);
    // The name is cut to SITE_NAME_MAX_CHARS characters plus the terminator and goes into the
    // copy; the record receives it at the write-back.
    CopyToSiteField(site.siteName, SITE_NAME_MAX_CHARS + 1, name);
    const int index = m_selectedSite;
    // The entry's text is renewed by deleting it and inserting it at the same position. The index
    // can be used directly because the prompt entry is gone once a site is selected. Deleting
    // drops the selection, so it is set again.
    m_siteCombo.DeleteString(index);
    m_siteCombo.InsertString(index, SiteEntryText(index).c_str());
    m_siteCombo.SetCurSel(index);
}
