/*
 * Shows the lines passed to AddLine in a read-only edit control and offers a menu to save or clear
 * them and to set the printout options. The text is held twice, in m_text and in the control, and
 * both must change together: m_text is what gets trimmed and saved, the control is what the user
 * sees. LayoutEdit fits the control to the window whenever it is resized while visible, shown or
 * moved through SetWindowPosAndLayout.
 */
#include "app/LoggerDlg.h"

#include "app/DebugLevelDlg.h"
#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "comm/OmcConnection.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/FileDialog.h"

#include <cstdio>

namespace {

const DialogTemplateRegistration loggerTemplate{{
    IDD_LOGGER,
    "Logger",
    325,
    231,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
    {
        dlg::EditText(IDC_LOGGER_TEXT, 5, 22, 315, 183,
                      ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL |
                          WS_TABSTOP),
    },
}};

const MenuTemplateRegistration loggerMenu{{
    IDR_LOGGER_MENU,
    {
        menu::Popup("&File",
                    {
                        menu::Item("&Save", ID_LOGGER_SAVE),
                        menu::Item("C&lear screen", ID_LOGGER_CLEAR_SCREEN),
                        menu::Separator(),
                        menu::Item("&Close", ID_LOGGER_CLOSE),
                    }),
        menu::Popup("&View",
                    {
                        menu::Item("Logger &Window Printout level", ID_LOGGER_WINDOW_PRINTOUT_LEVEL),
                        menu::Item("&Log File Printout Level", ID_LOGGER_FILE_PRINTOUT_LEVEL),
                        menu::Item("Print with &date", ID_LOGGER_PRINT_WITH_DATE),
                    }),
    },
}};

const char* const kLogFileFilter = "Log Files (*.log;*.txt)|*.log; *.txt|All Files (*.*)|*.*||";
// A position beyond the text; the edit control takes it as the end, so a selection from here to
// here just puts the caret there.
constexpr int kEndOfText = 0x7FFFFFFF;
// The edit control's distance from the window's left, right and bottom edges.
constexpr int kEditMargin = 5;

// The chosen name with ".log" appended unless it names a log or text file anywhere in it.
std::string LogFileNameOf(std::string path)
{
    // "trace" becomes "trace.log", while "run.txt.bak" is left as it is.
    if (path.find(".log") == std::string::npos && path.find(".txt") == std::string::npos)
        path += ".log";
    return path;
}

// Replaces the file's old content. The result of fclose counts too, because buffered text may
// reach the disk only then, and the file is closed even after a short write.
bool WriteWholeFile(const std::string& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "w+");
    if (file == nullptr)
        return false;
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    bool closed = std::fclose(file) == 0;
    return written && closed;
}

}  // namespace

BEGIN_MESSAGE_MAP(CLoggerDlg, CDialog)
ON_COMMAND(ID_LOGGER_SAVE, OnSave)
ON_COMMAND(ID_LOGGER_CLEAR_SCREEN, OnClearScreen)
ON_COMMAND(ID_LOGGER_CLOSE, OnMenuClose)
ON_COMMAND(ID_LOGGER_WINDOW_PRINTOUT_LEVEL, OnWindowPrintoutLevel)
ON_COMMAND(ID_LOGGER_FILE_PRINTOUT_LEVEL, OnLogFilePrintoutLevel)
ON_COMMAND(ID_LOGGER_PRINT_WITH_DATE, OnPrintWithDate)
ON_WM_SIZE()
ON_WM_SHOWWINDOW()
ON_WM_CLOSE()
END_MESSAGE_MAP()

CLoggerDlg::CLoggerDlg(CWnd* parent, BOOL fixedSize)
    : CDialog(IDD_LOGGER, parent), m_fixedSize(fixedSize), m_owner(parent)
{
}

// Creates the window modeless, with the parent given to the constructor.
BOOL CLoggerDlg::Create()
{
    return CDialog::Create(IDD_LOGGER, m_owner);
}

void CLoggerDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LOGGER_TEXT, m_edit);
    DDX_Text(pDX, IDC_LOGGER_TEXT, m_text);
}

BOOL CLoggerDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // If the menu cannot be loaded the window still opens, without one.
    if (m_menu.LoadMenu(IDR_LOGGER_MENU))
        SetMenu(&m_menu);
    m_text.clear();
    m_edit.LimitText(0);  // lines are added at the end of the text: no limit below the kept text's
    SetTitleWithOMCIp(this, "Logger", GetCurrentOMCIp());
    // The template has a maximize box but no sizing border: a fixed-size window loses the first,
    // any other gains the second.
    if (m_fixedSize)
        ModifyStyle(WS_MAXIMIZEBOX, 0);
    else
        ModifyStyle(0, WS_THICKFRAME);
    return TRUE;
}

void CLoggerDlg::OnOK()
{
    // Enter does not close the logger window.
}

void CLoggerDlg::OnCancel()
{
    CDialog::OnCancel();
}

void CLoggerDlg::AddLine(const char* text)
{
    std::string line = text != nullptr ? text : "";
    line += "\r\n";
    // The size is tested before the line is added, so the kept text can pass kTrimAtChars by one
    // line. The next call then drops the oldest kTrimChars characters, which may cut a line in
    // two, and rewrites the whole control to match.
    if (m_text.size() >= kTrimAtChars) {
        m_text.erase(0, kTrimChars);
        m_text += line;
        UpdateData(FALSE);
    } else {
        // The control holds the kept text (it is read-only): the line is added at its end, not the whole text
        // written again, so a stream of lines does not slow the window down.
        m_text += line;
        m_edit.SetSel(kEndOfText, kEndOfText);
        m_edit.ReplaceSel(line.c_str());
    }
    // Scrolling down by the total number of lines reaches the end from any position, so the newest
    // line is visible.
    m_edit.LineScroll(m_edit.GetLineCount());
}

// OnSize skips a hidden window, so the layout is done here in any case.
BOOL CLoggerDlg::SetWindowPosAndLayout(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    BOOL moved = SetWindowPos(insertAfter, x, y, cx, cy, flags);
    LayoutEdit();
    return moved;
}

void CLoggerDlg::OnWindowPrintoutLevel()
{
    CDebugLevelDlg dialog(this);
    dialog.SetLevel(get_window_debug_level(), "Logger Window Printout level");
    // The level is taken over only on IDOK, because clicks change the dialog's value even if it is
    // then cancelled.
    if (dialog.DoModal() == IDOK)
        set_window_debug_level(static_cast<SHORT>(dialog.GetLevel()));
}

void CLoggerDlg::OnLogFilePrintoutLevel()
{
    CDebugLevelDlg dialog(this);
    dialog.SetLevel(get_file_debug_level(), "Log File Printout level");
    if (dialog.DoModal() == IDOK)
        set_file_debug_level(static_cast<SHORT>(dialog.GetLevel()));
}

// The menu's check mark holds the current setting: each call flips it and passes the new state on
// as 1 or 0.
void CLoggerDlg::OnPrintWithDate()
{
    CMenu* menu = GetMenu();
    if (menu == nullptr)
        return;
    UINT state = menu->GetMenuState(ID_LOGGER_PRINT_WITH_DATE, MF_BYCOMMAND);
    // This test must come before the MF_CHECKED test, since the not-found value has all bits set
    // and would look like a checked item.
    if (state == MENU_ITEM_NOT_FOUND)
        return;
    bool checked = (state & MF_CHECKED) == 0;
    menu->CheckMenuItem(ID_LOGGER_PRINT_WITH_DATE, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
    set_print_with_date(checked ? 1 : 0);
}

void CLoggerDlg::OnSave()
{
    // Brings the control in line with m_text, which is what gets written; lines already trimmed
    // are not in the file.
    UpdateData(FALSE);
    CFileDialog dialog(FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kLogFileFilter, this);
    if (dialog.DoModal() != IDOK)
        return;
    std::string path = LogFileNameOf(dialog.GetPathName());
    // A file that cannot be written whole counts as not created.
    if (!WriteWholeFile(path, m_text))
        MessageBox("Can't create log file", "Error", MB_ICONERROR);
}

void CLoggerDlg::OnClearScreen()
{
    UpdateData(TRUE);
    // The kept text is emptied along with the control, so a later save holds only lines added from
    // here on.
    m_text.clear();
    UpdateData(FALSE);
}

void CLoggerDlg::OnMenuClose()
{
    OnCancel();
}

// m_topOffset counts from the top of the whole window, caption and menu included, so the rectangle
// is built in screen coordinates and then converted. The handles are checked because a size
// message can arrive before the edit control is bound.
void CLoggerDlg::LayoutEdit()
{
    if (GetSafeHwnd() == NULL_HWND || m_edit.GetSafeHwnd() == NULL_HWND)
        return;
    CRect window;
    GetWindowRect(&window);
    CRect edit(window.left + kEditMargin, window.top + m_topOffset, window.right - kEditMargin,
               window.bottom - kEditMargin);
    ScreenToClient(&edit);
    if (edit.top < 0)  // a tall caption and menu bar: keep the edit in the client area
        edit.top = 0;
    // A very small window would give a negative size: at 8 pixels wide, the two margins of 5 put
    // the right edge 2 pixels left of the left edge, and the width becomes 0.
    if (edit.right < edit.left)
        edit.right = edit.left;
    if (edit.bottom < edit.top)
        edit.bottom = edit.top;
    m_edit.SetWindowPos(nullptr, edit.left, edit.top, edit.Width(), edit.Height(), SWP_NOZORDER | SWP_SHOWWINDOW);
}

void CLoggerDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // A hidden window is left alone here; OnShowWindow lays it out when it appears.
    if (IsWindowVisible())
        LayoutEdit();
}

void CLoggerDlg::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    if (show)
        LayoutEdit();
}

void CLoggerDlg::OnClose()
{
    CDialog::OnClose();
}
