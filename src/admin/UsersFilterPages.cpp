/*
 * Builds three property pages from in-code dialog templates and turns their ticked criteria into a
 * users-filter request and a log line. In each page a check box sets a flag and enables the
 * controls behind it, and Validate, FillRequest and FilterLogText work from that flag. Validate
 * has to pass first: the personal page's other two methods use the combo selections without
 * testing for -1. Reset switches the criteria off again and copes with a page that has no window.
 */
#include "admin/UsersFilterPages.h"

#include "controls/field_validators.h"
#include "database/RoutingTblIterator.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/MessageMap.h"

#include <cstring>

namespace {

// Holds no CBS_SORT, so rows keep their insertion order; the PTT priority is worked out from the
// row index and depends on that.
constexpr DWORD kFilterComboStyle = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kPageStyle = WS_CHILD | WS_CAPTION | DS_CONTROL;

// The dialog id here must be the one the page's constructor passes to CPropertyPage; the control
// ids must match the message map and DoDataExchange.
const DialogTemplateRegistration personalTemplate{{
    IDD_USER_PERSONAL_DETAILS,
    "Personal Details",
    220,
    150,
    kPageStyle,
    {
        dlg::AutoCheckBox(" User Name Prefix", IDC_FILTER_PREFIX_CHECK, 10, 14, 80, 10),
        dlg::EditText(IDC_FILTER_PREFIX, 100, 12, 100, 14),
        dlg::AutoCheckBox(" Type", IDC_FILTER_TYPE_CHECK, 10, 40, 80, 10),
        dlg::ComboBox(IDC_FILTER_TYPE, 100, 38, 100, 120, kFilterComboStyle),
        dlg::AutoCheckBox(" PTT Priority", IDC_FILTER_PTT_CHECK, 10, 66, 80, 10),
        dlg::ComboBox(IDC_FILTER_PTT, 100, 64, 100, 120, kFilterComboStyle),
    },
}};

// The group box is a placeholder: OnInitDialog takes its position for the territory child dialog
// and then hides it.
const DialogTemplateRegistration locationTemplate{{
    IDD_USER_LOCATION_FILTER,
    "Location Details",
    220,
    150,
    kPageStyle,
    {
        dlg::AutoCheckBox(" Filter by location", IDC_FILTER_TERRITORY_CHECK, 10, 10, 120, 10),
        dlg::GroupBox("", IDC_FILTER_TERRITORY_BOX, 6, 26, 208, 118),
    },
}};

const DialogTemplateRegistration groupsTemplate{{
    IDD_USER_GROUPS_FILTER,
    "Group Management Details",
    220,
    150,
    kPageStyle,
    {
        dlg::AutoCheckBox(" Filter by group", IDC_FILTER_GROUP_CHECK, 10, 10, 120, 10),
        dlg::Control(WC_LISTVIEW, IDC_FILTER_GROUP_LIST, "", 10, 26, 140, 110,
                     LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP),
        dlg::PushButton("Choose Groups", IDC_FILTER_CHOOSE_GROUPS, 156, 26, 58, 14),
    },
}};

// An id of 0 means no restriction at that level, so it is logged as "All" and the name is ignored,
// e.g. " [County Name: All]".
std::string TerritoryLogPart(const char* label, WORD idNet, const std::string& name)
{
    return std::string(" [") + label + ": " + (idNet == 0 ? std::string("All") : name) + "]";
}

}  // namespace

// ---- Personal details ----

BEGIN_MESSAGE_MAP(CUserPersonalDetPage, CPropertyPage)
ON_BN_CLICKED(IDC_FILTER_PTT_CHECK, OnPttCheck)
ON_BN_CLICKED(IDC_FILTER_PREFIX_CHECK, OnPrefixCheck)
ON_BN_CLICKED(IDC_FILTER_TYPE_CHECK, OnTypeCheck)
END_MESSAGE_MAP()

CUserPersonalDetPage::CUserPersonalDetPage() : CPropertyPage(IDD_USER_PERSONAL_DETAILS) {}

void CUserPersonalDetPage::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FILTER_PTT, m_pttCombo);
    DDX_Control(pDX, IDC_FILTER_TYPE, m_typeCombo);
    DDX_Control(pDX, IDC_FILTER_PREFIX, m_prefixEdit);
    DDX_Text(pDX, IDC_FILTER_PREFIX, m_prefix);
    DDX_Check(pDX, IDC_FILTER_PTT_CHECK, m_pttFlag);
    DDX_Check(pDX, IDC_FILTER_PREFIX_CHECK, m_prefixFlag);
    DDX_Check(pDX, IDC_FILTER_TYPE_CHECK, m_typeFlag);
}

BOOL CUserPersonalDetPage::OnInitDialog()
{
    // Has to run first: the base call performs the data exchange that binds the combo and edit
    // members used below.
    CPropertyPage::OnInitDialog();
    m_pttCombo.ResetContent();
    // Row 0 shows "1" and row 7 shows "8", hence the index + 1 in FillRequest and FilterLogText.
    for (int priority = 1; priority <= 8; ++priority)
        m_pttCombo.AddString(std::to_string(priority));
    // 14 characters plus a terminator fit the 15 that FillRequest passes to CopyField.
    m_prefixEdit.LimitText(14);
    Reset();
    return TRUE;
}

// Refills the type combo, whose item data carries the user type, and leaves both combos without a
// selection. UpdateData(FALSE) then pushes the cleared flags and prefix to the controls, so the
// members must be cleared before it.
void CUserPersonalDetPage::Reset()
{
    if (GetSafeHwnd() == NULL_HWND)
        return;
    m_pttFlag = m_prefixFlag = m_typeFlag = FALSE;
    m_prefix.clear();
    m_typeCombo.ResetContent();
    FillComboFromIdNameTable(m_typeCombo, &g_allUserTypesTable);
    m_pttCombo.SetCurSel(-1);
    m_typeCombo.SetCurSel(-1);
    UpdateData(FALSE);
    m_pttCombo.EnableWindow(FALSE);
    m_typeCombo.EnableWindow(FALSE);
    m_prefixEdit.EnableWindow(FALSE);
}

// Switching off drops the selection, so ticking the box again forces a fresh choice before
// Validate passes. Focus comes after enabling because a disabled window can't take it.
void CUserPersonalDetPage::OnComboCheck(BOOL on, CComboBox& combo)
{
    if (!on)
        combo.SetCurSel(-1);
    combo.EnableWindow(on);
    if (on)
        combo.SetFocus();
}

void CUserPersonalDetPage::OnPttCheck()
{
    m_pttFlag = IsDlgButtonChecked(IDC_FILTER_PTT_CHECK) ? TRUE : FALSE;
    OnComboCheck(m_pttFlag, m_pttCombo);
}

void CUserPersonalDetPage::OnTypeCheck()
{
    m_typeFlag = IsDlgButtonChecked(IDC_FILTER_TYPE_CHECK) ? TRUE : FALSE;
    OnComboCheck(m_typeFlag, m_typeCombo);
}

// Unlike the combos, the edit keeps its text when switched off; the flag alone keeps that text out
// of the request.
void CUserPersonalDetPage::OnPrefixCheck()
{
    m_prefixFlag = IsDlgButtonChecked(IDC_FILTER_PREFIX_CHECK) ? TRUE : FALSE;
    m_prefixEdit.EnableWindow(m_prefixFlag);
    if (m_prefixFlag)
        m_prefixEdit.SetFocus();
}

BOOL CUserPersonalDetPage::Validate()
{
    // Without a window no box can be ticked, so there is nothing to reject.
    if (GetSafeHwnd() == NULL_HWND)
        return TRUE;
    UpdateData(TRUE);
    if (m_prefixFlag && !ValidateAndFixTextField(this, IDC_FILTER_PREFIX, "User Name Prefix"))
        return FALSE;
    if (m_typeFlag && m_typeCombo.GetCurSel() < 0) {
        MessageBox("No user type was selected.\n Please select user type ", "Missing data!",
                   MB_OK | MB_ICONEXCLAMATION);
        m_typeCombo.SetFocus();
        return FALSE;
    }
    if (m_pttFlag && m_pttCombo.GetCurSel() < 0) {
        MessageBox("No user Ptt Priority was selected.\n Please select user Ptt Priority ", "Invalid data!",
                   MB_OK | MB_ICONEXCLAMATION);
        m_pttCombo.SetFocus();
        return FALSE;
    }
    // Reads the controls a second time so that m_prefix matches the edit even if the field
    // validator rewrote its text.
    UpdateData(TRUE);
    return TRUE;
}

// Writes a value and its flag for each ticked criterion and leaves the fields of the others as the
// caller set them. Relies on Validate having refreshed m_prefix and ruled out a selection of -1.
void CUserPersonalDetPage::FillRequest(sUsersFilterRequest& request)
{
    if (m_prefixFlag) {
        request.userNamePrefixFlag = 1;
        CopyField(request.userNamePrefix, 15, m_prefix);
    }
    if (m_pttFlag) {
        request.pttPriorityFlag = 1;
        // Row 4 gives priority 5.
        request.pttPriority = static_cast<BYTE>(m_pttCombo.GetCurSel() + 1);
    }
    if (m_typeFlag) {
        request.userTypeFlag = 1;
        // The type comes from the row's item data, not its index, so the order of the rows doesn't
        // matter.
        request.userType = static_cast<UserType>(m_typeCombo.GetItemData(m_typeCombo.GetCurSel()));
    }
}

std::string CUserPersonalDetPage::FilterLogText()
{
    std::string text;
    if (m_prefixFlag)
        text += " [User Login Prefix: " + m_prefix + "]";
    if (m_pttFlag)
        text += " [User PTT Priority: " + std::to_string(m_pttCombo.GetCurSel() + 1) + "]";
    if (m_typeFlag)
        text +=
            " [User Type: " + UserTypeName(static_cast<int>(m_typeCombo.GetItemData(m_typeCombo.GetCurSel()))) + "]";
    return text;
}

// ---- Location ----

BEGIN_MESSAGE_MAP(CResourceFilter, CPropertyPage)
ON_BN_CLICKED(IDC_FILTER_TERRITORY_CHECK, OnTerritoryCheck)
END_MESSAGE_MAP()

CResourceFilter::CResourceFilter() : CPropertyPage(IDD_USER_LOCATION_FILTER), m_filter(this) {}

void CResourceFilter::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_FILTER_TERRITORY_CHECK, m_territoryFlag);
}

BOOL CResourceFilter::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    m_filter.SetAllOption(TRUE);
    // On failure the filter has no window, a state that Validate tests for before it asks for a
    // selection.
    if (!m_filter.Create(IDD_TERRITORY_FILTERS, this))
        return FALSE;
    if (CWnd* box = GetDlgItem(IDC_FILTER_TERRITORY_BOX)) {
        CRect rect;
        box->GetWindowRect(&rect);
        // GetWindowRect yields screen coordinates, while a child window is placed in its parent's
        // client coordinates. SWP_NOSIZE makes the two zero sizes below irrelevant.
        ScreenToClient(&rect);
        m_filter.SetWindowPos(nullptr, rect.left, rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        box->ShowWindow(SW_HIDE);
    }
    m_filter.ShowWindow(SW_SHOW);
    m_filter.EnableFilter(FALSE);
    return TRUE;
}

void CResourceFilter::Reset()
{
    // Cleared before the window test, so FillRequest and FillLevelFilter skip the territory even
    // when the page has no window.
    m_territoryFlag = FALSE;
    if (GetSafeHwnd() == NULL_HWND)
        return;
    UpdateData(FALSE);
    m_filter.FillCombos();
    m_filter.EnableFilter(FALSE);
}

void CResourceFilter::OnTerritoryCheck()
{
    m_territoryFlag = IsDlgButtonChecked(IDC_FILTER_TERRITORY_CHECK) ? TRUE : FALSE;
    m_filter.EnableFilter(m_territoryFlag);
}

BOOL CResourceFilter::Validate()
{
    if (!m_territoryFlag || m_filter.GetSafeHwnd() == NULL_HWND)
        return TRUE;
    return m_filter.CheckSelection();
}

void CResourceFilter::FillRequest(sUsersFilterRequest& request)
{
    if (!m_territoryFlag)
        return;
    request.territoryFlag = 1;
    m_filter.GetSelection(request.territory);
}

std::string CResourceFilter::FilterLogText()
{
    if (!m_territoryFlag)
        return {};
    sResourceTerritory selection{};
    m_filter.GetSelection(selection);
    std::string region;
    std::string county;
    std::string agency;
    std::string psap;
    // Without a routing table the names stay empty, but levels with id 0 are still logged as
    // "All".
    if (CRoutingTblIterator* db = GetRoutingTbl()) {
        db->GetRegionName(selection.regionIdNet, region);
        db->GetCountyName(selection.countyIdNet, county);
        db->GetAgencyName(selection.agencyIdNet, agency);
        const char* name = db->GetPsapName(selection.psapIdNet);
        // Constructing a std::string from a null pointer is undefined, so a missing name becomes
        // an empty one.
        psap = name != nullptr ? name : "";
    }
    return TerritoryLogPart("Region Name", selection.regionIdNet, region) +
           TerritoryLogPart("County Name", selection.countyIdNet, county) +
           TerritoryLogPart("PSAP Name", selection.psapIdNet, psap) +
           TerritoryLogPart("Agency Name", selection.agencyIdNet, agency);
}

// Reduces the territory to its narrowest chosen level, tested in the order PSAP (3), county (2),
// region (1), none (0). Byte 22 is the on flag, 23 the level, 24 the id of that level and 26 the
// agency id. With a region and a county chosen but no PSAP, the level is 2 with the county's id.
// The record is left untouched when the filter is off.
void CResourceFilter::FillLevelFilter(BYTE* record)
{
    if (!m_territoryFlag)
        return;
    sResourceTerritory selection{};
    m_filter.GetSelection(selection);
    BYTE* level = record + 22;
    level[0] = 1;
    WORD idNet = 0;
    if (selection.psapIdNet != 0) {
        level[1] = 3;
        idNet = selection.psapIdNet;
    } else if (selection.countyIdNet != 0) {
        level[1] = 2;
        idNet = selection.countyIdNet;
    } else if (selection.regionIdNet != 0) {
        level[1] = 1;
        idNet = selection.regionIdNet;
    } else {
        level[1] = 0;
    }
    // Copied bytewise, which needs no alignment and keeps the ids in the byte order they are
    // stored in.
    std::memcpy(level + 2, &idNet, sizeof idNet);
    std::memcpy(level + 4, &selection.agencyIdNet, sizeof selection.agencyIdNet);
    // With "All" at every level and no agency nothing is narrowed, so the filter is marked off
    // again.
    if (level[1] == 0 && selection.agencyIdNet == 0)
        level[0] = 0;
}

// ---- Groups ----

BEGIN_MESSAGE_MAP(CUserFilterGroupsPage, CPropertyPage)
ON_BN_CLICKED(IDC_FILTER_GROUP_CHECK, OnGroupCheck)
ON_BN_CLICKED(IDC_FILTER_CHOOSE_GROUPS, OnChooseGroups)
ON_NOTIFY(LVN_COLUMNCLICK, IDC_FILTER_GROUP_LIST, OnColumnClickList)
ON_NOTIFY(LVN_KEYDOWN, IDC_FILTER_GROUP_LIST, OnKeyDownList)
END_MESSAGE_MAP()

CUserFilterGroupsPage::CUserFilterGroupsPage() : CPropertyPage(IDD_USER_GROUPS_FILTER)
{
    // Goes with the rule in Validate that exactly one group is listed.
    m_groupChooser.m_singleGroup = 1;
}

void CUserFilterGroupsPage::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FILTER_GROUP_LIST, m_groupList);
    DDX_Check(pDX, IDC_FILTER_GROUP_CHECK, m_groupFlag);
}

BOOL CUserFilterGroupsPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    Reset();
    return TRUE;
}

void CUserFilterGroupsPage::Reset()
{
    m_groupFlag = FALSE;
    if (GetSafeHwnd() == NULL_HWND)
        return;
    UpdateData(FALSE);
    InitGroupList(m_groupList);
    // Removes the second column, as indexes start at 0; column 0 stays and supplies the group name
    // for the log.
    m_groupList.DeleteColumn(1);
    m_groupList.EnableWindow(FALSE);
    if (CWnd* choose = GetDlgItem(IDC_FILTER_CHOOSE_GROUPS))
        choose->EnableWindow(FALSE);
}

void CUserFilterGroupsPage::OnGroupCheck()
{
    m_groupFlag = IsDlgButtonChecked(IDC_FILTER_GROUP_CHECK) ? TRUE : FALSE;
    m_groupList.EnableWindow(m_groupFlag);
    if (CWnd* choose = GetDlgItem(IDC_FILTER_CHOOSE_GROUPS))
        choose->EnableWindow(m_groupFlag);
}

void CUserFilterGroupsPage::OnChooseGroups()
{
    ChooseGroups(m_groupList, this);
}

void CUserFilterGroupsPage::OnColumnClickList(NMHDR* header, LRESULT* result)
{
    OnColumnClick(header, result, m_groupList);
}

void CUserFilterGroupsPage::OnKeyDownList(NMHDR* header, LRESULT* result)
{
    // Insert opens the same chooser as the button; other keys go to the shared list handler.
    if (reinterpret_cast<const NMLVKEYDOWN*>(header)->wVKey == VK_INSERT) {
        OnChooseGroups();
        *result = 0;
        return;
    }
    OnListKeyDown(header, result, m_groupList);
}

// A ticked filter needs exactly one row. Otherwise the chooser opens at once, but the result is
// still FALSE, so a group picked there counts from the next validation.
BOOL CUserFilterGroupsPage::Validate()
{
    if (!m_groupFlag || m_groupList.GetItemCount() == 1)
        return TRUE;
    MessageBox("Invalid group selection.\n You may select exactly one group!", "Invalid data!",
               MB_OK | MB_ICONEXCLAMATION);
    OnChooseGroups();
    return FALSE;
}

void CUserFilterGroupsPage::FillRequest(sUsersFilterRequest& request)
{
    if (!m_groupFlag || m_groupList.GetItemCount() == 0)
        return;
    request.groupFlag = 1;
    // Row 0 is the single group, and its item data holds the group id.
    request.groupIdNet = static_cast<DWORD>(m_groupList.GetItemData(0));
}

std::string CUserFilterGroupsPage::FilterLogText()
{
    if (!m_groupFlag || m_groupList.GetItemCount() == 0)
        return {};
    return " [Group Name: " + m_groupList.GetItemText(0, 0) + "]";
}
