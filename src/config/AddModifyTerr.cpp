/*
 * Runs one dialog for several jobs on a territory entity and fits its controls, title and size to
 * the job at hand. SetParams has to come before the dialog is run, because OnInitDialog calls
 * Layout, which picks the visible rows and prefilled texts from the action, level and source. On
 * OK, Validate turns the field contents into flags, and OnOK turns the first flag that applies
 * into a message and keeps the dialog open. With no flag set, Store writes the result into the
 * caller's record and the dialog closes.
 */
#include "config/AddModifyTerr.h"

#include "baselib/config_helpers.h"
#include "baselib/illegal_name_chars.h"
#include "config/TerritoryView.h"
#include "database/BaseRoutingTbl.h"
#include "database/RoutingTblIterator.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Format.h"
#include "platform/MessageMap.h"
#include "platform/Prompts.h"

#include <cstdlib>
#include <cstring>

namespace {

// The labels of the location fields, hidden with them.
constexpr int IDC_TERR_LATITUDE_LABEL = 2162;
constexpr int IDC_TERR_LONGITUDE_LABEL = 2163;

const DialogTemplateRegistration addModifyTerrTemplate{{
    IDD_ADD_MODIFY_TERR,
    "",
    300,
    110,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        dlg::LText("Name", IDC_TERR_NAME_LABEL, 10, 12, 60, 8),
        dlg::EditText(IDC_TERR_NAME, 75, 10, 80, 14),
        dlg::LText("Territory", IDC_TERR_TERRITORY_LABEL, 10, 34, 60, 8),
        dlg::ComboBox(IDC_TERR_COMBO, 75, 32, 80, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP),
        dlg::LText("Bandwidth", IDC_STATIC, 10, 56, 60, 8),
        dlg::EditText(IDC_TERR_BANDWIDTH, 75, 54, 80, 14),
        dlg::GroupBox("Geographical Location", IDC_TERR_LOCATION_GROUP, 170, 4, 120, 76),
        dlg::LText("Latitude", IDC_TERR_LATITUDE_LABEL, 176, 20, 40, 8),
        dlg::EditText(IDC_TERR_LATITUDE, 220, 18, 60, 14),
        dlg::LText("Longitude", IDC_TERR_LONGITUDE_LABEL, 176, 40, 40, 8),
        dlg::EditText(IDC_TERR_LONGITUDE, 220, 38, 60, 14),
        dlg::PushButton("Select Map\n  Location", IDC_TERR_MAP_LOCATION, 200, 58, 60, 18),
        dlg::DefPushButton("OK", IDOK, 20, 86, 50, 14),
        dlg::PushButton("Cancel", IDCANCEL, 100, 86, 50, 14),
    },
}};

// Bandwidth is entered in full but kept in the record as one byte counting steps of 64, so the
// limits are 128 / 64 = 2 and 16320 / 64 = 255, the largest value a byte can hold.
constexpr int MIN_BANDWIDTH = 128;
constexpr int MAX_BANDWIDTH = 16320;

// Succeeds only if strtod consumes the whole text: "32.5" is accepted, while "32.5x", "32.5 " and
// an empty text are not. On failure value may still have been changed, so callers should look at
// the result first.
bool ReadDouble(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0';
}

// Gives a control's rectangle in the dialog's client coordinates, the system MoveWindow expects
// for a child control. A missing control gives an all-zero rectangle.
RECT ClientRectOf(CDialog& dialog, int id)
{
    RECT rect{};
    if (CWnd* control = dialog.GetDlgItem(id)) {
        control->GetWindowRect(&rect);
        dialog.ScreenToClient(&rect);
    }
    return rect;
}

// Shown, the location group ends where the map button begins and the window reaches 25 pixels past the group;
// otherwise the window is cut off at the group's left edge.
void PlaceLocationGroup(CDialog& dialog, BOOL shown)
{
    // Both rectangles are taken before anything is moved, so the new sizes derive from the current
    // layout.
    const RECT group = ClientRectOf(dialog, IDC_TERR_LOCATION_GROUP);
    const RECT map = ClientRectOf(dialog, IDC_TERR_MAP_LOCATION);
    RECT client{};
    dialog.GetClientRect(&client);
    RECT window{};
    dialog.GetWindowRect(&window);
    // MoveWindow sets the outer size of the dialog, while the wanted width is a client width, so
    // the borders must be added back. With an outer width of 606 and a client width of 600 the
    // frame takes 6, and a group starting at 340 gives a window 346 wide when the group is cut
    // off.
    const int frameWidth = (window.right - window.left) - (client.right - client.left);
    int clientWidth = group.left;
    if (shown) {
        dialog.GetDlgItem(IDC_TERR_LOCATION_GROUP)
            ->MoveWindow(group.left, group.top, group.right - group.left, map.top - group.top);
        clientWidth = group.right + 25;
    }
    dialog.MoveWindow(window.left, window.top, clientWidth + frameWidth, window.bottom - window.top);
}

}  // namespace

BEGIN_MESSAGE_MAP(CAddModifyTerr, CDialog)
ON_EN_KILLFOCUS(IDC_TERR_BANDWIDTH, OnKillfocusBandwidth)
ON_BN_CLICKED(IDC_TERR_MAP_LOCATION, OnSelectMapLocation)
END_MESSAGE_MAP()

CAddModifyTerr::CAddModifyTerr() : CDialog(IDD_ADD_MODIFY_TERR, nullptr) {}

// Keeps the record and view pointers as they are, so both objects must outlive the dialog run.
// Nothing is shown or written here; Layout and Store use the values later.
void CAddModifyTerr::SetParams(int action, int level, sTerritoryHead* record, int source, const std::string& parentName,
                               CTerritoryView* ownerView)
{
    m_action = action;
    m_level = level;
    m_record = record;
    m_source = source;
    m_parentName = parentName;
    m_ownerView = ownerView;
}

// Binds the combo box and moves the four texts between controls and members. UpdateData(TRUE)
// reads the controls into the strings and UpdateData(FALSE) writes the strings out, so code that
// changes a string must call the latter for the user to see it.
void CAddModifyTerr::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TERR_COMBO, m_combo);
    DDX_Text(pDX, IDC_TERR_NAME, m_nameText);
    DDV_MaxChars(pDX, m_nameText, 19);
    DDX_Text(pDX, IDC_TERR_LATITUDE, m_latitudeText);
    DDX_Text(pDX, IDC_TERR_LONGITUDE, m_longitudeText);
    DDX_Text(pDX, IDC_TERR_BANDWIDTH, m_bandwidthText);
}

// The order matters: the base call runs the first data exchange, which attaches m_combo, and the
// texts are cleared before Layout because Layout may fill in the current name and bandwidth. The
// final UpdateData(FALSE) puts those values on the screen.
BOOL CAddModifyTerr::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_nameText.clear();
    m_latitudeText.clear();
    m_longitudeText.clear();
    m_bandwidthText.clear();
    m_combo.SetCurSel(-1);
    Layout();
    UpdateData(FALSE);
    return TRUE;
}

// Visibility and enabled state change together, so a hidden control cannot be operated either. An
// id without a control is ignored.
void CAddModifyTerr::ShowRow(int id, BOOL show)
{
    if (CWnd* control = GetDlgItem(id)) {
        control->ShowWindow(show ? SW_SHOW : SW_HIDE);
        control->EnableWindow(show);
    }
}

// Sets up the dialog for the stored action. Combinations without a branch of their own keep an
// empty title and the template's labels. The routing table iterator may be null, in which case the
// combo box is simply not filled.
void CAddModifyTerr::Layout()
{
    CRoutingTblIterator* db = GetRoutingTblIterator();
    // Indexed by level, so the order must match TERR_LEVEL_PSAP, TERR_LEVEL_COUNTY and
    // TERR_LEVEL_REGION (0 to 2). Level 1 with the name "Adams" gives "Modify Adams County Name";
    // the range test before the access keeps agency and group out.
    static const char* const KIND[] = {" PSAP Name", " County Name", " Region Name"};
    m_title.clear();
    switch (m_action) {
    case TERR_ACTION_ADD:
        ShowRow(IDC_TERR_TERRITORY_LABEL, FALSE);
        ShowRow(IDC_TERR_COMBO, FALSE);
        if (m_level == TERR_LEVEL_AGENCY)
            m_title = "Add New Agency";
        else if (m_level == TERR_LEVEL_PSAP)
            m_title = "Add New PSAP to " + m_parentName + " County";
        else if (m_level == TERR_LEVEL_COUNTY)
            m_title = "Add New County to " + m_parentName + " Region";
        else if (m_level == TERR_LEVEL_REGION)
            m_title = "Add New Region";
        else if (m_level == TERR_LEVEL_GROUP)
            m_title = "Add New Group";
        if (db != nullptr && m_level == TERR_LEVEL_PSAP)
            db->FillCountyCombo(m_combo);
        else if (db != nullptr && m_level == TERR_LEVEL_COUNTY)
            db->FillRegionCombo(m_combo);
        break;
    case TERR_ACTION_MODIFY:
        SetDlgItemText(IDC_TERR_NAME_LABEL, "New Name");
        // Outside the menu the entity is already chosen, so the selection row goes away and the
        // record supplies the name to edit. From the menu the user first has to pick the entity.
        if (m_source != FROM_MENU) {
            ShowRow(IDC_TERR_TERRITORY_LABEL, FALSE);
            ShowRow(IDC_TERR_COMBO, FALSE);
            if (m_level >= TERR_LEVEL_PSAP && m_level <= TERR_LEVEL_REGION)
                m_title = "Modify " + m_parentName + KIND[m_level];
            // The length is bounded by the field size because a name that fills the field would
            // have no terminator to stop at.
            if (m_record != nullptr)
                m_nameText = std::string(m_record->name, strnlen(m_record->name, sizeof m_record->name));
            if (m_level == TERR_LEVEL_PSAP && m_record != nullptr) {
                // The record counts in steps of 64 and the field shows the full number: a stored 3
                // appears as "192". Store divides by 64 again.
                m_bandwidthText = std::to_string(m_record->bandwidth * 64);
                if (CWnd* map = GetDlgItem(IDC_TERR_MAP_LOCATION))
                    map->EnableWindow(FALSE);
            }
        } else if (m_level == TERR_LEVEL_AGENCY) {
            m_title = "Modify Agency Name";
            if (db != nullptr)
                db->FillAgencyCombo(m_combo);
            SetDlgItemText(IDC_TERR_TERRITORY_LABEL, "Select Agency");
        }
        break;
    case TERR_ACTION_MOVE:
        SetDlgItemText(IDC_TERR_NAME_LABEL, "New Name");
        if (m_level == TERR_LEVEL_COUNTY) {
            ShowRow(IDC_TERR_NAME, FALSE);
            ShowRow(IDC_TERR_NAME_LABEL, FALSE);
            m_title = "Move County " + m_parentName + " To Region";
            if (db != nullptr)
                db->FillRegionCombo(m_combo);
            // Takes the county's present region out of the list, since moving it there would
            // change nothing. The loop runs from the end because a deletion shifts the later items
            // down: going upwards, the item after a deleted one would be skipped. Item data is
            // compared with parentIdNet directly, so both must use the same byte order.
            for (int i = m_combo.GetCount() - 1; i >= 0 && m_record != nullptr; --i)
                if (static_cast<WORD>(m_combo.GetItemData(i)) == m_record->parentIdNet)
                    m_combo.DeleteString(static_cast<UINT>(i));
            // Starts with nothing selected, so the user must choose the target region; Validate
            // refuses the move until then.
            m_combo.SetCurSel(-1);
            SetDlgItemText(IDC_TERR_TERRITORY_LABEL, "Select Region");
        }
        break;
    case TERR_ACTION_REMOVE:
        ShowRow(IDC_TERR_NAME, FALSE);
        ShowRow(IDC_TERR_NAME_LABEL, FALSE);
        if (m_level == TERR_LEVEL_AGENCY) {
            m_title = "Remove Agency";
            if (db != nullptr)
                db->FillAgencyCombo(m_combo);
            SetDlgItemText(IDC_TERR_TERRITORY_LABEL, "Select Agency");
        }
        break;
    default:
        break;
    }
    SetWindowText(m_title);
    // Only a new PSAP shows its location and bandwidth.
    BOOL location = m_action == TERR_ACTION_ADD && m_level == TERR_LEVEL_PSAP;
    for (int id : {IDC_TERR_LOCATION_GROUP, IDC_TERR_LATITUDE, IDC_TERR_LONGITUDE, IDC_TERR_LATITUDE_LABEL,
                   IDC_TERR_LONGITUDE_LABEL})
        ShowRow(id, location);
    // The map button stays hidden in every mode, but its rectangle is still needed:
    // PlaceLocationGroup uses its top edge as the bottom of the location group.
    ShowRow(IDC_TERR_MAP_LOCATION, FALSE);
    PlaceLocationGroup(*this, location);
}

// Note the parameter order, max before min. Both limits are inclusive, and a text that is not
// entirely a number is out of range. A "nan", which strtod can parse, fails too because its
// comparisons are false.
BOOL CAddModifyTerr::IsInRange(const std::string& text, double max, double min) const
{
    double value = 0;
    if (!ReadDouble(text, value))
        return FALSE;
    return min <= value && value <= max ? TRUE : FALSE;
}

// Takes max before min, like IsInRange. The whole text must be a decimal number within the limits
// and a multiple of 64: 192 passes, 200 fails because 200 % 64 is 8.
BOOL CAddModifyTerr::IsValidBandwidth(const std::string& text, int max, int min) const
{
    if (text.empty())
        return FALSE;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0')
        return FALSE;
    return value >= min && value <= max && value % 64 == 0 ? TRUE : FALSE;
}

// Rounds the entry down to a multiple of 64 when the field loses focus: 200 / 64 is 3, so "200"
// becomes "192". An empty field is left empty, and a text without leading digits becomes "0". The
// limits are not applied here, so "100" turns into "64".
void CAddModifyTerr::OnKillfocusBandwidth()
{
    UpdateData(TRUE);
    if (m_bandwidthText.empty())
        return;
    long value = std::strtol(m_bandwidthText.c_str(), nullptr, 10);
    m_bandwidthText = std::to_string((value / 64) * 64);
    UpdateData(FALSE);
}

// Reads the controls and records at most one problem, in the order in which the user should deal
// with them. It shows nothing itself; OnOK reads the flags.
void CAddModifyTerr::Validate()
{
    UpdateData(TRUE);
    // Flags left from an earlier press of OK must be cleared, or a corrected entry would still be
    // refused.
    m_badBandwidth = m_badLocation = m_emptyName = m_noSelection = m_nameFixed = FALSE;
    m_badLocationControl = 0;
    bool nameRequired = m_action == TERR_ACTION_ADD || m_action == TERR_ACTION_MODIFY;
    if (m_source == FROM_MENU) {
        if (m_action == TERR_ACTION_REMOVE && m_combo.GetCurSel() < 0)
            m_noSelection = TRUE;
        else if (m_action == TERR_ACTION_MODIFY && m_combo.GetCurSel() < 0)
            m_noSelection = TRUE;
        else if (nameRequired && m_nameText.empty())
            m_emptyName = TRUE;
        // ReplaceIllegalNameChars edits the name in place and tells whether it changed anything.
        // The corrected name is shown and this OK is turned down, so the user sees the new
        // spelling and has to confirm it with another OK.
        if (!m_noSelection && !m_emptyName && nameRequired && ReplaceIllegalNameChars(m_nameText)) {
            m_nameFixed = TRUE;
            UpdateData(FALSE);
        }
        return;
    }
    if (nameRequired) {
        if (m_nameText.empty()) {
            m_emptyName = TRUE;
            return;
        }
        if (ReplaceIllegalNameChars(m_nameText)) {
            m_nameFixed = TRUE;
            UpdateData(FALSE);
            return;
        }
    }
    if (m_action == TERR_ACTION_ADD && m_level == TERR_LEVEL_PSAP) {
        if (!IsInRange(m_latitudeText, get_map_left_upper_latitude(), get_map_right_lower_latitude())) {
            m_badLocation = TRUE;
            m_badLocationControl = IDC_TERR_LATITUDE;
            return;
        }
        // The corners swap roles compared with latitude: latitude grows towards the upper edge of
        // the map, longitude towards the right, so here the lower right corner gives the maximum
        // and the upper left the minimum.
        if (!IsInRange(m_longitudeText, get_map_right_lower_longitude(), get_map_left_upper_longitude())) {
            m_badLocation = TRUE;
            m_badLocationControl = IDC_TERR_LONGITUDE;
            return;
        }
        if (!IsValidBandwidth(m_bandwidthText, MAX_BANDWIDTH, MIN_BANDWIDTH)) {
            m_badBandwidth = TRUE;
            m_badLocationControl = IDC_TERR_BANDWIDTH;
        }
    }
    if (m_action == TERR_ACTION_MOVE && m_combo.GetCurSel() < 0)
        m_noSelection = TRUE;
}

// The order of the branches decides which message appears, and each one names the control that
// receives the focus.
void CAddModifyTerr::OnOK()
{
    Validate();
    std::string text;
    int focus = 0;
    if (m_noSelection) {
        text = std::string("Please select ") + (m_action == TERR_ACTION_MOVE ? "region!\n" : "agency!\n");
        focus = IDC_TERR_COMBO;
    } else if (m_emptyName) {
        text = "Empty Name!\n";
        focus = IDC_TERR_NAME;
    } else if (m_nameFixed) {
        text = std::string("Warning! Name can contain") + " only alphanumeric symbols, '-' and '.'.\n" +
               "All illegal symbols replaced with '-'.\n";
        focus = IDC_TERR_NAME;
    } else if (m_badLocation && m_level == TERR_LEVEL_PSAP) {
        if (m_badLocationControl == IDC_TERR_LATITUDE)
            text = Format("Invalid latitude value!\nPlease insert number between %f and %f.",
                          get_map_right_lower_latitude(), get_map_left_upper_latitude());
        else
            text = Format("Invalid longitude value!\nPlease insert number between %f and %f.",
                          get_map_left_upper_longitude(), get_map_right_lower_longitude());
        focus = m_badLocationControl;
    } else if (m_badBandwidth && m_level == TERR_LEVEL_PSAP) {
        text = Format("Invalid bandwidth value!\nPlease insert number between %d and %d, divisible by 64.",
                      MIN_BANDWIDTH, MAX_BANDWIDTH);
        focus = IDC_TERR_BANDWIDTH;
    }
    // A non-empty text is the sign of failure. The dialog then stays open and the record is
    // untouched, since Store runs only after this point.
    if (!text.empty()) {
        ::MessageBox(GetSafeHwnd(), text.c_str(), m_title.c_str(), MB_OK | MB_ICONEXCLAMATION);
        if (CWnd* control = GetDlgItem(focus))
            control->SetFocus();
        return;
    }
    Store();
    EndDialog(IDOK);
}

// Writes the accepted entries into the caller's record. Without a record nothing is stored, though
// OnOK still ends the dialog with IDOK.
void CAddModifyTerr::Store()
{
    if (m_record == nullptr)
        return;
    // Clears the whole field first so that no rest of a longer old name remains, then copies at
    // most one byte less than the field holds, which keeps the name terminated.
    auto putName = [this](const std::string& name) {
        std::memset(m_record->name, 0, sizeof m_record->name);
        std::memcpy(m_record->name, name.data(), std::min<std::size_t>(name.size(), sizeof m_record->name - 1));
    };
    int selection = m_combo.GetCurSel();
    // Each item's data carries the entity's id. No selection gives id 0.
    WORD selectedId = selection >= 0 ? static_cast<WORD>(m_combo.GetItemData(selection)) : 0;
    bool parentLevel = m_level == TERR_LEVEL_PSAP || m_level == TERR_LEVEL_COUNTY;
    if (m_source == FROM_MENU) {
        if (m_action == TERR_ACTION_ADD) {
            putName(m_nameText);
            if (parentLevel)
                m_record->parentIdNet = selectedId;
        } else if (m_action == TERR_ACTION_REMOVE) {
            m_record->idNet = selectedId;
            // The name field is hidden when removing, so the name comes from the chosen list item,
            // and the parent id is looked up in the routing table because the dialog does not ask
            // for it.
            putName(selection >= 0 ? m_combo.GetLBText(selection) : std::string());
            if (parentLevel)
                if (CRoutingTblIterator* db = GetRoutingTblIterator())
                    m_record->parentIdNet = db->GetTerritoryParentId(selectedId, m_level);
        } else if (m_action == TERR_ACTION_MODIFY) {
            m_record->idNet = selectedId;
            putName(m_nameText);
            if (parentLevel)
                m_record->parentIdNet = selectedId;
            if (m_level == TERR_LEVEL_PSAP)
                m_record->bandwidth = static_cast<BYTE>(std::atoi(m_bandwidthText.c_str()) / 64);
        }
    }
    // This part runs for every source, after the menu part. Outside the menu idNet is not written,
    // so the caller must have set it; a removal from there leaves the record as it came.
    if (m_action == TERR_ACTION_MODIFY) {
        putName(m_nameText);
        if (m_level == TERR_LEVEL_PSAP)
            m_record->bandwidth = static_cast<BYTE>(std::atoi(m_bandwidthText.c_str()) / 64);
    } else if (m_action == TERR_ACTION_MOVE) {
        // A move changes only the parent; the county's own id and name stay as the caller supplied
        // them.
        m_record->parentIdNet = selectedId;
    } else if (m_action == TERR_ACTION_ADD && m_level != TERR_LEVEL_GROUP) {
        putName(m_nameText);
        if (m_level == TERR_LEVEL_PSAP) {
            double latitude = 0;
            double longitude = 0;
            ReadDouble(m_latitudeText, latitude);
            ReadDouble(m_longitudeText, longitude);
            m_record->latitude = latitude;
            m_record->longitude = longitude;
            // The bandwidth of a new PSAP goes to the owner view instead of the record, and in
            // full: 192 is passed as 192, not as 3. Without a view it is dropped.
            if (m_ownerView != nullptr)
                m_ownerView->SetNewPsapBandwidth(std::atoi(m_bandwidthText.c_str()));
        }
    }
}
