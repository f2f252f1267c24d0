// CInPlaceEdit: the one edit box, shared by every combo list control, placed over a cell to edit it. It accepts
// only its valid characters (empty: all), ends on Return, Escape or any loss of focus, and tells its list with
// LVN_ENDLABELEDIT (the text before editing after Escape).
#pragma once

#include "platform/Edit.h"
#include "platform/Geometry.h"

#include <string>

class CInPlaceEdit : public CEdit {
public:
    static CInPlaceEdit* GetInstance();
    static void DeleteInstance();

    BOOL ShowEditCtrl(DWORD style, const RECT& cellRect, CWnd* parentList, UINT id, int row, int column,
                      const std::string& validChars, const std::string& currentText);
    BOOL PreTranslateMessage(MSG* msg) override;

    CInPlaceEdit();
    ~CInPlaceEdit() override;

protected:
    int OnCreate(CREATESTRUCT* create);
    void OnKillFocus(CWnd* newWnd);
    void OnChar(UINT ch, UINT repeat, UINT flags);
    LRESULT OnPaste(WPARAM, LPARAM);
    bool PasteAllowed();

    DECLARE_MESSAGE_MAP()

private:
    int m_row = -1;
    int m_column = -1;
    BOOL m_escape = FALSE;
    std::string m_validChars;
    std::string m_textBefore;
};
