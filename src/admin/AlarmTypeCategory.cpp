/*
 * Lets the operator narrow an alarm search by level and by resource type, and writes the choice
 * into the request bytes. Each filter is a check box that enables its combo box; the click
 * handlers copy the box states into m_levelOn and m_typeOn, and WriteRequest() reads those flags
 * plus the current selections. The lists are filled once, in OnInitDialog(), before Reset() puts
 * the page into its initial state.
 */
#include "admin/AlarmTypeCategory.h"

#include "admin/AlarmHistoryRequest.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"

namespace {

const DialogTemplateRegistration typeTemplate{{
    IDD_ALARM_TYPE_CATEGORY,
    "Level / Resource Type",
    200,
    130,
    WS_CHILD | WS_CAPTION,
    {
        dlg::AutoCheckBox("Level", IDC_ALARM_LEVEL_CHECK, 7, 9, 60, 10),
        dlg::ComboBox(IDC_ALARM_LEVEL, 75, 7, 110, 60),
        dlg::AutoCheckBox("Resource Type", IDC_ALARM_TYPE_CHECK, 7, 31, 64, 10),
        dlg::ComboBox(IDC_ALARM_RESOURCE_TYPE, 75, 29, 110, 80),
    },
}};

const char* const kCategoryLevels[] = {"Error", "Warning", "Notification"};
// The order matters: a name's position ends up as the type byte of the request, so SIP at position
// 2 is sent as 2.
const char* const kTypes[] = {"GU", "Resource", "SIP", "OMC ", "DA", "ACP", "WMS"};

}  // namespace

BEGIN_MESSAGE_MAP(CAlarmTypeCategory, CPropertyPage)
ON_BN_CLICKED(IDC_ALARM_LEVEL_CHECK, OnLevelCheck)
ON_BN_CLICKED(IDC_ALARM_TYPE_CHECK, OnTypeCheck)
END_MESSAGE_MAP()

CAlarmTypeCategory::CAlarmTypeCategory() : CPropertyPage(IDD_ALARM_TYPE_CATEGORY) {}

void CAlarmTypeCategory::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ALARM_RESOURCE_TYPE, m_typeCombo);
    DDX_Control(pDX, IDC_ALARM_LEVEL, m_levelCombo);
    DDX_Check(pDX, IDC_ALARM_LEVEL_CHECK, m_levelOn);
    DDX_Check(pDX, IDC_ALARM_TYPE_CHECK, m_typeOn);
}

BOOL CAlarmTypeCategory::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // The template's items, each with its position as item data: the level and type codes of the alarm record.
    for (const char* level : kCategoryLevels)
        m_levelCombo.AddString(level);
    for (const char* type : kTypes)
        m_typeCombo.AddString(type);
    // Reset() below selects only a level, so the first type is selected here.
    m_typeCombo.SetCurSel(0);
    for (int i = 0; i < m_levelCombo.GetCount(); ++i)
        m_levelCombo.SetItemData(i, static_cast<DWORD_PTR>(i));
    for (int i = 0; i < m_typeCombo.GetCount(); ++i)
        m_typeCombo.SetItemData(i, static_cast<DWORD_PTR>(i));
    Reset();
    return TRUE;
}

void CAlarmTypeCategory::Reset()
{
    m_levelOn = FALSE;
    m_typeOn = FALSE;
    // A page gets its window when it is first activated; before that only the flags can be reset.
    if (GetSafeHwnd() == NULL_HWND)
        return;
    m_levelCombo.SetCurSel(0);
    m_levelCombo.EnableWindow(FALSE);
    m_typeCombo.EnableWindow(FALSE);
    UpdateData(FALSE);
}

void CAlarmTypeCategory::OnLevelCheck()
{
    UpdateData(TRUE);
    m_levelCombo.EnableWindow(m_levelOn);
}

void CAlarmTypeCategory::OnTypeCheck()
{
    UpdateData(TRUE);
    m_typeCombo.EnableWindow(m_typeOn);
}

// No selection yields 0, the same value as the first entry.
BYTE CAlarmTypeCategory::SelectedData(const CComboBox& combo)
{
    int selected = combo.GetCurSel();
    return selected < 0 ? 0 : static_cast<BYTE>(combo.GetItemData(selected));
}

// Bytes of a filter that is off are left untouched, so the caller passes a zeroed request. With
// the level box ticked and Warning selected, both level bytes become 1.
void CAlarmTypeCategory::WriteRequest(BYTE* request)
{
    if (m_levelOn) {
        request[history::kLevelOn] = 1;
        request[history::kLevel] = SelectedData(m_levelCombo);
    }
    if (m_typeOn) {
        request[history::kTypeOn] = 1;
        request[history::kType] = SelectedData(m_typeCombo);
    }
}
