// CXComboList: the drop-down of a pressed combo cell: a list box with a separate vertical scroll bar in a
// bordered pop-up. It reports keys and clicks to its list with registered messages (ListMessages.h).
#pragma once

#include "platform/ListBox.h"
#include "platform/ScrollBar.h"
#include "platform/Wnd.h"

#include <string>

class CXComboList : public CWnd {
public:
    explicit CXComboList(CWnd* owner);
    ~CXComboList() override;

    void SetActive(int scrollBarWidth);
    virtual CScrollBar* GetScrollBarCtrl() { return &m_scrollBar; }
    BOOL PreTranslateMessage(MSG* msg) override;

    int AddString(const char* text) { return m_listBox.AddString(text); }
    int GetCount() const { return m_listBox.GetCount(); }
    void GetText(int index, std::string& text) const { m_listBox.GetText(index, text); }
    int FindStringExact(int startAfter, const char* text) const { return m_listBox.FindStringExact(startAfter, text); }
    int SetCurSel(int index) { return m_listBox.SetCurSel(index); }
    int GetCurSel() const { return m_listBox.GetCurSel(); }
    void SetListFont(CFont* font) { m_listBox.SetFont(font); }
    CListBox& ListBox() { return m_listBox; }

protected:
    int OnCreate(CREATESTRUCT* create);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnKillFocus(CWnd* newWnd);
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    void OnDestroy();
    void OnTimer(UINT_PTR id);

    DECLARE_MESSAGE_MAP()

private:
    void Send(UINT message);
    void Scroll(int position);

    CListBox m_listBox;
    CScrollBar m_scrollBar;
    CWnd* m_owner;
    int m_focusLosses = 0;
    BOOL m_firstActivation = TRUE;
};
