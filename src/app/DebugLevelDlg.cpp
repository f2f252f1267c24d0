/*
 * Offers five printout levels as one radio group and hands the choice back through m_level. The
 * caller presets it with SetLevel, runs the dialog and reads GetLevel after IDOK. After Cancel the
 * value may already hold a clicked level, so it must not be used then.
 */
#include "app/DebugLevelDlg.h"

#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"

namespace {

const DialogTemplateRegistration debugLevelTemplate{{
    IDD_DEBUG_LEVEL,
    "Printout level",
    153,
    122,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        dlg::GroupBox("Select printout level", IDC_STATIC, 7, 7, 139, 84),
        dlg::AutoRadioButton("No printouts", IDC_LEVEL_NO_PRINTOUTS, 17, 20, 120, 10, WS_GROUP | WS_TABSTOP),
        dlg::AutoRadioButton("Errors only", IDC_LEVEL_ERRORS_ONLY, 17, 34, 120, 10),
        dlg::AutoRadioButton("Most important printouts", IDC_LEVEL_MOST_IMPORTANT, 17, 48, 120, 10),
        dlg::AutoRadioButton("Medium printout level", IDC_LEVEL_MEDIUM, 17, 62, 120, 10),
        dlg::AutoRadioButton("All printouts", IDC_LEVEL_ALL, 17, 76, 120, 10),
        dlg::DefPushButton("&Select", IDOK, 17, 100, 50, 14, WS_GROUP | WS_TABSTOP),
        dlg::PushButton("&Cancel", IDCANCEL, 86, 100, 50, 14),
    },
}};

constexpr int kHighestLevel = 4;
constexpr int kLevelForTooHigh = 3;

}  // namespace

BEGIN_MESSAGE_MAP(CDebugLevelDlg, CDialog)
ON_BN_CLICKED(IDC_LEVEL_NO_PRINTOUTS, OnNoPrintouts)
ON_BN_CLICKED(IDC_LEVEL_ERRORS_ONLY, OnErrorsOnly)
ON_BN_CLICKED(IDC_LEVEL_MOST_IMPORTANT, OnMostImportant)
ON_BN_CLICKED(IDC_LEVEL_MEDIUM, OnMedium)
ON_BN_CLICKED(IDC_LEVEL_ALL, OnAllPrintouts)
END_MESSAGE_MAP()

CDebugLevelDlg::CDebugLevelDlg(CWnd* parent) : CDialog(IDD_DEBUG_LEVEL, parent) {}

// A level of -1 passes unchanged and checks no button, so OnOK asks for a choice.
void CDebugLevelDlg::SetLevel(int level, const char* caption)
{
    m_level = level > kHighestLevel ? kLevelForTooHigh : level;
    m_caption = caption != nullptr ? caption : "";
}

void CDebugLevelDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    // DDX_Radio numbers the buttons by their order in the template, starting at the one with
    // WS_GROUP, not by control id: "Errors only" is 1. Moving a button would shift these numbers
    // away from those the click handlers set.
    DDX_Radio(pDX, IDC_LEVEL_NO_PRINTOUTS, m_level);
}

BOOL CDebugLevelDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(m_caption);
    return TRUE;
}

void CDebugLevelDlg::OnOK()
{
    UpdateData(TRUE);
    if (m_level < 0) {
        MessageBox("Select printouts level", "Printouts level", MB_ICONERROR);
        return;
    }
    EndDialog(IDOK);
}

// The click handlers keep m_level up to date before OnOK reads the group again.
void CDebugLevelDlg::OnNoPrintouts()
{
    m_level = 0;
}

void CDebugLevelDlg::OnErrorsOnly()
{
    m_level = 1;
}

void CDebugLevelDlg::OnMostImportant()
{
    m_level = 2;
}

void CDebugLevelDlg::OnMedium()
{
    m_level = 3;
}

void CDebugLevelDlg::OnAllPrintouts()
{
    m_level = 4;
}
