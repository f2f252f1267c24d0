/*
 * Shows the versions in a unit's version block, plus its hardware type, in a modal box with
 * read-only fields. A template built in code is registered when the program starts, and the dialog
 * finds it by its id. The constructor only remembers where the block is. OnInitDialog copies the
 * block into the string members, and UpdateData(FALSE) then carries them to the controls through
 * DoDataExchange. The hardware type skips that exchange and is written to its control directly.
 */
#include "config/VersionsDlg.h"

#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/MessageMap.h"

#include <cstring>

namespace {

// Each row is 17 units high, starting at y = 8. The eight table rows therefore end at y = 144,
// where the hardware row goes, and OK sits at 164, inside the height of 190.
DialogTemplate VersionsTemplate()
{
    DialogTemplate dialog{IDD_VERSIONS, "Versions", 250, 190, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, {}};
    struct Row {
        const char* label;
        int id;
    };
    const Row rows[] = {{"BSP Version:", IDC_VER_BSP_VERSION},         {"BSP Date:", IDC_VER_BSP_DATE},
                        {"Application Version:", IDC_VER_APP_VERSION}, {"Application Date:", IDC_VER_APP_DATE},
                        {"DSP Version:", IDC_VER_DSP_VERSION},         {"DSP Date:", IDC_VER_DSP_DATE},
                        {"SIP Version:", IDC_VER_SIP_VERSION},         {"DB Version:", IDC_VER_DB_VERSION}};
    int y = 8;
    for (const Row& row : rows) {
        dialog.items.push_back(dlg::LText(row.label, IDC_STATIC, 10, y + 2, 80, 8));
        dialog.items.push_back(dlg::EditText(row.id, 95, y, 145, 12, ES_AUTOHSCROLL | ES_READONLY));
        y += 17;
    }
    // Kept out of the table because this label needs an id of its own, so that OnInitDialog can
    // hide it together with its field.
    dialog.items.push_back(dlg::LText("HW Type:", IDC_VER_HW_TYPE_LABEL, 10, y + 2, 80, 8));
    dialog.items.push_back(dlg::EditText(IDC_VER_HW_TYPE, 95, y, 145, 12, ES_AUTOHSCROLL | ES_READONLY));
    dialog.items.push_back(dlg::DefPushButton("OK", IDOK, 100, y + 20, 50, 14));
    return dialog;
}

const DialogTemplateRegistration versionsTemplate{VersionsTemplate()};

// A fixed field of the block as text: up to its first NUL, never past the field.
std::string FieldText(const char* field, std::size_t size)
{
    return std::string(field, strnlen(field, size));
}

}  // namespace

// The block is not copied, so it must stay valid until OnInitDialog has read it.
CVersionsDlg::CVersionsDlg(const sVersionsBlock* versions, BYTE hardwareType, CWnd* owner)
    : CDialog(IDD_VERSIONS, owner), m_versions(versions), m_hardwareType(hardwareType)
{
}

CVersionsDlg::~CVersionsDlg() = default;

void CVersionsDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_VER_BSP_VERSION, m_bspVersion);
    DDX_Text(pDX, IDC_VER_BSP_DATE, m_bspDate);
    DDX_Text(pDX, IDC_VER_APP_VERSION, m_appVersion);
    DDX_Text(pDX, IDC_VER_APP_DATE, m_appDate);
    DDX_Text(pDX, IDC_VER_DB_VERSION, m_dbVersion);
    DDX_Text(pDX, IDC_VER_DSP_DATE, m_dspDate);
    DDX_Text(pDX, IDC_VER_DSP_VERSION, m_dspVersion);
    DDX_Text(pDX, IDC_VER_SIP_VERSION, m_sipVersion);
}

BOOL CVersionsDlg::OnInitDialog()
{
    // The base call comes first because the controls must exist before their text is set or they
    // are hidden.
    CDialog::OnInitDialog();
    const sVersionsBlock& block = *m_versions;
    m_bspVersion = FieldText(block.bspVersion, sizeof block.bspVersion);
    m_bspDate = FieldText(block.bspDate, sizeof block.bspDate);
    m_appVersion = FieldText(block.appVersion, sizeof block.appVersion);
    m_appDate = FieldText(block.appDate, sizeof block.appDate);
    m_dspVersion = FieldText(block.dspVersion, sizeof block.dspVersion);
    m_dspDate = FieldText(block.dspDate, sizeof block.dspDate);
    m_sipVersion = FieldText(block.sipVersion, sizeof block.sipVersion);
    // A plain number, taken over without byte-order conversion, unlike the text fields around it.
    m_dbVersion = block.dbVersion;
    if (m_hardwareType == GU_HW_ZEV_20) {
        SetDlgItemText(IDC_VER_HW_TYPE, "ZEV 20");
    } else if (m_hardwareType == GU_HW_ZEV_80) {
        SetDlgItemText(IDC_VER_HW_TYPE, "ZEV 80");
    } else {
        // For any other type both the field and its label disappear, so no empty row is shown.
        GetDlgItem(IDC_VER_HW_TYPE)->ShowWindow(SW_HIDE);
        GetDlgItem(IDC_VER_HW_TYPE_LABEL)->ShowWindow(SW_HIDE);
    }
    // Without this the members filled above would never reach the controls.
    UpdateData(FALSE);
    return TRUE;
}
