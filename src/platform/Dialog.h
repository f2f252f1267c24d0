// CDialog: a dialog built from its registered template, modal (DoModal runs a nested event loop in which
// posted messages, timers and socket notifications keep flowing) or modeless (Create).
// Enter presses the default button (IDOK when there is none), Escape and the close box give IDCANCEL; a
// push button sends WM_COMMAND (id, BN_CLICKED), and IDOK and IDCANCEL reach OnOK and OnCancel by default.
#pragma once

#include "platform/Wnd.h"

#include <functional>
#include <memory>
#include <vector>

class CDataExchange;
class QEventLoop;
class QWidget;
struct DialogTemplate;

class CDialog : public CWnd {
public:
    CDialog();
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Runs the dialog modal to its owner chain (the owner and its owners take no input; other windows do) and
    // returns the EndDialog result; IDABORT when the dialog or its owner is destroyed during the loop; -1 when
    // it cannot be made (or on a worker thread).
    virtual INT_PTR DoModal();
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    // Ends a modal dialog with result (DoModal returns it); hides a modeless one.
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    UINT GetTemplateId() const { return m_templateId; }
    void MapDialogRect(RECT* rect) const;
    void GotoDlgCtrl(CWnd* control);
    void NextDlgCtrl() const;
    DWORD GetDefID() const;

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void OnOK();
    virtual void OnCancel();
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The style the window is built with: the template's, unless the class builds another kind of window
    // (property pages are always children; a property sheet has no template of its own).
    virtual DWORD WindowStyle(const DialogTemplate& dialogTemplate) const;
    // Puts the focus on the first enabled, shown control with WS_TABSTOP (an edit's text selected).
    void FocusFirstTabStop();

    UINT m_templateId = 0;
    CWnd* m_pParentWnd = nullptr;

    DECLARE_MESSAGE_MAP()

private:
    BOOL BuildWindow(QWidget* parentWidget);
    void CreateItems(const DialogTemplate& dialogTemplate, QWidget* dialogWidget);
    void DestroyModalWindow();
    void AbortModalLoop();
    friend void EndModalLoopOfWindow(HWND hwnd);

    std::vector<std::unique_ptr<CWnd>> m_controls;  // the dialog's own objects for its controls
    QEventLoop* m_modalLoop = nullptr;
    bool m_ended = false;
    int m_result = IDCANCEL;
};

// Platform: the window is gone; a modal dialog running its loop on it ends with IDABORT. The window system
// calls it for every handle that goes, so a dialog also ends when its owner (its Qt parent) is destroyed.
void EndModalLoopOfWindow(HWND hwnd);

// Told once a modal dialog is shown and its loop runs (tests drive dialogs through it).
// Returns the observer it replaces.
using ModalDialogObserver = std::function<void(CDialog&)>;
ModalDialogObserver SetModalDialogObserver(ModalDialogObserver observer);
