// CInPlaceCombo: the one drop-down list, shared by every combo list control, placed over a combo cell. Return,
// Escape, closing its drop-down or any loss of focus ends the edit and tells the list with LVN_ENDLABELEDIT (the
// text before editing after Escape).
#pragma once

#include "platform/ComboBox.h"

#include <string>
#include <vector>

class CInPlaceCombo : public CComboBox {
public:
    static CInPlaceCombo* GetInstance();
    static void DeleteInstance();

    BOOL ShowComboCtrl(DWORD style, const RECT& rect, CWnd* parentList, UINT id, int row, int column,
                       const std::vector<std::string>& items, const std::string& currentText, int selection);
    BOOL PreTranslateMessage(MSG* msg) override;
    // The rectangle of the last ShowComboCtrl: the cell and the open list below it.
    RECT GetDroppedControlRect() const { return m_rect; }

    CInPlaceCombo();
    ~CInPlaceCombo() override;

protected:
    int OnCreate(CREATESTRUCT* create);
    void OnKillFocus(CWnd* newWnd);
    void OnChar(UINT ch, UINT repeat, UINT flags);
    void OnCloseUp();

    DECLARE_MESSAGE_MAP()

private:
    void EndByKey(UINT key);

    int m_row = -1;
    int m_column = -1;
    BOOL m_escape = FALSE;
    std::string m_textBefore;
    std::vector<std::string> m_items;
    RECT m_rect{0, 0, 0, 0};
};
