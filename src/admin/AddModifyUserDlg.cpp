/*
 * Runs the dialog in which an administrator adds a user, changes one, or looks at one received as
 * a record, and turns the input into a record to send. The caller sets the mode and the received
 * record before the dialog opens; OnInitDialog then prepares the controls and ApplyMode fills them
 * for that mode. Region, county and PSAP form a chain in which each choice decides the entries of
 * the next. On OK the fields are checked and copied into members, because the controls are gone
 * once the dialog closes. BuildUserRecord works from those members afterwards and wipes the
 * password, so it is called once per OK.
 */
#include "admin/AddModifyUserDlg.h"

#include "admin/AdminMessages.h"
#include "baselib/omc_errors.h"
#include "comm/LoginData.h"
#include "controls/field_validators.h"
#include "database/RoutingTblIterator.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Format.h"
#include "platform/MessageMap.h"
#include "platform/Prompts.h"
#include "platform/WindowMessages.h"

#include <cstring>

namespace {

// A drop-down list allows picking but no typing, so the row index and its item data are enough to
// read a choice.
constexpr DWORD kComboStyle = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

// The password edit is read-only and masked. Its text is set only by program code: OnSetPassword
// puts the new password there and ApplyMode clears it.
const DialogTemplateRegistration addModifyUserTemplate{{
    IDD_ADD_MODIFY_USER,
    "Add / Modify User",
    380,
    290,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        dlg::LText("User Name", IDC_STATIC, 10, 12, 60, 8),
        dlg::EditText(IDC_USER_NAME, 75, 10, 100, 14),
        dlg::LText("Password", IDC_STATIC, 190, 12, 49, 8),
        dlg::EditText(IDC_USER_PASSWORD, 240, 10, 70, 14, ES_PASSWORD | ES_READONLY | ES_AUTOHSCROLL),
        dlg::PushButton("Set Password", IDC_USER_SET_PASSWORD, 315, 10, 58, 14),
        dlg::LText("Full Name", IDC_STATIC, 10, 32, 60, 8),
        dlg::EditText(IDC_USER_FULL_NAME, 75, 30, 235, 14),
        dlg::LText("E-mail", IDC_STATIC, 10, 52, 60, 8),
        dlg::EditText(IDC_USER_EMAIL_NAME, 75, 50, 105, 14),
        dlg::CText("@", IDC_STATIC, 182, 52, 10, 8),
        dlg::EditText(IDC_USER_EMAIL_DOMAIN, 195, 50, 115, 14),
        dlg::LText("Office Phone", IDC_STATIC, 10, 72, 60, 8),
        dlg::EditText(IDC_USER_OFFICE_PHONE, 75, 70, 100, 14),
        dlg::LText("Mobile Phone", IDC_STATIC, 190, 72, 49, 8),
        dlg::EditText(IDC_USER_MOBILE_PHONE, 240, 70, 70, 14),
        dlg::LText("User Type", IDC_STATIC, 10, 92, 60, 8),
        dlg::ComboBox(IDC_USER_TYPE, 75, 90, 100, 120, kComboStyle),
        dlg::LText("PTT Priority", IDC_STATIC, 190, 92, 49, 8),
        dlg::ComboBox(IDC_USER_PTT_PRIORITY, 240, 90, 70, 120, kComboStyle),
        dlg::LText("Region", IDC_STATIC, 10, 112, 60, 8),
        dlg::ComboBox(IDC_USER_REGION, 75, 110, 100, 120, kComboStyle),
        dlg::LText("County", IDC_STATIC, 190, 112, 49, 8),
        dlg::ComboBox(IDC_USER_COUNTY, 240, 110, 70, 120, kComboStyle),
        dlg::LText("PSAP", IDC_STATIC, 10, 132, 60, 8),
        dlg::ComboBox(IDC_USER_PSAP, 75, 130, 100, 120, kComboStyle),
        dlg::LText("Agency", IDC_STATIC, 190, 132, 49, 8),
        dlg::ComboBox(IDC_USER_AGENCY, 240, 130, 70, 120, kComboStyle),
        dlg::LText("Groups (click the privilege column to change a group's privilege)", IDC_STATIC, 10, 152, 300, 8),
        dlg::Control(WC_LISTVIEW, IDC_USER_GROUP_LIST, "", 10, 164, 300, 96,
                     LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP),
        dlg::PushButton("Choose Groups", IDC_USER_CHOOSE_GROUPS, 315, 164, 58, 14),
        dlg::DefPushButton("OK", IDOK, 110, 268, 60, 14),
        dlg::PushButton("Cancel", IDCANCEL, 200, 268, 60, 14),
    },
}};

// The edits that are cleared and enabled as a group. The password edit isn't among them, as it
// must stay read-only and is cleared separately.
const int kTextEdits[] = {IDC_USER_NAME,         IDC_USER_FULL_NAME,    IDC_USER_EMAIL_NAME,
                          IDC_USER_EMAIL_DOMAIN, IDC_USER_OFFICE_PHONE, IDC_USER_MOBILE_PHONE};

// Selects the entry with exactly this text. If there is none the first entry is chosen, and an
// empty combo gets no selection, so the result may differ from the name asked for.
void SelectByName(CComboBox& combo, const std::string& name)
{
    int index = combo.FindStringExact(-1, name.c_str());
    combo.SetCurSel(index >= 0 ? index : (combo.GetCount() > 0 ? 0 : -1));
}

// The id is kept as the row's item data, apart from the shown text. Without a selection the result
// is 0.
WORD SelectedIdNet(const CComboBox& combo)
{
    int index = combo.GetCurSel();
    return index < 0 ? 0 : static_cast<WORD>(combo.GetItemData(index));
}

// Overwrites the characters before clearing, since clear alone only sets the length and leaves the
// old text in the buffer.
void Wipe(std::string& text)
{
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

}  // namespace

BEGIN_MESSAGE_MAP(CAddModifyUserDlg, CDialog)
ON_BN_CLICKED(IDC_USER_CHOOSE_GROUPS, OnChooseGroups)
ON_CBN_SELCHANGE(IDC_USER_COUNTY, OnSelchangeCounty)
ON_CBN_SELCHANGE(IDC_USER_REGION, OnSelchangeRegion)
ON_BN_CLICKED(IDC_USER_SET_PASSWORD, OnSetPassword)
ON_NOTIFY(LVN_COLUMNCLICK, IDC_USER_GROUP_LIST, OnGroupColumnClick)
ON_NOTIFY(LVN_KEYDOWN, IDC_USER_GROUP_LIST, OnGroupKeyDown)
ON_WINDOW_MESSAGE(WM_COMBOLIST_GET_ITEMS, OnGetComboItems)
END_MESSAGE_MAP()

CAddModifyUserDlg::CAddModifyUserDlg(CWnd* parent) : CDialog(IDD_ADD_MODIFY_USER, parent), m_changePasswordDlg(this) {}

// The received record has a password field of its own, so it is zeroed along with the typed
// password.
CAddModifyUserDlg::~CAddModifyUserDlg()
{
    Wipe(m_password);
    std::memset(m_receivedRecord, 0, sizeof m_receivedRecord);
}

// Has to be called before the dialog opens, because ApplyMode reads the record while the dialog
// starts up. The buffer is zeroed first, so a short record is followed by zeros and nothing of an
// earlier user remains. A longer one is cut at the buffer's size, and null leaves an empty record
// with status 0.
void CAddModifyUserDlg::SetReceivedRecord(const BYTE* record, std::size_t length)
{
    std::memset(m_receivedRecord, 0, sizeof m_receivedRecord);
    if (record != nullptr)
        std::memcpy(m_receivedRecord, record, std::min(length, sizeof m_receivedRecord));
}

// Binds the control members and moves text between edits and members, in the direction UpdateData
// asks for. Each length check stands right after the exchange of its field, because a failed check
// refers to the control exchanged last. On reading, such a failure makes UpdateData return FALSE,
// which stops OnOK.
void CAddModifyUserDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_USER_OFFICE_PHONE, m_officePhoneEdit);
    DDX_Control(pDX, IDC_USER_MOBILE_PHONE, m_mobilePhoneEdit);
    DDX_Control(pDX, IDC_USER_SET_PASSWORD, m_setPasswordButton);
    DDX_Control(pDX, IDC_USER_FULL_NAME, m_fullNameEdit);
    DDX_Control(pDX, IDC_USER_GROUP_LIST, m_groupList);
    DDX_Control(pDX, IDC_USER_NAME, m_userNameEdit);
    DDX_Control(pDX, IDOK, m_okButton);
    DDX_Control(pDX, IDC_USER_CHOOSE_GROUPS, m_chooseGroupsButton);
    DDX_Control(pDX, IDC_USER_EMAIL_NAME, m_emailNameEdit);
    DDX_Control(pDX, IDC_USER_EMAIL_DOMAIN, m_emailDomainEdit);
    DDX_Control(pDX, IDC_USER_PASSWORD, m_passwordEdit);
    DDX_Control(pDX, IDC_USER_PTT_PRIORITY, m_pttCombo);
    DDX_Control(pDX, IDC_USER_TYPE, m_typeCombo);
    DDX_Control(pDX, IDC_USER_REGION, m_regionCombo);
    DDX_Control(pDX, IDC_USER_AGENCY, m_agencyCombo);
    DDX_Control(pDX, IDC_USER_PSAP, m_psapCombo);
    DDX_Control(pDX, IDC_USER_COUNTY, m_countyCombo);
    DDX_Text(pDX, IDC_USER_EMAIL_NAME, m_emailName);
    DDX_Text(pDX, IDC_USER_EMAIL_DOMAIN, m_emailDomain);
    DDX_Text(pDX, IDC_USER_PASSWORD, m_password);
    DDV_MaxChars(pDX, m_password, 15);
    DDX_Text(pDX, IDC_USER_FULL_NAME, m_fullName);
    DDV_MaxChars(pDX, m_fullName, 39);
    DDX_Text(pDX, IDC_USER_NAME, m_userName);
    DDV_MaxChars(pDX, m_userName, 15);
    DDX_Text(pDX, IDC_USER_MOBILE_PHONE, m_mobilePhone);
    DDV_MaxChars(pDX, m_mobilePhone, 20);
    DDX_Text(pDX, IDC_USER_OFFICE_PHONE, m_officePhone);
    DDV_MaxChars(pDX, m_officePhone, 20);
}

BOOL CAddModifyUserDlg::OnInitDialog()
{
    // The base call runs the data exchange that binds the control members, so it must come before
    // any of them is used.
    CDialog::OnInitDialog();
    m_officePhoneEdit.LimitText(19);
    m_mobilePhoneEdit.LimitText(19);
    m_emailNameEdit.LimitText(19);
    m_emailDomainEdit.LimitText(19);
    m_fullNameEdit.LimitText(39);
    m_userNameEdit.LimitText(15);
    m_pttCombo.ResetContent();
    // Priority p sits in row p - 1. FillFromReceivedRecord and ReadOutgoingValues rely on that:
    // priority 1 is row 0 and priority 8 is row 7.
    for (int priority = 1; priority <= 8; ++priority)
        m_pttCombo.AddString(std::to_string(priority));
    FillTypeCombo();
    InitGroupList(m_groupList);
    m_groups[0] = {};
    // Fills the dialog for its mode, so it comes after the priority entries and the group list's
    // columns are in place.
    ApplyMode();
    // Keeps the dialog above other windows. The two flags make the zero position and size count
    // for nothing.
    SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return TRUE;
}

// Offers only the user types that the logged-in user may assign, looked up by that user's own
// type. When there is no table for it, a message is shown and the combo gets a single fixed entry
// and is disabled.
void CAddModifyUserDlg::FillTypeCombo()
{
    m_typeCombo.ResetContent();
    const IdNameTable* table = AssignableUserTypesFor(GetLoggedInUserData().userType);
    if (table != nullptr) {
        FillComboFromIdNameTable(m_typeCombo, table);
        return;
    }
    MessageBox("Your user type does not allow you handling users!", "User Error", MB_OK | MB_ICONERROR);
    int index = m_typeCombo.AddString("Local Dispatcher");
    // The type is stored as item data because FillFromReceivedRecord and ReadOutgoingValues go by
    // that value. The row number differs with the table in use.
    m_typeCombo.SetItemData(index, USER_TYPE_LOCAL_DISPATCHER);
    m_typeCombo.EnableWindow(FALSE);
}

void CAddModifyUserDlg::EnableControl(int id, BOOL enable)
{
    if (CWnd* control = GetDlgItem(id))
        control->EnableWindow(enable);
}

// Clears everything left from an earlier use, then takes one of three ways. Plain modify fills
// from the record and ends; plain add gets empty fields and fresh territory lists. The remaining
// modes show the received record again, with a send button and, if the record reports a failure,
// an error message.
void CAddModifyUserDlg::ApplyMode()
{
    // The mode may also hold the number of the add-user message. It is turned into the plain add
    // mode first, so that the comparisons below and in Validate and BuildUserRecord recognize it.
    if (m_mode == static_cast<int>(WM_ADD_USER_REQUEST))
        m_mode = USER_DLG_ADD;
    for (int id : kTextEdits)
        SetDlgItemText(id, "");
    SetDlgItemText(IDC_USER_PASSWORD, "");
    EnableControl(IDC_USER_NAME, TRUE);
    m_groupList.DeleteAllItems();
    m_okButton.SetWindowText("OK");
    FillTypeCombo();
    if (m_mode == USER_DLG_MODIFY) {
        SetWindowText("Modify User");
        FillFromReceivedRecord();
        return;
    }
    // Must run before the fills, as it removes the combo selections that they set.
    PrepareFields();
    if (m_mode == USER_DLG_ADD) {
        SetWindowText("Add User");
        FillTerritoryForNewUser();
        return;
    }
    SetWindowText(m_mode == USER_DLG_DETAILS     ? "User Details"
                  : m_mode == USER_DLG_ADD_AGAIN ? "Add User"
                                                 : "Modify User");
    FillFromReceivedRecord();
    m_okButton.SetWindowText("Send to OMC");
    const auto& head = *reinterpret_cast<const sUserRecordHead*>(m_receivedRecord);
    // A negative status in the record means the request failed. The details mode only displays a
    // user and shows no error.
    if ((m_mode == USER_DLG_ADD_AGAIN || m_mode == USER_DLG_MODIFY_AGAIN) && head.status < 0) {
        std::string error = GetOMCErrorString(head.status);
        std::string name = FieldText(head.userName, sizeof head.userName);
        MessageBox(
            Format("%s An error occured while trying to add/modify user [%s]!", error.c_str(), name.c_str()).c_str(),
            "Add/Modify user error", MB_OK | MB_ICONERROR);
        // The dialog goes on as a normal add or modify so the user can correct the input and send
        // again. BuildUserRecord picks the add request only for USER_DLG_ADD; left in the "again"
        // mode, a repeated add would go out as a modify.
        m_mode = m_mode == USER_DLG_ADD_AGAIN ? USER_DLG_ADD : USER_DLG_MODIFY;
        SetFocus();
    }
}

// Enables the inputs and removes the selections. In the three modes that show a record again, the
// user name and county controls are left alone, as FillFromReceivedRecord deals with them.
void CAddModifyUserDlg::PrepareFields()
{
    const bool again = m_mode == USER_DLG_DETAILS || m_mode == USER_DLG_ADD_AGAIN || m_mode == USER_DLG_MODIFY_AGAIN;
    for (int id : kTextEdits)
        if (!(again && id == IDC_USER_NAME))
            EnableControl(id, TRUE);
    for (CComboBox* combo : {&m_agencyCombo, &m_psapCombo, &m_regionCombo, &m_pttCombo, &m_typeCombo, &m_countyCombo}) {
        if (again && combo == &m_countyCombo)
            continue;
        combo->SetCurSel(-1);
        combo->EnableWindow(TRUE);
    }
    SetDlgItemText(IDC_USER_PASSWORD, "");
    m_chooseGroupsButton.EnableWindow(TRUE);
    m_okButton.EnableWindow(TRUE);
}

// Shows the record's values in the controls. The text fields have a fixed size, which is passed
// with each one to tell FieldText how far it may read.
void CAddModifyUserDlg::FillFromReceivedRecord()
{
    const auto& head = *reinterpret_cast<const sUserRecordHead*>(m_receivedRecord);
    const sUserDetails& details = head.details;
    SetDlgItemText(IDC_USER_NAME, FieldText(head.userName, sizeof head.userName));
    SetDlgItemText(IDC_USER_FULL_NAME, FieldText(details.fullName, sizeof details.fullName));
    EnableControl(IDC_USER_FULL_NAME, TRUE);
    std::string email = FieldText(details.email, sizeof details.email);
    std::size_t at = email.find('@');
    SetDlgItemText(IDC_USER_EMAIL_NAME, email.substr(0, at));
    SetDlgItemText(IDC_USER_EMAIL_DOMAIN, at == std::string::npos ? std::string() : email.substr(at + 1));
    EnableControl(IDC_USER_EMAIL_NAME, TRUE);
    EnableControl(IDC_USER_EMAIL_DOMAIN, TRUE);
    // Turns the priority into its row: 5 selects row 4. A priority of 0 gives -1, no selection,
    // and Validate then asks for one.
    m_pttCombo.SetCurSel(static_cast<int>(details.pttPriority) - 1);
    // If the record's type isn't among those the logged-in user may assign, nothing stays selected
    // and Validate asks for a choice.
    m_typeCombo.SetCurSel(-1);
    for (int i = 0; i < m_typeCombo.GetCount(); ++i)
        if (m_typeCombo.GetItemData(i) == details.userType)
            m_typeCombo.SetCurSel(i);
    SetDlgItemText(IDC_USER_OFFICE_PHONE, FieldText(details.officePhone, sizeof details.officePhone));
    SetDlgItemText(IDC_USER_MOBILE_PHONE, FieldText(details.mobilePhone, sizeof details.mobilePhone));
    FillTerritoryFromRecord(details.territory);
    int groups = UserRecordGroupCount(m_receivedRecord, sizeof m_receivedRecord);
    // The group entries follow the fixed head of the record without a gap, so the first one starts
    // at the head's size.
    const auto* entries = reinterpret_cast<const sUserGroupEntry*>(m_receivedRecord + sizeof(sUserRecordHead));
    for (int i = 0; i < groups; ++i) {
        int row = m_groupList.InsertItem(i, FieldText(entries[i].groupName, sizeof entries[i].groupName).c_str());
        m_groupList.SetItemData(row, entries[i].groupIdNet);
        // Only the value 1 means view and operate; any other is shown as view only.
        // ReadOutgoingValues compares against this same text to get the number back.
        m_groupList.SetItemText(row, 1, entries[i].privilege == 1 ? PRIVILEGE_VIEW_AND_OPERATE : PRIVILEGE_VIEW_ONLY);
    }
    m_okButton.EnableWindow(TRUE);
    m_chooseGroupsButton.EnableWindow(TRUE);
    // An existing user's name can't be edited, since the name tells which user the change is for.
    // A repeated add is the exception: the name may be the very thing to correct.
    if (m_mode != USER_DLG_ADD_AGAIN) {
        m_setPasswordButton.ShowWindow(SW_SHOW);
        EnableControl(IDC_USER_NAME, FALSE);
    }
}

// Only agency and region can be chosen at first. County and PSAP start empty and disabled, because
// their entries depend on the region.
void CAddModifyUserDlg::FillTerritoryForNewUser()
{
    if (CRoutingTblIterator* db = GetRoutingTbl()) {
        db->FillAgencyCombo(m_agencyCombo);
        db->FillRegionCombo(m_regionCombo);
    }
    m_agencyCombo.SetCurSel(-1);
    m_regionCombo.SetCurSel(-1);
    m_agencyCombo.EnableWindow(TRUE);
    m_regionCombo.EnableWindow(TRUE);
    m_countyCombo.ResetContent();
    m_psapCombo.ResetContent();
    m_countyCombo.EnableWindow(FALSE);
    m_psapCombo.EnableWindow(FALSE);
    m_regionIdNet = m_countyIdNet = m_psapIdNet = m_agencyIdNet = 0;
}

// Fills and selects from the top of the chain down. Without a database the combos are left as they
// are.
void CAddModifyUserDlg::FillTerritoryFromRecord(const sResourceTerritory& territory)
{
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr)
        return;
    std::string name;
    db->FillAgencyCombo(m_agencyCombo);
    db->GetAgencyName(territory.agencyIdNet, name);
    SelectByName(m_agencyCombo, name);
    db->FillRegionCombo(m_regionCombo);
    db->GetRegionName(territory.regionIdNet, name);
    SelectByName(m_regionCombo, name);
    if (m_regionCombo.GetCount() > 0) {
        m_regionCombo.EnableWindow(TRUE);
        // The counties are those of the region now selected, not of the record's region id. If
        // that region is unknown here, SelectByName has fallen back to the first one, and this
        // keeps the county list in line with what is shown. The PSAP list follows the selected
        // county in the same way.
        db->FillCountyComboOfRegion(m_countyCombo, SelectedIdNet(m_regionCombo));
        db->GetCountyName(territory.countyIdNet, name);
        SelectByName(m_countyCombo, name);
    }
    if (m_countyCombo.GetCount() > 0) {
        db->FillPsapComboOfCounty(m_psapCombo, SelectedIdNet(m_countyCombo));
        const char* psap = db->GetPsapName(territory.psapIdNet);
        // A PSAP the database doesn't know comes back as null, from which no string can be made,
        // so empty text is looked up instead.
        SelectByName(m_psapCombo, psap != nullptr ? psap : "");
    }
    m_psapCombo.EnableWindow(TRUE);
    m_regionIdNet = m_countyIdNet = m_psapIdNet = m_agencyIdNet = 0;
}

void CAddModifyUserDlg::FillPsapsOfSelectedCounty()
{
    if (CRoutingTblIterator* db = GetRoutingTbl())
        db->FillPsapComboOfCounty(m_psapCombo, SelectedIdNet(m_countyCombo));
}

void CAddModifyUserDlg::OnSelchangeCounty()
{
    FillPsapsOfSelectedCounty();
}

// A new region replaces the counties and, through the county then selected, the PSAPs as well.
void CAddModifyUserDlg::OnSelchangeRegion()
{
    if (CRoutingTblIterator* db = GetRoutingTbl())
        db->FillCountyComboOfRegion(m_countyCombo, SelectedIdNet(m_regionCombo));
    // With no county there can be no PSAP. The list is emptied so that a PSAP of the former region
    // can't stay selected, and Validate then refuses the input.
    if (m_countyCombo.GetCount() == 0) {
        m_psapCombo.ResetContent();
        m_psapCombo.EnableWindow(FALSE);
        return;
    }
    FillPsapsOfSelectedCounty();
}

// The chooser is given this dialog's own group list, which is also what Validate and
// ReadOutgoingValues read.
void CAddModifyUserDlg::OnChooseGroups()
{
    ChooseGroups(m_groupList, this);
    SetFocus();
}

// The new password goes only into the read-only edit; m_password gets it at the next
// UpdateData(TRUE). The other dialog's copy is wiped at once, as that dialog is a member and lives
// on after closing.
void CAddModifyUserDlg::OnSetPassword()
{
    if (m_changePasswordDlg.DoModal() == IDOK) {
        SetDlgItemText(IDC_USER_PASSWORD, m_changePasswordDlg.m_newPassword);
        Wipe(m_changePasswordDlg.m_newPassword);
    }
    SetFocus();
}

void CAddModifyUserDlg::OnGroupColumnClick(NMHDR* header, LRESULT* result)
{
    OnColumnClick(header, result, m_groupList);
}

// The Insert key does the same as the choose button. Other keys go to the handler shared by such
// lists.
void CAddModifyUserDlg::OnGroupKeyDown(NMHDR* header, LRESULT* result)
{
    if (reinterpret_cast<const NMLVKEYDOWN*>(header)->wVKey == VK_INSERT) {
        OnChooseGroups();
        *result = 0;
        return;
    }
    OnListKeyDown(header, result, m_groupList);
}

// Supplies the choices for editing a cell in place. The request's list is cleared first, so
// anything but the privilege column of the group list gets no choices.
LRESULT CAddModifyUserDlg::OnGetComboItems(const ComboListItemsRequest& request)
{
    std::vector<std::string>* list = request.items;
    list->clear();
    CWnd* focus = CWnd::GetFocus();
    // While a cell is being edited the focus may be in a child window of the list, so children
    // count as the list too.
    bool inList = focus != nullptr && (focus == &m_groupList || m_groupList.IsChild(focus));
    if (inList && request.column == 1) {
        list->push_back(PRIVILEGE_VIEW_ONLY);
        list->push_back(PRIVILEGE_VIEW_AND_OPERATE);
    }
    return TRUE;
}

// Shows the message, then moves the focus to the control to correct. It returns FALSE always, so
// that Validate can report and leave in one statement.
BOOL CAddModifyUserDlg::Refuse(const char* text, const char* caption, int focusId)
{
    MessageBox(text, caption, MB_OK | MB_ICONEXCLAMATION);
    if (CWnd* control = GetDlgItem(focusId))
        control->SetFocus();
    return FALSE;
}

// Stops at the first problem, so one message is shown at a time. It tests e-mail and phone through
// members but the combos and the group list directly, so UpdateData(TRUE) must have run before.
BOOL CAddModifyUserDlg::Validate()
{
    if (!ValidateAndFixTextField(this, IDC_USER_NAME, "User Name"))
        return FALSE;
    // Only a new user needs a password; for a change, an empty one means it stays as it is. The
    // focus goes to the button because the edit can't be typed into.
    if (m_mode == USER_DLG_ADD && !ValidateTextField(this, IDC_USER_PASSWORD, "Password", FALSE)) {
        m_setPasswordButton.SetFocus();
        return FALSE;
    }
    // The address may be left out, but not by half: both parts empty passes, and a name without a
    // domain is refused.
    const bool haveName = !m_emailName.empty();
    const bool haveDomain = !m_emailDomain.empty();
    if (haveName && haveDomain) {
        if (!ValidateAndFixTextField(this, IDC_USER_EMAIL_NAME, "User E-mail") ||
            !ValidateAndFixTextField(this, IDC_USER_EMAIL_DOMAIN, "User E-mail"))
            return FALSE;
    } else if (haveName != haveDomain) {
        return Refuse("Invalid E-mail addres.\n Please enter Full E-mail address", "Missing data!",
                      IDC_USER_EMAIL_NAME);
    }
    if (m_typeCombo.GetCurSel() < 0)
        return Refuse("No user type was selected .\n Please select user type ", "Missing data!", IDC_USER_TYPE);
    if (m_pttCombo.GetCurSel() < 0)
        return Refuse("No user PTT Priority was selected.\n Please select user PTT Priority ", "Missing data!",
                      IDC_USER_PTT_PRIORITY);
    if (!m_mobilePhone.empty() && !ValidateNumericField(this, IDC_USER_MOBILE_PHONE, "Mobile Phone"))
        return FALSE;
    if (!m_officePhone.empty() && !ValidateNumericField(this, IDC_USER_OFFICE_PHONE, "Office Phone"))
        return FALSE;
    if (m_regionCombo.GetCurSel() < 0)
        return Refuse("No region was selected.\n Please select region ", "Invalid data!", IDC_USER_REGION);
    if (m_agencyCombo.GetCurSel() < 0)
        return Refuse("No Agency was selected.\n Please select Agency ", "Invalid data!", IDC_USER_AGENCY);
    if (m_countyCombo.GetCurSel() < 0)
        return Refuse("No county was selected.\n Please select county ", "Invalid data!", IDC_USER_COUNTY);
    if (m_psapCombo.GetCurSel() < 0)
        return Refuse("No PSAP was selected.\n Please select PSAP ", "Invalid data!", IDC_USER_PSAP);
    int groups = m_groupList.GetItemCount();
    if (groups == 0)
        return Refuse("No group was selected!\nPlease select at least one group", "Missing data!",
                      IDC_USER_CHOOSE_GROUPS);
    // ReadOutgoingValues copies every row into m_groups without a limit of its own, so this check
    // is what bounds it.
    if (groups > USER_RECORD_MAX_GROUPS) {
        std::string text =
            Format("%d groups were selected.\n You can't choose more than %d groups.Please change your selection!\n",
                   groups, USER_RECORD_MAX_GROUPS);
        return Refuse(text.c_str(), "Invalid data!", IDC_USER_GROUP_LIST);
    }
    return TRUE;
}

// Expects Validate to have passed: it uses the selected rows without checking for -1 and the group
// count without a limit.
void CAddModifyUserDlg::ReadOutgoingValues()
{
    m_userType = static_cast<UserType>(m_typeCombo.GetItemData(m_typeCombo.GetCurSel()));
    // Row 4 becomes priority 5, the reverse of the fill.
    m_pttPriority = static_cast<BYTE>(m_pttCombo.GetCurSel() + 1);
    m_regionIdNet = SelectedIdNet(m_regionCombo);
    m_countyIdNet = SelectedIdNet(m_countyCombo);
    m_psapIdNet = SelectedIdNet(m_psapCombo);
    m_agencyIdNet = SelectedIdNet(m_agencyCombo);
    m_groupCount = m_groupList.GetItemCount();
    for (int row = 0; row < m_groupCount; ++row) {
        sUserGroupEntry& entry = m_groups[row];
        // Zeroing the entry first removes what an earlier, longer group name left behind.
        entry = {};
        CopyField(entry.groupName, sizeof entry.groupName, m_groupList.GetItemText(row, 0));
        entry.groupIdNet = static_cast<DWORD>(m_groupList.GetItemData(row));
        entry.privilege = m_groupList.GetItemText(row, 1) == PRIVILEGE_VIEW_AND_OPERATE ? 1 : 0;
    }
}

void CAddModifyUserDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (!Validate())
        return;
    UpdateData(TRUE);  // the validators may have corrected fields
    // Has to happen before EndDialog, while the controls still exist.
    ReadOutgoingValues();
    EndDialog(IDOK);
}

void CAddModifyUserDlg::OnCancel()
{
    EndDialog(IDCANCEL);
    // The message is posted, not sent, so the parent handles it later from its message queue and
    // not inside this call.
    if (m_pParentWnd != nullptr && m_pParentWnd->GetSafeHwnd() != NULL_HWND)
        m_pParentWnd->PostMessage(WM_ACTIVATE, 0, 0);
}

// Builds the record from the members that OnOK filled; no control is read. As the password is
// wiped at the end, a second call would carry none and turn a password change into a plain modify.
void CAddModifyUserDlg::BuildUserRecord(UserRecordBytes& record)
{
    // Add mode gives the add request. Otherwise the password decides: empty gives a plain modify,
    // any text the request that also changes the password.
    BYTE id = m_mode == USER_DLG_ADD ? USER_SYSTEM_ADD
                                     : (m_password.empty() ? USER_SYSTEM_MODIFY : USER_SYSTEM_MODIFY_WTH_PASSWORD);
    InitUserRecord(record, id, m_groupCount);
    sUserRecordHead& head = record.Head();
    CopyField(head.userName, sizeof head.userName, m_userName);
    CopyField(head.password, sizeof head.password, m_password);
    sUserDetails& details = head.details;
    CopyField(details.fullName, sizeof details.fullName, m_fullName);
    if (!m_emailName.empty() && !m_emailDomain.empty())
        CopyField(details.email, sizeof details.email, m_emailName + "@" + m_emailDomain);
    CopyField(details.officePhone, sizeof details.officePhone, m_officePhone);
    CopyField(details.mobilePhone, sizeof details.mobilePhone, m_mobilePhone);
    details.pttPriority = m_pttPriority;
    details.userType = m_userType;
    // The values are assigned by position: PSAP, county, region, agency. This runs from the
    // smallest area upward, unlike the order used in ReadOutgoingValues.
    details.territory = {m_psapIdNet, m_countyIdNet, m_regionIdNet, m_agencyIdNet};
    for (int i = 0; i < std::min(m_groupCount, USER_RECORD_MAX_GROUPS); ++i)
        record.Groups()[i] = m_groups[i];
    Wipe(m_password);
}

// Closes the inner dialogs before the one they were opened from, skipping those without a window.
// EndDialog is called directly, so OnCancel doesn't run and the parent gets no activation message.
void CAddModifyUserDlg::CloseAll()
{
    if (m_groupChooser.GetSafeHwnd() != NULL_HWND)
        m_groupChooser.EndDialog(IDCANCEL);
    if (m_changePasswordDlg.GetSafeHwnd() != NULL_HWND)
        m_changePasswordDlg.EndDialog(IDCANCEL);
    if (GetSafeHwnd() != NULL_HWND)
        EndDialog(IDCANCEL);
}
