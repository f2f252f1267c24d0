/*
 * Runs a pane of four drop-down lists that narrow territories by region, county, PSAP and agency,
 * and tells whether a given territory passes. A region choice refills the counties and a county
 * choice refills the PSAPs, while the agency stands apart. The item data of an entry is its id,
 * with ALL_ENTRY for "All", and SelectionValue reads it or reports NO_SELECTION. Changes are
 * posted to the parent, which can then query the filter. The lists must be attached by
 * OnInitDialog before they are filled, and the choice can be sent to the main window as a stored
 * preference.
 */
#include "controls/TerritoryFilters.h"

#include "baselib/log_core.h"
#include "controls/field_validators.h"
#include "database/RoutingTblIterator.h"
#include "platform/App.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Format.h"
#include "platform/Notifications.h"

#include <string>
#include <vector>

namespace {

// Laid out as a column of labelled lists; owners that want one row call LayoutInRow.
const DialogTemplateRegistration territoryFiltersTemplate{{
    IDD_TERRITORY_FILTERS,
    "",
    140,
    80,
    WS_CHILD,
    {
        dlg::LText("Region", IDC_FILTER_REGION_LABEL, 6, 8, 40, 8),
        dlg::ComboBox(IDC_FILTER_REGION, 50, 6, 84, 100, CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP),
        dlg::LText("County", IDC_FILTER_COUNTY_LABEL, 6, 26, 40, 8),
        dlg::ComboBox(IDC_FILTER_COUNTY, 50, 24, 84, 100, CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP),
        dlg::LText("PSAP", IDC_FILTER_PSAP_LABEL, 6, 44, 40, 8),
        dlg::ComboBox(IDC_FILTER_PSAP, 50, 42, 84, 100, CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP),
        dlg::LText("Agency", IDC_FILTER_AGENCY_LABEL, 6, 62, 40, 8),
        dlg::ComboBox(IDC_FILTER_AGENCY, 50, 60, 84, 100, CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP),
    },
}};

constexpr const char* ALL_TEXT = "All";
constexpr const char* PREFERENCES_CAPTION = "Territory Filter Preferences";

// Puts "All" (item data 0) at the top of the list and selects it.
void InsertAllAndSelect(CComboBox& combo)
{
    // InsertString puts the entry at the given index although the lists are created with CBS_SORT;
    // AddString would sort "All" in among the names.
    int index = combo.InsertString(0, ALL_TEXT);
    if (index < 0)
        return;
    combo.SetItemData(index, CTerritoryFilters::ALL_ENTRY);
    combo.SetCurSel(index);
}

// Empties the list, then gives it only "All", selected.
void ResetToAll(CComboBox& combo)
{
    combo.ResetContent();
    InsertAllAndSelect(combo);
}

// An emptied list has no selection, so SelectionValue reports NO_SELECTION for it, whereas after
// ResetToAll it reports ALL_ENTRY.
void EmptyAndDisable(CComboBox& combo)
{
    combo.ResetContent();
    combo.EnableWindow(FALSE);
}

// Selects the entry with exactly this name; none when there is no such entry.
void SelectExactName(CComboBox& combo, const std::string& name)
{
    // The search answers -1 when nothing matches, and SetCurSel(-1) clears the selection.
    combo.SetCurSel(combo.FindStringExact(-1, name.c_str()));
}

// The test is case-sensitive and matches anywhere in the name: "unknown 12" counts, "Unknown" does
// not.
bool IsUnknownName(const std::string& name)
{
    return name.find("unknown") != std::string::npos;
}

// Answers 0, while FillCombos takes only 1 as a found preference, so with this default source the
// lists start without one.
class NoPreferenceSource : public ITerritoryFilterPreferenceSource {
public:
    int GetTerritoryFilterPreferences(sResourceTerritory& prefs) override
    {
        prefs = {};
        return 0;
    }
};

}  // namespace

// ---- The preference source ----

std::shared_ptr<ITerritoryFilterPreferenceSource> DefaultService<ITerritoryFilterPreferenceSource>::Make()
{
    return std::make_shared<NoPreferenceSource>();
}

int GetTerritoryFilterPreferences(sResourceTerritory& prefs)
{
    return ServiceSlot<ITerritoryFilterPreferenceSource>::Get()->GetTerritoryFilterPreferences(prefs);
}

// ---- CTerritoryFilters ----

BEGIN_MESSAGE_MAP(CTerritoryFilters, CDialog)
ON_CBN_SELCHANGE(IDC_FILTER_REGION, OnSelchangeRegion)
ON_CBN_SELCHANGE(IDC_FILTER_COUNTY, OnSelchangeCounty)
ON_CBN_SELCHANGE(IDC_FILTER_PSAP, OnSelchangePsap)
ON_CBN_SELCHANGE(IDC_FILTER_AGENCY, OnSelchangeAgency)
END_MESSAGE_MAP()

CTerritoryFilters::CTerritoryFilters(CWnd* parent) : CDialog(IDD_TERRITORY_FILTERS, parent) {}

CTerritoryFilters::~CTerritoryFilters() = default;

void CTerritoryFilters::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FILTER_PSAP, m_psapCombo);
    DDX_Control(pDX, IDC_FILTER_REGION, m_regionCombo);
    DDX_Control(pDX, IDC_FILTER_AGENCY, m_agencyCombo);
    DDX_Control(pDX, IDC_FILTER_COUNTY, m_countyCombo);
}

BOOL CTerritoryFilters::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches the list members to their windows; they
    // cannot be disabled or filled before that.
    CDialog::OnInitDialog();
    m_psapCombo.EnableWindow(FALSE);
    m_regionCombo.EnableWindow(FALSE);
    m_agencyCombo.EnableWindow(FALSE);
    m_countyCombo.EnableWindow(FALSE);
    return FillCombos();
}

int CTerritoryFilters::SelectionValue(const CComboBox& combo)
{
    int selection = combo.GetCurSel();
    if (selection < 0)
        return NO_SELECTION;
    // Cut to 16 bits, the width in which ids are passed to the database and stored in preferences,
    // so an entry yields 0 to 65535.
    return static_cast<int>(static_cast<WORD>(combo.GetItemData(selection)));
}

// Posted rather than sent, so the parent reacts only after the current handler has finished.
// RestorePreference depends on this: it runs the change handlers midway, and the parent should
// read the lists in their final state.
void CTerritoryFilters::PostChanged()
{
    if (CWnd* parent = GetParent())
        WM_TERRITORY_FILTER_CHANGED.Post(parent->GetSafeHwnd());
}

BOOL CTerritoryFilters::FillCombos()
{
    CRoutingTblIterator* db = GetRoutingTblIterator();
    if (db == nullptr)
        return TRUE;
    db->FillAgencyComboAndSelect(m_agencyCombo);
    db->FillRegionCombo(m_regionCombo);
    // County and PSAP lists are refilled from the region below; what an earlier fill left there goes first.
    m_countyCombo.ResetContent();
    m_psapCombo.ResetContent();
    sResourceTerritory prefs = {};
    // The source is not even asked without the "All" option, because a stored id of 0 stands for
    // "All" and needs that entry to show.
    if (m_allOption && GetTerritoryFilterPreferences(prefs) == 1)
        RestorePreference(prefs);
    else
        FillWithoutPreference();
    return TRUE;
}

// Starts every filled list on "All", then applies the stored ids from the top down. Each choice is
// followed by its change handler, since the dependent list has to be filled before a name can be
// selected in it.
void CTerritoryFilters::RestorePreference(const sResourceTerritory& prefs)
{
    CRoutingTblIterator* db = GetRoutingTblIterator();
    // Without any agencies the list stays empty here, and IsInFilter then lets every agency
    // through.
    if (m_agencyCombo.GetCount() > 0)
        InsertAllAndSelect(m_agencyCombo);
    InsertAllAndSelect(m_regionCombo);
    InsertAllAndSelect(m_countyCombo);
    InsertAllAndSelect(m_psapCombo);

    m_regionCombo.EnableWindow(TRUE);
    if (m_regionCombo.GetCount() <= 0) {
        m_regionCombo.EnableWindow(FALSE);
        m_countyCombo.EnableWindow(FALSE);
        m_psapCombo.EnableWindow(FALSE);
        return;
    }
    // Id 0 needs no work: "All" is already selected.
    if (prefs.regionIdNet != 0) {
        std::string name;
        if (db->GetRegionName(prefs.regionIdNet, name) > 0)
            m_regionCombo.SelectString(-1, name.c_str());
        else
            m_regionCombo.SetCurSel(-1);
        // Selecting from code sends no CBN_SELCHANGE, so the handler is called directly. If the
        // region was not found, it empties the county list, and the count check below ends the
        // restore.
        OnSelchangeRegion();
    }

    if (m_countyCombo.GetCount() <= 0) {
        m_countyCombo.EnableWindow(FALSE);
        m_psapCombo.EnableWindow(FALSE);
        return;
    }
    if (prefs.countyIdNet != 0) {
        std::string name;
        if (db->GetCountyName(prefs.countyIdNet, name) > 0)
            SelectExactName(m_countyCombo, name);
        else
            m_countyCombo.SetCurSel(-1);
        // Fills the PSAPs of the restored county, or empties their list when the county was not
        // found.
        OnSelchangeCounty();
    }

    if (m_psapCombo.GetCount() <= 0) {
        m_psapCombo.EnableWindow(FALSE);
    } else if (prefs.psapIdNet != 0) {
        // This lookup returns the name alone, without a status, so a failed one can be told only
        // by the text.
        std::string name = db->GetPsapName(prefs.psapIdNet);
        if (IsUnknownName(name))
            m_psapCombo.SetCurSel(-1);
        else
            SelectExactName(m_psapCombo, name);
    }

    // Agencies do not depend on the region, so their list opens whenever it has entries.
    m_agencyCombo.EnableWindow(m_agencyCombo.GetCount() > 0 ? TRUE : FALSE);
    if (prefs.agencyIdNet != 0) {
        std::string name;
        if (db->GetAgencyName(prefs.agencyIdNet, name) > 0 && !IsUnknownName(name))
            SelectExactName(m_agencyCombo, name);
        else
            m_agencyCombo.SetCurSel(-1);
    }
}

// With the "All" option each list starts on "All". Without it, the lists start from the first
// region, that region's first county and the PSAPs of that county. Either way county and PSAP end
// up disabled until the user chooses a region.
void CTerritoryFilters::FillWithoutPreference()
{
    CRoutingTblIterator* db = GetRoutingTblIterator();
    if (m_allOption) {
        InsertAllAndSelect(m_agencyCombo);
        InsertAllAndSelect(m_regionCombo);
        InsertAllAndSelect(m_countyCombo);
        InsertAllAndSelect(m_psapCombo);
    } else {
        if (m_regionCombo.GetCount() <= 0) {
            m_countyCombo.EnableWindow(FALSE);
            m_psapCombo.EnableWindow(FALSE);
            return;
        }
        // Reads entry 0 directly, since the region is selected only near the end of this method.
        db->FillCountyComboOfRegion(m_countyCombo, static_cast<WORD>(m_regionCombo.GetItemData(0)));
        if (m_countyCombo.GetCount() <= 0) {
            m_countyCombo.EnableWindow(FALSE);
            m_psapCombo.EnableWindow(FALSE);
        } else {
            db->FillPsapComboOfCounty(m_psapCombo, static_cast<WORD>(m_countyCombo.GetItemData(0)));
        }
    }
    if (m_regionCombo.GetCount() > 0)
        m_regionCombo.EnableWindow(TRUE);
    m_regionCombo.SetCurSel(0);
    m_countyCombo.EnableWindow(FALSE);
    m_psapCombo.EnableWindow(FALSE);
}

// The option is set first because FillCombos decides by it whether "All" is inserted. The lists
// are disabled before the fill, not after, so that whatever the fill enables stays enabled.
void CTerritoryFilters::ShowWithAllOption()
{
    SetAllOption(TRUE);
    EnableFilter(FALSE);
    ShowWindow(SW_SHOW);
    FillCombos();
}

// Refills everything below the region. With the "All" option, a region of three counties gives a
// county list of "All" plus three and a disabled PSAP list holding just "All". A region with one
// county goes straight on to that county's PSAPs, as there is nothing to choose between.
void CTerritoryFilters::OnSelchangeRegion()
{
    CRoutingTblIterator* db = GetRoutingTblIterator();
    int region = SelectionValue(m_regionCombo);
    if (db == nullptr || region == NO_SELECTION) {
        // No region: nothing to cascade from.
        EmptyAndDisable(m_countyCombo);
        EmptyAndDisable(m_psapCombo);
        PostChanged();
        return;
    }
    if (region != ALL_ENTRY) {
        db->FillCountyComboOfRegion(m_countyCombo, static_cast<WORD>(region));
        // Reached when the county list gets no "All" entry: the option is off, or there is at most
        // one county. The PSAPs are then filled from the county that the refill left selected.
        if (!m_allOption || m_countyCombo.GetCount() <= 1) {
            if (m_countyCombo.GetCount() >= 1) {
                db->FillPsapComboOfCounty(m_psapCombo, static_cast<WORD>(SelectionValue(m_countyCombo)));
                if (m_psapCombo.GetCount() > 1)
                    InsertAllAndSelect(m_psapCombo);
            } else {
                m_countyCombo.EnableWindow(FALSE);
                EmptyAndDisable(m_psapCombo);
            }
            PostChanged();
            return;
        }
    } else {
        // Every region: no county to choose from.
        m_countyCombo.EnableWindow(FALSE);
        m_countyCombo.ResetContent();
    }
    // Both a region with several counties and "All" regions end here. PSAPs can be listed for a
    // single county only, so their list shrinks to a disabled "All".
    InsertAllAndSelect(m_countyCombo);
    m_psapCombo.EnableWindow(FALSE);
    ResetToAll(m_psapCombo);
    PostChanged();
}

// A specific county fills the PSAP list; no county empties it. Choosing "All" rebuilds the county
// list and resets the PSAPs.
void CTerritoryFilters::OnSelchangeCounty()
{
    CRoutingTblIterator* db = GetRoutingTblIterator();
    int county = SelectionValue(m_countyCombo);
    if (db == nullptr || county == NO_SELECTION) {
        EmptyAndDisable(m_psapCombo);
    } else if (county != ALL_ENTRY) {
        db->FillPsapComboOfCounty(m_psapCombo, static_cast<WORD>(county));
        if (m_allOption && m_psapCombo.GetCount() > 1)
            InsertAllAndSelect(m_psapCombo);
    } else {
        // The county list is rebuilt from the region, or left empty when no single region is
        // chosen. "All" must go in after the refill, so that it is on top and selected again.
        int region = SelectionValue(m_regionCombo);
        if (region != NO_SELECTION && region != ALL_ENTRY)
            db->FillCountyComboOfRegion(m_countyCombo, static_cast<WORD>(region));
        else
            m_countyCombo.ResetContent();
        InsertAllAndSelect(m_countyCombo);
        m_psapCombo.EnableWindow(FALSE);
        ResetToAll(m_psapCombo);
    }
    PostChanged();
}

void CTerritoryFilters::OnSelchangePsap()
{
    PostChanged();
}

void CTerritoryFilters::OnSelchangeAgency()
{
    // No other list depends on the agency, so there is nothing to refill.
    PostChanged();
}

// A list opens only when the one above it names something specific. Region "All" closes county and
// PSAP; region 3 with county "All" opens county but not PSAP; region 3 with county 12 opens both.
void CTerritoryFilters::EnableFilter(BOOL enable)
{
    m_regionCombo.EnableWindow(enable);
    m_agencyCombo.EnableWindow(enable);
    int county = SelectionValue(m_countyCombo);
    BOOL countyEnabled = enable && SelectionValue(m_regionCombo) != ALL_ENTRY && county != NO_SELECTION;
    m_countyCombo.EnableWindow(countyEnabled);
    m_psapCombo.EnableWindow(countyEnabled && county != ALL_ENTRY);
}

// The agency must match whatever the region is; region, county and PSAP are then compared from the
// top down until one of them is "All". With region 3 and county "All", a territory in region 3,
// county 12 passes, and one in region 4 does not.
BOOL CTerritoryFilters::IsInFilter(const sResourceTerritory& territory) const
{
    // A database without agencies leaves the agency list empty (it gets no "All"); that counts as "All".
    int agency = m_agencyCombo.GetCount() == 0 ? ALL_ENTRY : SelectionValue(m_agencyCombo);
    int region = SelectionValue(m_regionCombo);
    int county = SelectionValue(m_countyCombo);
    int psap = SelectionValue(m_psapCombo);
    if (agency != ALL_ENTRY && agency != territory.agencyIdNet)
        return FALSE;
    // Under "All" regions the lower lists cannot narrow anything, so they are not compared.
    if (region == ALL_ENTRY)
        return TRUE;
    if (region != territory.regionIdNet)
        return FALSE;
    if (county == ALL_ENTRY)
        return TRUE;
    if (county != territory.countyIdNet)
        return FALSE;
    return psap == ALL_ENTRY || psap == territory.psapIdNet ? TRUE : FALSE;
}

// A list without a selection yields 0, the same as "All". A caller that must tell the two apart
// has to call CheckSelection first.
void CTerritoryFilters::GetSelection(sResourceTerritory& selection) const
{
    auto idOf = [](const CComboBox& combo) {
        int value = SelectionValue(combo);
        return value == NO_SELECTION ? WORD{0} : static_cast<WORD>(value);
    };
    selection.psapIdNet = idOf(m_psapCombo);
    selection.countyIdNet = idOf(m_countyCombo);
    selection.regionIdNet = idOf(m_regionCombo);
    selection.agencyIdNet = idOf(m_agencyCombo);
}

// Any selected entry satisfies the check, "All" included. It stops at the first list without a
// selection, so the user gets one message at a time and the focus lands on the list it names.
BOOL CTerritoryFilters::CheckSelection()
{
    struct Required {
        CComboBox& combo;
        const char* text;
    };
    const Required required[] = {
        {m_regionCombo, "No region was selected.\n Please select region "},
        {m_agencyCombo, "No Agency was selected.\n Please select Agency "},
        {m_countyCombo, "No county was selected.\n Please select county "},
        {m_psapCombo, "No PSAP was selected.\n Please select PSAP "},
    };
    for (const Required& list : required) {
        if (list.combo.GetCurSel() >= 0)
            continue;
        show_message_box(this, "Invalid data!", MB_ICONEXCLAMATION, "%s", list.text);
        list.combo.SetFocus();
        return FALSE;
    }
    return TRUE;
}

// enableTop reaches only region and agency, the two lists that depend on no other; county and PSAP
// stay disabled until a region is chosen.
void CTerritoryFilters::ResetCombos(BOOL enableTop)
{
    ResetComboBox(m_regionCombo, enableTop);
    ResetComboBox(m_agencyCombo, enableTop);
    ResetComboBox(m_countyCombo, FALSE);
    ResetComboBox(m_psapCombo, FALSE);
}

// Puts the four lists side by side along the bottom of rect, each label above its list. Does
// nothing until the dialog window exists.
void CTerritoryFilters::LayoutInRow(const RECT& rect, const CWnd* insertAfter)
{
    CWnd* regionLabel = GetDlgItem(IDC_FILTER_REGION_LABEL);
    if (regionLabel == nullptr || m_regionCombo.GetSafeHwnd() == NULL_HWND)
        return;
    CRect listRect;
    // These rectangles are in screen coordinates, but only their widths and heights are used, so
    // no conversion is needed.
    m_regionCombo.GetWindowRect(&listRect);
    CRect labelRect;
    regionLabel->GetWindowRect(&labelRect);
    // With a list of 100 by 20, a label 10 high and a rect with left 10 and bottom 200, the pitch
    // is 106, lists start at 170, labels at 157, and the columns at 10, 116, 222 and 328.
    const int pitch = listRect.Width() + 6;
    const int listTop = rect.bottom - listRect.Height() - 10;
    const int labelTop = listTop - labelRect.Height() - 3;
    const int labels[] = {IDC_FILTER_REGION_LABEL, IDC_FILTER_COUNTY_LABEL, IDC_FILTER_PSAP_LABEL,
                          IDC_FILTER_AGENCY_LABEL};
    CComboBox* lists[] = {&m_regionCombo, &m_countyCombo, &m_psapCombo, &m_agencyCombo};
    for (int column = 0; column < 4; ++column) {
        const int left = rect.left + column * pitch;
        if (CWnd* label = GetDlgItem(labels[column]))
            label->SetWindowPos(insertAfter, left, labelTop, labelRect.Width(), labelRect.Height(), SWP_NOZORDER);
        lists[column]->SetWindowPos(insertAfter, left, listTop, listRect.Width(), listRect.Height(), SWP_NOZORDER);
    }
}

// Saves the selection of the four lists passed in. A region is required; agency, county or PSAP
// without a selection keep id 0, which means "All", and are named to the user afterwards.
void CTerritoryFilters::StorePreferences(CComboBox& region, CComboBox& county, CComboBox& psap, CComboBox& agency)
{
    sResourceTerritory prefs = {};
    std::vector<const char*> missing;
    if (agency.GetCurSel() < 0) {
        log_error("TerritoryFilters OnRButtonDblClk: No agency was selected.");
        missing.push_back("agency");
    } else {
        prefs.agencyIdNet = static_cast<WORD>(SelectionValue(agency));
    }
    if (region.GetCurSel() < 0) {
        log_error("TerritoryFilters OnRButtonDblClk: No region was selected.");
        region.SetFocus();
        return;
    }
    prefs.regionIdNet = static_cast<WORD>(SelectionValue(region));
    // With "All" regions, county and PSAP stay 0 and are not reported as missing. Likewise, a
    // missing county is reported alone, since without it no PSAP could be chosen.
    if (prefs.regionIdNet != 0) {
        if (county.GetCurSel() < 0) {
            log_error("TerritoryFilters OnRButtonDblClk: No county was selected.");
            missing.push_back("county");
        } else {
            prefs.countyIdNet = static_cast<WORD>(SelectionValue(county));
            if (psap.GetCurSel() < 0) {
                log_error("TerritoryFilters OnRButtonDblClk: No psap was selected.");
                missing.push_back("PSAP");
            } else {
                prefs.psapIdNet = static_cast<WORD>(SelectionValue(psap));
            }
        }
    }

    // The main window answers 1 when it kept and saved the preference.
    CWnd* mainWindow = AfxGetMainWnd();
    // Stays 0 without a main window, which leads to the failure message below.
    LRESULT stored = 0;
    if (mainWindow != nullptr)
        stored =
            WM_SET_TERRITORY_FILTER_PREFERENCE.Send(mainWindow->GetSafeHwnd(), TerritoryPreferenceNotice{&prefs, 1});
    if (stored != 1) {
        show_message_box(mainWindow, PREFERENCES_CAPTION, MB_ICONEXCLAMATION,
                         "Territory filter preferences could not be saved.");
        return;
    }
    // The preference has been stored at this point; the message only tells which lists fell back
    // to "All", for example "agency, county".
    if (!missing.empty()) {
        std::string lists;
        for (const char* name : missing)
            lists += Format("%s%s", lists.empty() ? "" : ", ", name);
        show_message_box(mainWindow, PREFERENCES_CAPTION, MB_ICONEXCLAMATION,
                         "Territory filter preferences were not set whole: no selection in %s, stored as \"All\".",
                         lists.c_str());
        return;
    }
    show_message_box(mainWindow, PREFERENCES_CAPTION, MB_ICONINFORMATION,
                     "Territory filter preferences were set successfully.");
}

void CTerritoryFilters::SavePreferences()
{
    StorePreferences(m_regionCombo, m_countyCombo, m_psapCombo, m_agencyCombo);
}

// Left empty because the base handler would end the dialog, and this child pane has to stay in its
// owner.
void CTerritoryFilters::OnOK() {}

// Passed on as the parent's own cancel command, so that cancelling acts on the owner and not on
// the pane alone.
void CTerritoryFilters::OnCancel()
{
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_COMMAND, IDCANCEL, 0);
}

BOOL CTerritoryFilters::PreTranslateMessage(MSG* msg)
{
    // Both keys are caught before the dialog's own keyboard handling. Returning TRUE marks them as
    // consumed: Enter has no effect, and Escape goes to the parent through OnCancel.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
        if (msg->wParam == VK_RETURN)
            OnOK();
        else
            OnCancel();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}
