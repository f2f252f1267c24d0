// CXListCtrl: a report list whose rows carry one cell record per column (text and background colour, bold,
// image, check box, combo cell, progress bar, tooltip text; the row's enabled flag and user value in the first
// record). It draws every cell itself through custom draw and reports check-box clicks to its parent.
#pragma once

#include "controls/ListCellRecords.h"
#include "controls/XHeaderCtrl.h"
#include "platform/DC.h"
#include "platform/GdiObjects.h"
#include "platform/ListCtrl.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct sXListCellData {
    BOOL bEnabled = TRUE;
    BOOL bBold = FALSE;
    int nImage = -1;
    std::string strToolTip;
    BOOL bCombo = FALSE;
    BOOL bComboIsClicked = FALSE;
    std::vector<std::string> comboItems;  // a copy of the caller's items
    int nComboListHeight = 10;
    int nInitialComboSel = 0;
    COLORREF crText = 0;
    COLORREF crBackground = 0;
    BOOL bShowProgress = FALSE;
    int nProgressPercent = 0;
    std::string strProgressText;
    BOOL bShowProgressMessage = TRUE;
    int nCheckedState = -1;
    DWORD dwItemData = 0;
};

class CXComboList;

class CXListCtrl : public CListCtrl {
public:
    static constexpr const char* kEmptyText = "There are no items to show in this view.";

    CXListCtrl();
    ~CXListCtrl() override;

    int InsertItem(const LVITEM* item);
    int InsertItem(int row, const char* text);
    int InsertItem(int row, const char* text, COLORREF textColor, COLORREF backgroundColor);
    int InsertItem(int row, const char* text, int image);
    BOOL DeleteItem(int row);
    BOOL DeleteAllItems();
    int SetItem(const LVITEM* item);
    BOOL SetItemImage(int row, int column, int image);
    BOOL SetItemText(int row, int column, const char* text);
    BOOL SetItemTextColors(int row, int column, const char* text, COLORREF textColor, COLORREF backgroundColor);
    BOOL SetCheckbox(int row, int column, int state);
    int GetCheckbox(int row, int column);
    BOOL SetEnabled(int row, BOOL enabled);
    BOOL GetEnabled(int row);
    BOOL SetBold(int row, int column, BOOL bold);
    BOOL GetBold(int row, int column);
    BOOL SetProgress(int row, int column, BOOL showText = TRUE, const char* text = nullptr);
    void UpdateProgress(int row, int column, int percent);
    void DeleteProgress(int row, int column);
    int GetProgress(int row, int column);
    BOOL SetComboBox(int row, int column, BOOL enable, const std::vector<std::string>* items, int height,
                     int initialSel);
    std::string GetComboText(int row, int column);
    BOOL SetItemToolTipText(int row, int column, const char* text);
    std::string GetItemToolTipText(int row, int column);
    void DeleteAllToolTips();
    DWORD GetItemData(int row);
    BOOL SetItemData(int row, DWORD data);
    BOOL SetCurSel(int row);
    BOOL SelectAllItems();
    int GetCurSel();
    int GetSelectedItems(int capacity, int* rows);
    int GetColumns();
    void UpdateSubItem(int row, int column);
    BOOL GetSubItemRect(int row, int column, int area, RECT& rect);
    int GetHeaderCheckedState(int column);
    // For a header check box, which no column has (GetHeaderCheckedState answers 0): nothing to store.
    void SetHeaderCheckedState(int, int) {}
    // The rows whose check state in the column is 1.
    int CountCheckedItems(int column);
    // Draws the cells (reflected NM_CUSTOMDRAW; also called by owners that forward it).
    void OnCustomDraw(NMHDR* header, LRESULT* result);
    // The tooltip of a point: -1 off an item label, else row * 1000 + column + 1.
    int ToolHitTest(POINT point);
    // The tooltip text request (TTN_NEEDTEXT) of a tooltip over the list: the text of the cell under the pointer,
    // at most 79 characters, in the notification's own buffer. Id 0 answers TRUE and does nothing.
    virtual BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);

    // Combo interaction: the drop-down's messages, and un-pressing the combo button.
    LRESULT OnComboEscape(WPARAM, LPARAM);
    LRESULT OnComboReturn(WPARAM, LPARAM);
    LRESULT OnComboLButtonUp(WPARAM, LPARAM);
    LRESULT OnComboKeyDown(WPARAM, LPARAM);
    void UnpressComboButton();
    // The open drop-down, or null.
    CXComboList* DropDown() const { return m_pListBox.get(); }

protected:
    void PreSubclassWindow() override;
    void OnLButtonDown(UINT flags, CPoint point);
    void OnPaint();
    void OnSysColorChange();
    void OnDestroy();
    BOOL OnClick(NMHDR* header, LRESULT* result);
    BOOL OnColumnClick(NMHDR* header, LRESULT* result);
    void OnCustomDrawReflected(NMHDR* header, LRESULT* result) { OnCustomDraw(header, result); }
    void OnTimer(UINT_PTR id);
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void PressCombo(int row, int column, CPoint point);
    void OpenDropDown(int row, int column);
    void DestroyDropDown();
    // Puts the drop-down list's selection into the combo cell. False when nothing is selected or the cell is gone.
    bool CopyComboSelection();

    // The records of a row, or null (a row outside the list, or one without records).
    std::vector<sXListCellData>* Records(int row);
    sXListCellData* Cell(int row, int column);
    // Applies change to the cell and redraws it. FALSE when the row or column has no cell.
    template <class Change> BOOL ChangeCell(int row, int column, Change change);
    void ReadColours();
    void GetDrawColors(int row, int column, COLORREF& text, COLORREF& background);
    void DrawCellText(CDC* dc, int row, int column, RECT rect, const std::string& text, COLORREF textColor,
                      COLORREF background, BOOL bold);
    int DrawImage(CDC* dc, int row, int column, RECT rect, COLORREF background);
    void DrawCheckbox(CDC* dc, int row, int column, RECT rect, COLORREF textColor, COLORREF background);
    void DrawProgress(CDC* dc, int row, int column, RECT rect, COLORREF textColor, COLORREF background);
    void DrawComboBox(CDC* dc, int row, int column, RECT rect);

    // Never attached to a window: its spacing is the gap left of a cell image.
    CXHeaderCtrl m_HeaderCtrl;
    COLORREF m_crBtnFace = 0;
    COLORREF m_crBtnShadow = 0;
    COLORREF m_crGrayText = 0;
    COLORREF m_crHighLight = 0;
    COLORREF m_crHighLightText = 0;
    COLORREF m_crWindow = 0;
    COLORREF m_crWindowText = 0;

    DECLARE_MESSAGE_MAP()

    BOOL m_bComboIsClicked = FALSE;
    int m_nComboItem = 0;
    int m_nComboSubItem = 0;
    RECT m_rectComboButton{0, 0, 0, 0};
    RECT m_rectComboList{0, 0, 0, 0};
    std::unique_ptr<CXComboList> m_pListBox;
    CFont m_ListboxFont;
    BOOL m_bFontIsCreated = FALSE;
    std::string m_strInitialString;

private:
    int AttachRecords(int row, COLORREF text, COLORREF background, int image);
    CListCellRecords<sXListCellData> m_records;
};
