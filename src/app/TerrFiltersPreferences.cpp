#include "app/TerrFiltersPreferences.h"

#include "app/TerritoryFilterPreference.h"
#include "platform/App.h"
#include "platform/DialogTemplate.h"

namespace {

DialogItem HiddenFilterItem(DialogItem item)
{
    item.hidden = true;
    return item;
}

const DialogTemplateRegistration terrFiltersPreferencesTemplate{{
    IDD_TERR_FILTERS_PREFERENCES,
    "Territory Filters Preferences",
    191,
    159,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        dlg::Control(WC_STATIC, IDC_STATIC, "", 7, 7, 177, 120, SS_ETCHEDFRAME),
        HiddenFilterItem(dlg::GroupBox("", IDC_FILTER_PLACE, 20, 20, 150, 95)),
        dlg::DefPushButton("Save", IDOK, 7, 138, 50, 14),
        dlg::PushButton("Set to default", IDC_SET_DEFAULT_PREFERENCES, 64, 138, 63, 14),
        dlg::PushButton("Close", IDCANCEL, 134, 138, 50, 14),
    },
}};

}  // namespace

BEGIN_MESSAGE_MAP(CTerrFiltersPreferences, CDialog)
ON_COMMAND(IDOK, OnSave)
ON_COMMAND(IDC_SET_DEFAULT_PREFERENCES, OnSetDefault)
END_MESSAGE_MAP()

CTerrFiltersPreferences::CTerrFiltersPreferences(CWnd* parent)
    : CDialog(IDD_TERR_FILTERS_PREFERENCES, parent), m_filter(this)
{
}

CTerrFiltersPreferences::~CTerrFiltersPreferences() = default;

void CTerrFiltersPreferences::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
}

BOOL CTerrFiltersPreferences::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_filter.SetAllOption(TRUE);
    if (!m_filter.Create(IDD_TERRITORY_FILTERS, this))
        return FALSE;
    CWnd* place = GetDlgItem(IDC_FILTER_PLACE);
    if (place != nullptr) {
        CRect rect;
        place->GetWindowRect(&rect);
        ScreenToClient(&rect);
        m_filter.SetWindowPos(nullptr, rect.left, rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    m_filter.ShowWindow(SW_SHOW);
    return TRUE;
}

void CTerrFiltersPreferences::OnSave()
{
    m_filter.SavePreferences();
}

void CTerrFiltersPreferences::OnSetDefault()
{
    CWnd* mainWindow = AfxGetMainWnd();
    LRESULT saved = mainWindow != nullptr ? WM_RESET_TERRITORY_FILTER_PREFERENCE.Send(mainWindow->GetSafeHwnd()) : 0;
    m_filter.FillCombos();
    ShowDefaultPreferenceResult(mainWindow, saved);
}
