// Property pages: child dialogs shown one at a time in a property sheet, built from their template when
// first shown. The sheet drives them in the platform's order:
//   page change:  old OnKillActive (FALSE keeps the old page), new OnInitDialog the first time, new OnSetActive
//   Apply:        active OnKillActive, then OnApply of every page that has a window, in page order
//                 (a FALSE stops), then the active page's OnSetActive again
//   OK:           as Apply, then the sheet ends with IDOK
//   Cancel:       active OnQueryCancel (FALSE keeps the sheet open), then OnReset of every page that has a
//                 window, in page order; the sheet ends with IDCANCEL
// By default OnKillActive exchanges the controls into the members (UpdateData), OnApply calls OnOK and
// OnReset calls OnCancel; OnOK and OnCancel of a page do nothing (a page never ends itself).
#pragma once

#include "platform/Dialog.h"

#include <memory>
#include <string>

class CPropertySheet;

constexpr DWORD PSP_HASHELP = 0x0020;

struct PropertyPageHeader {
    DWORD dwFlags = 0;  // PSP_HASHELP
};

class CPropertyPage : public CDialog {
public:
    explicit CPropertyPage(UINT templateId, UINT captionId = 0);
    ~CPropertyPage() override;

    PropertyPageHeader m_psp;

    // Marks the page as changed (the sheet's Apply button is enabled while any page is) or unchanged.
    // Ignored while the page has no window.
    void SetModified(BOOL changed = TRUE);
    // The tab text: the template's caption.
    std::string GetCaption() const;

    virtual BOOL OnSetActive();
    virtual BOOL OnKillActive();
    virtual BOOL OnApply();
    virtual void OnReset();
    virtual BOOL OnQueryCancel();

protected:
    void OnOK() override;
    void OnCancel() override;
    DWORD WindowStyle(const DialogTemplate& dialogTemplate) const override;

private:
    friend class CPropertySheet;
    BOOL CreatePage(CPropertySheet* sheet);

    CPropertySheet* m_sheet = nullptr;
    bool m_firstSetActive = true;
    bool m_changed = false;
};
