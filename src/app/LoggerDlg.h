// CLoggerDlg: the modeless logger window. It shows the program's log lines in a multi-line edit, lets the
// operator set the two printout thresholds of the log core and the time stamp of log lines, saves the shown
// text to a file and clears it. Lines enter only through AddLine (GUI thread).
#pragma once

#include "platform/Dialog.h"
#include "platform/Edit.h"
#include "platform/Menu.h"

#include <string>

constexpr UINT IDD_LOGGER = 131;
constexpr UINT IDR_LOGGER_MENU = 132;
constexpr int IDC_LOGGER_TEXT = 10000;

constexpr UINT ID_LOGGER_SAVE = 32700;
constexpr UINT ID_LOGGER_CLEAR_SCREEN = 32701;
constexpr UINT ID_LOGGER_CLOSE = 32715;
constexpr UINT ID_LOGGER_WINDOW_PRINTOUT_LEVEL = 32671;
constexpr UINT ID_LOGGER_FILE_PRINTOUT_LEVEL = 40002;
constexpr UINT ID_LOGGER_PRINT_WITH_DATE = 32697;

class CLoggerDlg : public CDialog {
public:
    static constexpr UINT IDD = IDD_LOGGER;
    // When the kept text reaches this many characters, its first kTrimChars characters go before a new line.
    static constexpr std::size_t kTrimAtChars = 200000;
    static constexpr std::size_t kTrimChars = 100000;

    // fixedSize: no maximize box and no sizing border (the main window passes FALSE).
    explicit CLoggerDlg(CWnd* parent = nullptr, BOOL fixedSize = FALSE);

    // Makes the modeless window (hidden until shown), owned by the parent given to the constructor.
    BOOL Create();
    using CDialog::Create;
    BOOL OnInitDialog() override;

    // Appends a line (CR LF is added) and scrolls to it.
    void AddLine(const char* text);
    // Moves the window as SetWindowPos does, then lays the edit control out.
    BOOL SetWindowPosAndLayout(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);

    // The text the window keeps.
    const std::string& GetText() const { return m_text; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;

    void OnSave();
    void OnClearScreen();
    void OnMenuClose();
    void OnWindowPrintoutLevel();
    void OnLogFilePrintoutLevel();
    void OnPrintWithDate();
    void OnSize(UINT type, int cx, int cy);
    void OnShowWindow(BOOL show, UINT status);
    void OnClose();
    void LayoutEdit();

    CEdit m_edit;
    std::string m_text;
    CMenu m_menu;
    BOOL m_fixedSize = FALSE;
    int m_topOffset = 45;

    DECLARE_MESSAGE_MAP()

private:
    CWnd* m_owner = nullptr;
};
