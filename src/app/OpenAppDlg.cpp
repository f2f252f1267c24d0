/*
 * Sizes a borderless window to its bitmap when the dialog starts, then hands the bitmap to the
 * picture control at the first paint. Both steps share m_bitmap, which has to live as long as the
 * control shows it.
 */
#include "app/OpenAppDlg.h"

#include "platform/DC.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"

namespace {

DialogItem HiddenOpenItem(DialogItem item)
{
    item.hidden = true;
    return item;
}

const DialogTemplateRegistration openAppTemplate{{
    IDD_OPEN_APP,
    "",
    312,
    223,
    WS_POPUP,
    {
        dlg::Control(WC_STATIC, IDC_OPEN_APP_PICTURE, "", 0, 0, 312, 223, SS_BITMAP),
        HiddenOpenItem(dlg::DefPushButton("OK", IDOK, 0, 0, 50, 14)),
        HiddenOpenItem(dlg::PushButton("Cancel", IDCANCEL, 0, 0, 50, 14)),
    },
}};

}  // namespace

BEGIN_MESSAGE_MAP(COpenAppDlg, CDialog)
ON_WM_PAINT()
END_MESSAGE_MAP()

COpenAppDlg::COpenAppDlg(CWnd* parent) : CDialog(IDD_OPEN_APP, parent) {}

COpenAppDlg::~COpenAppDlg() = default;

void COpenAppDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_OPEN_APP_PICTURE, m_picture);
}

BOOL COpenAppDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The window takes the picture's size, centred on the screen.
    if (m_bitmap.LoadBitmap(IDB_SPLASH)) {
        CSize size = m_bitmap.GetSize();
        // The zero position is ignored because of SWP_NOMOVE; centring comes last since it depends
        // on the final size.
        SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
        m_picture.SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER);
        CenterWindow();
    }
    return TRUE;
}

void COpenAppDlg::OnPaint()
{
    // Built before the early returns, because its constructor and destructor validate the window,
    // without which paint messages would keep coming.
    CPaintDC dc(this);
    // The picture is set once: setting it again would ask for another paint.
    if (m_picture.GetBitmap() != nullptr)
        return;
    if (m_bitmap.GetSafeHandle() == nullptr && !m_bitmap.LoadBitmap(IDB_SPLASH))
        return;
    m_picture.SetBitmap(&m_bitmap);
}
