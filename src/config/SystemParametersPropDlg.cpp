/*
 * Shows a system-parameters record on a read-only page built mostly of list views. SetPageData
 * stores a pointer to the record, not a copy, so the record must stay alive while the page may
 * refresh. RefreshLists converts the values from network order as it goes and has each Fill method
 * rebuild its list in the same way: PrepareList, AddRow per line, then FitColumns. The security
 * and timer part starts hidden and is toggled by the Advanced button.
 */
#include "config/SystemParametersPropDlg.h"

#include "baselib/net_address.h"
#include "comm/IniParser.h"
#include "config/ConfigPageHelpers.h"
#include "database/ByteOrder.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Format.h"
#include "platform/MessageMap.h"
#include "platform/Notifications.h"
#include "platform/RuntimeClass.h"

namespace {

// Starting width; FitColumns replaces it once the rows are in.
constexpr int kColumnWidth = 120;
constexpr const char* kUnknown = "unknown";
constexpr DWORD kListStyle = LVS_REPORT | WS_BORDER | WS_TABSTOP;

// The labels of the hideable part have ids of their own so that ShowSecurityLists can find them;
// the labels with IDC_STATIC are not addressed by the code.
const DialogTemplateRegistration viewTemplate{{
    IDD_SYSTEM_PARAMS_VIEW,
    "System Parameters",
    330,
    290,
    WS_CHILD | WS_CAPTION | DS_CONTROL,
    {
        dlg::LText("Creation Date:", IDC_STATIC, 7, 8, 50, 8),
        dlg::EditText(IDC_SPV_CREATION_DATE, 60, 6, 120, 12, ES_READONLY | ES_AUTOHSCROLL),
        dlg::LText("Version ID:", IDC_STATIC, 190, 8, 40, 8),
        dlg::EditText(IDC_SPV_VERSION_ID, 232, 6, 40, 12, ES_READONLY | ES_AUTOHSCROLL),
        dlg::PushButton("Advanced...", IDC_SPV_ADVANCED, 278, 5, 45, 14),
        dlg::LText("VELDRAN Sites", IDC_STATIC, 7, 24, 100, 8),
        dlg::Control(WC_LISTVIEW, IDC_SPV_SITES, "", 7, 34, 316, 44, kListStyle),
        dlg::LText("Talkpath", IDC_SPV_TALKPATH_LABEL, 7, 82, 100, 8),
        dlg::Control(WC_LISTVIEW, IDC_SPV_TALKPATHS, "", 7, 92, 316, 34, kListStyle),
        dlg::GroupBox("         Firewall Security Enabled", IDC_SPV_FIREWALL_GROUP, 7, 130, 316, 72),
        dlg::AutoCheckBox("IP-Sec Enabled", IDC_SPV_IPSEC_ENABLED, 12, 141, 80, 10),
        dlg::LText("IKE (Phase 1) Properties", IDC_SPV_IKE_LABEL, 12, 154, 100, 8),
        dlg::Control(WC_LISTVIEW, IDC_SPV_IKE, "", 12, 164, 150, 34, kListStyle),
        dlg::LText("IPsec (Phase 2) Properties", IDC_SPV_IPSEC_LABEL, 168, 154, 100, 8),
        dlg::Control(WC_LISTVIEW, IDC_SPV_IPSEC, "", 168, 164, 150, 34, kListStyle),
        dlg::LText("SIP Timer Info", IDC_SPV_SIP_TIMERS_LABEL, 7, 206, 100, 8),
        dlg::Control(WC_LISTVIEW, IDC_SPV_SIP_TIMERS, "", 7, 216, 316, 68, kListStyle),
    },
}};

// Looks up the code's row and then the row's name; a null name is shown as "unknown", so a bad
// code still gives a readable cell.
std::string CodeName(BYTE code, const IdNameTable* table)
{
    const char* name = IdNameTableRowName(table, FindIdNameTableRow(code, table));
    return name != nullptr ? name : kUnknown;
}

// Takes a value in network order and prints its number without changing the unit, which is why the
// millisecond timers use it too. Stored bytes 00 00 0E 10 give "3600".
std::string SecondsText(DWORD valueNet)
{
    return Format("%lu", static_cast<unsigned long>(NetToHost32(valueNet)));
}

// Label i belongs to sipTimers[i], so the order here must follow the record's timer array.
const char* const kSipTimerLabels[SIP_TIMERS_NUM] = {
    "First Retransmission Interval (ms):",
    "Maximum Retransmission Interval (ms):",
    "Response Timeout Interval (ms):",
    "Response Timeout After Provisional Response Interval (ms):",
    "Response Timeout After Ringing Response Interval (ms):",
    "Live After Completed Interval Invite Transaction:",
    "Live After Completed Interval Transaction (ms):",
    "Maximum Live Interval (ms):",
    "Live After Confirmed Interval (ms):",
};

}  // namespace

IMPLEMENT_DYNCREATE(CSystemParametersPropDlg, CSystemParamsPropPage)

BEGIN_MESSAGE_MAP(CSystemParametersPropDlg, CSystemParamsPropPage)
ON_BN_CLICKED(IDC_SPV_ADVANCED, OnAdvanced)
END_MESSAGE_MAP()

CSystemParametersPropDlg::CSystemParametersPropDlg() : CSystemParamsPropPage(IDD_SYSTEM_PARAMS_VIEW, 0) {}

// Just stores the pointers and the mode; the controls change at the next RefreshLists.
void CSystemParametersPropDlg::SetPageData(const sSystemParamsRecord* systemParams, int mode, CPropertySheet* sheet)
{
    m_systemParams = systemParams;
    m_mode = mode;
    m_sheet = sheet;
}

void CSystemParametersPropDlg::UpdateSysParamsViewPage(const sSystemParamsRecord* systemParams)
{
    // Replaces the record pointer and keeps the mode and sheet. If there is no window yet,
    // OnInitDialog does the first fill.
    SetPageData(systemParams, m_mode, m_sheet);
    if (GetSafeHwnd() != NULL_HWND)
        RefreshLists();
}

void CSystemParametersPropDlg::DoDataExchange(CDataExchange* pDX)
{
    CSystemParamsPropPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SPV_IPSEC_ENABLED, m_ipSecEnabled);
    DDX_Control(pDX, IDC_SPV_SIP_TIMERS, m_sipTimerList);
    DDX_Control(pDX, IDC_SPV_IPSEC, m_ipSecList);
    DDX_Control(pDX, IDC_SPV_IKE, m_ikeList);
    DDX_Control(pDX, IDC_SPV_TALKPATHS, m_talkPathList);
    DDX_Control(pDX, IDC_SPV_SITES, m_sitesList);
    // The version number travels through m_versionId, so a new value becomes visible only with
    // UpdateData(FALSE), which RefreshLists calls at its end.
    DDX_Text(pDX, IDC_SPV_VERSION_ID, m_versionId);
}

BOOL CSystemParametersPropDlg::OnInitDialog()
{
    // Must precede the calls below, which use the list and button members that DoDataExchange
    // binds.
    CSystemParamsPropPage::OnInitDialog();
    ShowSecurityLists(FALSE);
    RefreshLists();
    const IniParser* settings = GetIniParser();
    // Without a settings object the button is disabled and the security part stays hidden.
    const BOOL advanced = settings != nullptr && settings->GetBool(IniVar::GU_CONFIG_ADVANCED);
    if (CWnd* button = GetDlgItem(IDC_SPV_ADVANCED))
        button->EnableWindow(advanced);
    UpdateData(FALSE);
    return TRUE;
}

void CSystemParametersPropDlg::OnAdvanced()
{
    // The IKE list stands for the whole group, since ShowSecurityLists shows and hides its
    // controls together.
    ShowSecurityLists(m_ikeList.IsWindowVisible() ? FALSE : TRUE);
}

void CSystemParametersPropDlg::ShowSecurityLists(BOOL show)
{
    for (int id : {IDC_SPV_SIP_TIMERS, IDC_SPV_IPSEC, IDC_SPV_IKE, IDC_SPV_IKE_LABEL, IDC_SPV_IPSEC_LABEL,
                   IDC_SPV_FIREWALL_GROUP, IDC_SPV_SIP_TIMERS_LABEL}) {
        if (CWnd* control = GetDlgItem(id)) {
            control->EnableWindow(show);
            control->ShowWindow(show ? SW_SHOW : SW_HIDE);
        }
    }
    // Kept out of the loop above because the loop also enables what it shows. This check box is an
    // indicator and must stay disabled on a read-only page.
    m_ipSecEnabled.ShowWindow(show ? SW_SHOW : SW_HIDE);
    m_ipSecEnabled.EnableWindow(FALSE);
}

void CSystemParametersPropDlg::RefreshLists()
{
    if (m_systemParams == nullptr || GetSafeHwnd() == NULL_HWND)
        return;
    const sSystemParamsRecord& params = *m_systemParams;
    if (CWnd* date = GetDlgItem(IDC_SPV_CREATION_DATE))
        date->SetWindowText(CtimeText(NetToHost32(params.creationTime)).c_str());
    m_versionId = Format("%d", NetToHost16(params.versionNumber));
    // Values other than 0 and 1 leave the check mark as it was.
    if (params.ipSecEnabled == 1)
        m_ipSecEnabled.SetCheck(BST_CHECKED);
    else if (params.ipSecEnabled == 0)
        m_ipSecEnabled.SetCheck(BST_UNCHECKED);
    FillSitesList();
    FillTalkPathList();
    FillIkeList();
    FillIpSecList();
    FillSipTimerList();
    UpdateData(FALSE);
}

void CSystemParametersPropDlg::PrepareList(CListCtrl& list, std::initializer_list<const char*> headings)
{
    if (list.GetItemCount() > 0)
        list.DeleteAllItems();
    // Deleting column 0 moves the next one into its place, so the loop runs until no column is
    // left. Without it each refresh would add another set of columns.
    while (list.DeleteColumn(0)) {
    }
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_GRIDLINES);
    int column = 0;
    for (const char* heading : headings)
        list.InsertColumn(column++, heading, LVCFMT_LEFT, kColumnWidth);
}

// Has to run after the rows are added, because the widths are measured from the cell texts.
void CSystemParametersPropDlg::FitColumns(CListCtrl& list)
{
    CHeaderCtrl* header = list.GetHeaderCtrl();
    const int columns = header != nullptr ? header->GetItemCount() : 0;
    for (int column = 0; column < columns; ++column)
        list.SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);  // its widest cell or its header
}

// Appends one row. The first cell creates the item and the others are set as sub-items, so the
// cell list must not be empty.
void CSystemParametersPropDlg::AddRow(CListCtrl& list, std::initializer_list<std::string> cells)
{
    const int row = list.InsertItem(list.GetItemCount(), cells.begin()->c_str());
    int column = 0;
    for (const std::string& cell : cells) {
        if (column > 0)
            list.SetItemText(row, column, cell);
        ++column;
    }
}

void CSystemParametersPropDlg::FillSitesList()
{
    PrepareList(m_sitesList, {"Site Type", "SIP IP", "OMC IP", "Firewall IP"});
    // Builds the row shared by the main and secondary sites. A non-zero serverMode marks the OMC
    // address as Active, zero as Standby; both format strings take exactly one text.
    const auto omcSiteRow = [this](const char* type, const sOmcSiteBlock& block) {
        const std::string omcIp = UnitIpText(block.omcIp);
        AddRow(m_sitesList, {type, TextFromField(block.site.sipProxy, sizeof block.site.sipProxy),
                             Format(block.serverMode != 0 ? "%s (Active)" : "%s (Standby)", omcIp.c_str()),
                             UnitIpText(block.site.firewallIp)});
    };
    omcSiteRow("Main Site", m_systemParams->mainSite);
    omcSiteRow("Secondary Site", m_systemParams->secondarySite);
    // Reads slot 0 of the regional sites. The empty third cell keeps the firewall address under
    // its own heading.
    const sRegionalSite& regional = m_systemParams->regionalSites[0];
    AddRow(m_sitesList, {"Regional Site", TextFromField(regional.sipProxy, sizeof regional.sipProxy), "",
                         UnitIpText(regional.firewallIp)});
    FitColumns(m_sitesList);
}

void CSystemParametersPropDlg::FillTalkPathList()
{
    PrepareList(m_talkPathList, {"Talkpath Type", "Encoding Type", "Frame Duration"});
    AddRow(m_talkPathList, {"Dispatcher", CodeName(m_systemParams->d2dEncoding, &EncodingTypeNames),
                            CodeName(m_systemParams->d2dFrameDuration, &FrameDurations)});
    AddRow(m_talkPathList, {"Radio", CodeName(m_systemParams->radioEncoding, &EncodingTypeNames),
                            CodeName(m_systemParams->radioFrameDuration, &FrameDurations)});
    FitColumns(m_talkPathList);
}

void CSystemParametersPropDlg::FillIkeList()
{
    // Two blank headings still create two columns, one for the label and one for the value; AddRow
    // needs both to exist.
    PrepareList(m_ikeList, {"", ""});
    AddRow(m_ikeList, {"Key exchange encryption:", CodeName(m_systemParams->ikeEncryption, &IkeEncryptionAlgorithms)});
    AddRow(m_ikeList, {"Data integrity:", CodeName(m_systemParams->ikeIntegrity, &IntegrityAlgorithms)});
    // The lifetime is stored per site; the main site's value is the one shown, here and in
    // FillIpSecList.
    AddRow(m_ikeList, {"IKE Lifetime (sec):", SecondsText(m_systemParams->mainSite.site.ikeLifetime)});
    FitColumns(m_ikeList);
}

void CSystemParametersPropDlg::FillIpSecList()
{
    PrepareList(m_ipSecList, {"", ""});
    AddRow(m_ipSecList,
           {"IPsec data encryption:", CodeName(m_systemParams->ipSecEncryption, &IpsecEncryptionAlgorithms)});
    AddRow(m_ipSecList, {"Data integrity:", CodeName(m_systemParams->ipSecIntegrity, &IntegrityAlgorithms)});
    AddRow(m_ipSecList, {"Security Protocol:", CodeName(m_systemParams->ipSecProtocol, &SecurityProtocols)});
    AddRow(m_ipSecList, {"IPSec Lifetime (sec):", SecondsText(m_systemParams->mainSite.site.ipSecLifetime)});
    FitColumns(m_ipSecList);
}

void CSystemParametersPropDlg::FillSipTimerList()
{
    PrepareList(m_sipTimerList, {"", ""});
    // The index pairs each label with its timer; SIP_TIMERS_NUM bounds both arrays.
    for (int i = 0; i < SIP_TIMERS_NUM; ++i)
        AddRow(m_sipTimerList, {kSipTimerLabels[i], SecondsText(m_systemParams->sipTimers[i])});
    FitColumns(m_sipTimerList);
}
