// CTTListCtrl: a report list with a tooltip text per cell. Each row carries one record per column (tooltip text;
// the first record also the row's user value); a tooltip control over the whole client area shows the text of the
// cell under the pointer and disappears when the pointer moves to another cell.
#pragma once

#include "controls/ListCellRecords.h"
#include "platform/ListCtrl.h"
#include "platform/ToolTipCtrl.h"

#include <string>
#include <vector>

struct sTTListCellData {
    std::string strToolTip;
    DWORD dwItemData = 0;
};

class CTTListCtrl : public CListCtrl {
public:
    static constexpr int kTextBufferLength = 200;

    CTTListCtrl();
    ~CTTListCtrl() override;

    int InsertItem(const LVITEM* item);
    int InsertItemText(int row, const char* text);
    int InsertItemImage(int row, const char* text, int image);
    int InsertItemFull(UINT mask, int row, const char* text, UINT state, UINT stateMask, int image, LPARAM param);
    BOOL DeleteItem(int row);
    BOOL DeleteAllItems();
    int GetColumnCount();
    DWORD GetItemData(int row);
    BOOL SetItemData(int row, DWORD value);
    BOOL SetItemToolTipText(int row, int column, const char* text);
    std::string GetItemToolTipText(int row, int column);
    void DeleteAllToolTips();
    virtual BOOL EnableToolTips(BOOL enable = TRUE);
    // -1 off an item label, else row * 1000 + column + 1.
    int OnToolHitTest(POINT point);
    // The text request of the tooltip control (TTN_NEEDTEXT); id 0 answers TRUE and does nothing.
    virtual BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
    BOOL PreTranslateMessage(MSG* msg) override;
    CToolTipCtrl& ToolTip() { return m_toolTip; }

protected:
    void OnDestroy();
    void OnMouseMove(UINT flags, CPoint point);
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    DECLARE_MESSAGE_MAP()

private:
    int Attach(int row, bool withParam, LPARAM param);

    CToolTipCtrl m_toolTip;
    int m_lastHit = -1;
    char m_textBuffer[kTextBufferLength] = {};
    BYTE m_toolTipsEnabled = FALSE;
    CListCellRecords<sTTListCellData> m_records;
};
