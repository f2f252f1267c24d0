// CEdit: a single-line (QLineEdit) or multi-line (ES_MULTILINE) edit box.
// The text limit applies to what the user types, as on Windows; text set by the program is not cut.
// Setting the text from the program notifies EN_CHANGE like typing does.
#pragma once

#include "platform/Wnd.h"

class CEdit : public CWnd {
public:
    static QWidget* CreateControlWidget(QWidget* parent, DWORD style, const std::string& text);

    void LimitText(int maxChars = 0);  // 0: the largest limit
    UINT GetLimitText() const;
    // start 0 and end -1 select everything; start -1 removes the selection.
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void GetSel(int& start, int& end) const;
    void ReplaceSel(const char* text, BOOL canUndo = FALSE);
    BOOL SetReadOnly(BOOL readOnly = TRUE);
    // A single-line box shows every character as a mask while its password character is not 0 (ES_PASSWORD
    // starts it masked); 0 shows the text in clear. The text itself is unchanged.
    void SetPasswordChar(char maskChar);
    char GetPasswordChar() const;
    // Lines of a multi-line box (1 for a single-line one), the first line shown, and scrolling by lines.
    int GetLineCount() const;
    int GetFirstVisibleLine() const;
    BOOL LineScroll(int lines, int chars = 0);
};
