// Property sheets: a dialog with a row of tabs, one page per tab, and the buttons OK (IDOK), Cancel
// (IDCANCEL), Apply (ID_APPLY_NOW) and Help (IDHELP, hidden unless PSH_HASHELP). Apply is hidden with
// PSH_NOAPPLYNOW and disabled until a page reports a change (CPropertyPage::SetModified). Pages get their
// windows when first shown. Modal (DoModal) or modeless (Create). The order in which pages are called is
// described in PropertyPage.h. A derived sheet may handle IDOK, IDCANCEL and ID_APPLY_NOW itself.
#pragma once

#include "platform/Dialog.h"
#include "platform/PropertyPage.h"

#include <memory>
#include <string>
#include <vector>

constexpr int ID_APPLY_NOW = 0x3021;

constexpr DWORD PSH_NOAPPLYNOW = 0x0080;
constexpr DWORD PSH_HASHELP = 0x0200;

struct PropertySheetHeader {
    DWORD dwFlags = 0;  // PSH_NOAPPLYNOW, PSH_HASHELP
};

class CPropertySheet : public CDialog {
public:
    CPropertySheet();
    explicit CPropertySheet(const char* caption, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CPropertySheet() override;

    PropertySheetHeader m_psh;

    INT_PTR DoModal() override;
    // A modeless sheet; style -1 gives a visible pop-up window with a caption. A child style without a
    // parent window gives a pop-up window instead.
    BOOL Create(CWnd* parent = nullptr, DWORD style = static_cast<DWORD>(-1), DWORD exStyle = 0);

    // Pages are owned by the caller. A page added while the sheet is open gets a tab at once.
    void AddPage(CPropertyPage* page);
    void RemovePage(CPropertyPage* page);
    void RemovePage(int index);
    int GetPageCount() const;
    CPropertyPage* GetPage(int index) const;
    int GetPageIndex(const CPropertyPage* page) const;  // -1 when not in the sheet
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    // Shows the page (creating its window the first time). FALSE when the active page refuses to be left.
    // Before the sheet has a window it only chooses the page to start with.
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CPropertyPage* page);
    // Tabs never stack in rows here; kept for the callers.
    void EnableStackedTabs(BOOL) {}
    // Sends the message to every window inside the sheet (its pages, their controls, its buttons).
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = TRUE);

    // Platform: a page reports a change.
    void PageChanged(CPropertyPage* page, bool changed);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    DWORD WindowStyle(const DialogTemplate& dialogTemplate) const override;
    // The operator picked the tab of another page. By default the page is changed (the old page's OnKillActive may
    // refuse, which keeps it); a derived sheet may decide itself, e.g. with ShowPageOfTab.
    virtual void OnTabSelChanged(int index);
    // Changes to the page of a tab as the operator's pick does; the tab goes back when the old page refuses.
    void ShowPageOfTab(int index);
    // Marks the tab of a page as the chosen one without changing the page.
    void SelectTab(int index);
    // Moves the tabs, the frame of the pages and the pages down by dy pixels (the sheet's size and buttons stay),
    // for a sheet that puts a control of its own above its tabs.
    void MovePagesDown(int dy);

    DECLARE_MESSAGE_MAP()

private:
    void OnApplyNow();
    // Kill-active of the active page, then OnApply of every page with a window. TRUE when all agreed.
    bool ApplyPages();
    void ShowPage(int index);
    // No control of the sheet has the focus, or one of a page has it.
    bool FocusIsInAPageOrNowhere() const;
    void BuildSheet();
    // A page added to a shown sheet that is larger than the page area makes the sheet grow to hold it.
    void GrowForPage(const CPropertyPage* page);
    void PlaceButtons();
    void UpdateApplyButton();
    void OnTabChosen(int index);
    bool HasTabs() const;

    std::vector<CPropertyPage*> m_pages;
    std::vector<std::unique_ptr<CWnd>> m_buttons;
    std::string m_caption;
    UINT m_startPage = 0;
    int m_active = -1;
    DWORD m_style = static_cast<DWORD>(-1);
    RECT m_pageRect{};  // where pages sit, in the sheet's client coordinates
};
