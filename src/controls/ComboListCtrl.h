// CComboListCtrl: a report list whose cells are edited in place: a click on a cell of the focused row opens the
// shared in-place edit or, in a combo column, the shared in-place combo over the cell. The parent supplies a
// combo column's items when it opens and hears of every finished edit.
#pragma once

#include "controls/ControlsMessages.h"
#include "platform/ListCtrl.h"

#include <string>
#include <vector>

class CInPlaceCombo;
class CInPlaceEdit;

// Its messages to the parent, WM_COMBOLIST_GET_ITEMS and WM_COMBOLIST_EDIT_ENDED, are declared in
// controls/ControlsMessages.h.
class CComboListCtrl : public CListCtrl {
public:
    static constexpr DWORD kEditStyle = 0x008001D0;
    static constexpr DWORD kComboStyle = 0x508008C3;
    static constexpr int kEditLimit = 15;

    CComboListCtrl();
    ~CComboListCtrl() override;

    void SetComboColumn(int column, bool set = true);
    void SetReadOnlyColumn(int column, bool set = true);
    bool IsComboColumn(int column) const;
    bool IsReadOnlyColumn(int column) const;
    void SetValidEditChars(const std::string& characters) { m_validChars = characters; }
    void EnableComboHScroll(bool enable = true);
    void EnableComboVScroll(bool enable = true);
    CInPlaceCombo* ShowInPlaceCombo(int row, int column, const std::vector<std::string>& items,
                                    const std::string& currentText, int selection);
    CInPlaceEdit* ShowInPlaceEdit(int row, int column, const std::string& currentText);
    bool HitTestCell(POINT point, int& row, int& column);
    void GetCellRect(int column, int row, RECT& rect);
    void ScrollToCell(int column, RECT& rect);

protected:
    void OnLButtonDown(UINT flags, CPoint point);
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    LRESULT OnOpenEditor(const ComboListCell& cell);
    BOOL OnBeginLabelEdit(NMHDR* header, LRESULT* result);
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    DECLARE_MESSAGE_MAP()

private:
    static void SetIn(std::vector<int>& columns, int column, bool set);

    std::vector<int> m_comboColumns;
    std::vector<int> m_readOnlyColumns;
    std::string m_validChars;
    DWORD m_editStyle = kEditStyle;
    DWORD m_comboStyle = kComboStyle;
};
