/*
 * Restricts an alarm history request to a territory or to a single gateway unit. The check box
 * switches the whole filter, and the two radio buttons decide whether the embedded territory
 * combos or the resource button can be used. Validate should pass before WriteRequest runs,
 * because WriteRequest turns the current choice into request bytes without checking that it is
 * complete.
 */
#include "admin/ResFilterPropPage.h"

#include "admin/AdminMainWindow.h"
#include "admin/AlarmHistoryRequest.h"
#include "database/ByteOrder.h"
#include "database/RoutingTblIterator.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"

namespace {

// WS_GROUP on the first radio button and its absence on the second put both in one group, so
// checking one clears the other. The group box between them marks where OnInitDialog places the
// territory filter.
const DialogTemplateRegistration resFilterTemplate{{
    IDD_RES_FILTER,
    "",
    200,
    130,
    WS_CHILD | WS_CAPTION,
    {
        dlg::AutoCheckBox("GU Territory Filter", IDC_RES_FILTER_CHECK, 7, 7, 100, 10),
        dlg::AutoRadioButton("Territory", IDC_RES_FILTER_TERRITORY, 15, 22, 60, 10, WS_GROUP | WS_TABSTOP),
        DialogItem{WC_BUTTON, IDC_RES_FILTER_PLACE, "", 15, 34, 180, 50, BS_GROUPBOX, true},
        dlg::AutoRadioButton("GU", IDC_RES_FILTER_UNIT, 15, 92, 30, 10),
        dlg::PushButton("Select Resource", IDC_RES_FILTER_SELECT, 50, 90, 64, 14),
        dlg::EditText(IDC_RES_FILTER_NAME, 118, 91, 76, 12, ES_READONLY | ES_AUTOHSCROLL),
    },
}};

}  // namespace

BEGIN_MESSAGE_MAP(CResFilterPropPage, CPropertyPage)
ON_BN_CLICKED(IDC_RES_FILTER_CHECK, OnFilterCheck)
ON_BN_CLICKED(IDC_RES_FILTER_TERRITORY, OnTerritoryRadio)
ON_BN_CLICKED(IDC_RES_FILTER_UNIT, OnUnitRadio)
ON_BN_CLICKED(IDC_RES_FILTER_SELECT, OnSelectResource)
END_MESSAGE_MAP()

CResFilterPropPage::CResFilterPropPage() : CPropertyPage(IDD_RES_FILTER) {}

CResFilterPropPage::~CResFilterPropPage() = default;

void CResFilterPropPage::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_RES_FILTER_CHECK, m_filterOn);
    DDX_Text(pDX, IDC_RES_FILTER_NAME, m_resourceName);
}

BOOL CResFilterPropPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // The child filter must exist before Reset runs, since Reset fills its combos only when it has
    // a window.
    if (!m_filter.Create(IDD_TERRITORY_FILTERS, this))
        return FALSE;
    m_filter.EnableFilter(FALSE);
    if (CWnd* place = GetDlgItem(IDC_RES_FILTER_PLACE)) {
        CRect rect;
        place->GetWindowRect(&rect);
        // A child window is positioned in its parent's client coordinates, so the screen rectangle
        // is converted first. SWP_NOSIZE makes the zero width and height irrelevant.
        ScreenToClient(&rect);
        m_filter.SetWindowPos(nullptr, rect.left, rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    m_filter.ShowWindow(SW_SHOW);
    Reset();
    m_filter.EnableFilter(FALSE);
    return TRUE;
}

void CResFilterPropPage::Reset()
{
    // The members are cleared before the window check, so Reset also works on a page that has not
    // been created yet; OnInitDialog calls it again once the controls exist.
    m_filterOn = FALSE;
    m_resourceName.clear();
    m_resourceId = -1;
    if (GetSafeHwnd() == NULL_HWND)
        return;
    if (CWnd* select = GetDlgItem(IDC_RES_FILTER_SELECT))
        select->EnableWindow(FALSE);
    for (int id : {IDC_RES_FILTER_TERRITORY, IDC_RES_FILTER_UNIT})
        if (CWnd* radio = GetDlgItem(id))
            radio->EnableWindow(FALSE);
    CheckRadioButton(IDC_RES_FILTER_TERRITORY, IDC_RES_FILTER_UNIT, IDC_RES_FILTER_TERRITORY);
    if (m_filter.GetSafeHwnd() != NULL_HWND) {
        m_filter.FillCombos();
        m_filter.EnableFilter(FALSE);
    }
    UpdateData(FALSE);
}

// Keeps the two choices exclusive: the resource button is enabled for a unit, the territory combos
// otherwise.
void CResFilterPropPage::EnableChoice(BOOL unit)
{
    if (CWnd* select = GetDlgItem(IDC_RES_FILTER_SELECT))
        select->EnableWindow(unit);
    m_filter.EnableFilter(!unit);
}

// Switching the filter off only disables the controls. The checked radio button and the chosen
// resource stay, so switching it on again restores the earlier choice.
void CResFilterPropPage::OnFilterCheck()
{
    UpdateData(TRUE);
    for (int id : {IDC_RES_FILTER_TERRITORY, IDC_RES_FILTER_UNIT})
        if (CWnd* radio = GetDlgItem(id))
            radio->EnableWindow(m_filterOn);
    if (!m_filterOn) {
        if (CWnd* select = GetDlgItem(IDC_RES_FILTER_SELECT))
            select->EnableWindow(FALSE);
        m_filter.EnableFilter(FALSE);
        return;
    }
    EnableChoice(GetCheckedRadioButton(IDC_RES_FILTER_TERRITORY, IDC_RES_FILTER_UNIT) == IDC_RES_FILTER_UNIT);
}

void CResFilterPropPage::OnTerritoryRadio()
{
    EnableChoice(GetCheckedRadioButton(IDC_RES_FILTER_TERRITORY, IDC_RES_FILTER_UNIT) == IDC_RES_FILTER_UNIT);
}

void CResFilterPropPage::OnUnitRadio()
{
    // The shared handler asks which radio button is checked, so it serves both clicks.
    OnTerritoryRadio();
}

void CResFilterPropPage::OnSelectResource()
{
    std::string name;
    int resourceId = -1;
    // The chooser fills local variables, so a cancelled choice leaves the previous resource in
    // place.
    if (!AdminMainWindow()->ChooseResource(GetParent(), name, resourceId))
        return;
    m_resourceName = name;
    m_resourceId = resourceId;
    UpdateData(FALSE);
}

// A switched-off filter is valid whatever else is set. A unit needs both an id and a name; a
// territory is judged by the embedded filter.
BOOL CResFilterPropPage::Validate()
{
    if (GetSafeHwnd() != NULL_HWND)
        UpdateData(TRUE);
    if (!m_filterOn)
        return TRUE;
    if (GetCheckedRadioButton(IDC_RES_FILTER_TERRITORY, IDC_RES_FILTER_UNIT) == IDC_RES_FILTER_UNIT)
        return m_resourceId != -1 && !m_resourceName.empty();
    return m_filter.CheckSelection();
}

void CResFilterPropPage::WriteRequest(BYTE* request)
{
    // With the filter off the request is left untouched, so the caller's bytes stand.
    if (!m_filterOn)
        return;
    if (GetCheckedRadioButton(IDC_RES_FILTER_TERRITORY, IDC_RES_FILTER_UNIT) == IDC_RES_FILTER_UNIT) {
        request[history::kUnitOn] = 2;
        CRoutingTblIterator* db = GetRoutingTbl();
        // Validate has to rule out the id -1 beforehand, as the cast would turn it into 65535.
        auto resource = db != nullptr ? db->GetResourceById(static_cast<WORD>(m_resourceId))
                                      : std::pair<ResourceDBIter, bool>{ResourceDBIter{}, false};
        if (resource.second)
            StoreRaw16(request + history::kUnitId, db->GetResourceGUId(resource.first));
        else
            request[history::kUnitOn] = 0;
        return;
    }
    sResourceTerritory selection{};
    m_filter.GetSelection(selection);
    request[history::kTerritoryOn] = 1;
    request[history::kTerritoryLevel] = 0;
    StoreRaw16(request + history::kTerritoryId, 0);
    // The narrowest selected area wins. With region 4, county 17 and no PSAP, the level becomes 2
    // and the id 17; the region is not sent.
    if (selection.psapIdNet != 0) {
        request[history::kTerritoryLevel] = 3;
        StoreRaw16(request + history::kTerritoryId, selection.psapIdNet);
    } else if (selection.countyIdNet != 0) {
        request[history::kTerritoryLevel] = 2;
        StoreRaw16(request + history::kTerritoryId, selection.countyIdNet);
    } else if (selection.regionIdNet != 0) {
        request[history::kTerritoryLevel] = 1;
        StoreRaw16(request + history::kTerritoryId, selection.regionIdNet);
    }
    StoreRaw16(request + history::kAgencyId, selection.agencyIdNet);
    // An agency alone keeps the filter on with level 0 and id 0. With neither area nor agency
    // there is nothing to restrict, so the flag is taken back.
    if (request[history::kTerritoryLevel] == 0 && selection.agencyIdNet == 0)
        request[history::kTerritoryOn] = 0;
}
