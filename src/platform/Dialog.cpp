/*
 * Builds a dialog window from its registered template and runs it either modal or modeless.
 * BuildWindow creates the Qt widget and the controls; DoModal and Create both call it and then
 * send WM_INITDIALOG before the window is shown. DoModal next runs a nested event loop, which
 * EndDialog or AbortModalLoop makes return after storing the result. Keys and the close box reach
 * the dialog as WM_COMMAND and WM_CLOSE messages, so its handlers decide whether it ends. The
 * running modal dialogs are listed in g_runningModals, where a vanishing window handle is looked
 * up to abort the dialog that belongs to it.
 */
#include "platform/Dialog.h"

#include "platform/App.h"
#include "platform/DataExchange.h"
#include "platform/Diagnostics.h"
#include "platform/DialogTemplate.h"
#include "platform/Menu.h"
#include "platform/Messages.h"
#include "platform/detail/DialogUnits.h"
#include "platform/detail/Frame.h"
#include "platform/detail/ModalOwner.h"
#include "platform/detail/WidgetBase.h"
#include "platform/detail/WindowHandles.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

namespace {

// Empty until SetModalDialogObserver installs one, so DoModal tests it before the call.
ModalDialogObserver g_modalObserver;

// The modal loops running now, innermost last. GUI thread only.
struct RunningModal {
    // The handle the dialog had when its loop was set up; EndModalLoopOfWindow compares with this
    // copy and does not need the dialog's current m_hWnd.
    HWND hwnd;
    CDialog* dialog;
};
// DoModal adds its entry before WM_INITDIALOG and removes it before it destroys the window.
std::vector<RunningModal> g_runningModals;

// The default push button of a dialog widget: the enabled BS_DEFPUSHBUTTON, if any.
QPushButton* DefaultButton(const QWidget* dialog)
{
    // A disabled default button is returned too; PressDefault tests for that itself and then sends
    // nothing.
    for (QWidget* child : ChildWindowsInOrder(dialog)) {
        auto* button = dynamic_cast<QPushButton*>(child);
        // The button type is a number in the low bits of the style, not a flag, so it is masked
        // out and compared as a whole.
        if (button != nullptr && (WidgetStyle(child) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return button;
    }
    return nullptr;
}

// Gives the first control with the id, so for an id that several controls share (IDC_STATIC) the
// later ones are not found; null when there is none.
QWidget* ControlById(const QWidget* dialog, int id)
{
    for (QWidget* child : ChildWindowsInOrder(dialog))
        if (WidgetControlId(child) == id)
            return child;
    return nullptr;
}

// The Qt side of a dialog: turns keys and the close box into the dialog's messages, and never closes
// itself: only EndDialog and DestroyWindow end a dialog.
class DialogWidget : public QDialog, public WindowTextWidget {
public:
    DialogWidget(QWidget* parent, bool child) : QDialog(parent, child ? Qt::Widget : Qt::Dialog)
    {
        if (child)
            setWindowFlags(Qt::Widget);  // QDialog turns a plain widget flag into a window of its own
        setSizeGripEnabled(false);
    }

    std::string WindowText() const override { return FromQString(windowTitle()); }
    void SetWindowText(const std::string& text) override { setWindowTitle(ToQString(text)); }

    // QDialog's own reject and accept would hide the dialog and finish it. Here they become
    // commands, so that OnCancel and OnOK can still keep the dialog open.
    void reject() override { SendCommand(IDCANCEL); }
    void accept() override { SendCommand(IDOK); }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Enter on the numeric keypad arrives with KeypadModifier and must count as a plain key.
        bool plainKey = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
        int key = event->key();
        bool dialogKey = key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
        if (plainKey && dialogKey && !isWindow()) {
            event->ignore();  // a child dialog (a property page) leaves Enter and Escape to its window
            return;
        }
        if (plainKey && event->key() == Qt::Key_Escape) {
            SendCommand(IDCANCEL);
            return;
        }
        if (plainKey && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            PressDefault();
            return;
        }
        // Goes past QDialog's handler, which has its own treatment of Enter and Escape.
        QWidget::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent* event) override
    {
        // Refusing the event keeps Qt from closing the window. WM_CLOSE then decides:
        // DefWindowProc turns it into an IDCANCEL command.
        event->ignore();
        HWND hwnd = HandleOfWidget(this);
        if (hwnd != NULL_HWND)
            SendMessage(hwnd, WM_CLOSE, 0, 0);
    }

private:
    // Enter goes to the focused push button, else to the default button, else to IDOK.
    void PressDefault()
    {
        // A push button with the focus takes Return itself, also one inside a child dialog (a sheet's page).
        auto* focused = dynamic_cast<QPushButton*>(focusWidget());
        bool ownButton = focused != nullptr && isAncestorOf(focused);
        // A button without a window handle is not one of the platform's controls, so Enter passes
        // on to the default button.
        if (ownButton && HandleOfWidget(focused) != NULL_HWND) {
            focused->click();
            return;
        }
        QPushButton* button = DefaultButton(this);
        // Without a default button the command is IDOK, and it is sent even if no control has that
        // id. If the control exists but is disabled, Enter does nothing.
        int id = button ? WidgetControlId(button) : IDOK;
        QWidget* control = button ? button : ControlById(this, IDOK);
        if (control != nullptr && !control->isEnabled())
            return;
        SendCommand(id);
    }

    void SendCommand(int id)
    {
        HWND hwnd = HandleOfWidget(this);
        if (hwnd == NULL_HWND)
            return;
        // A disabled Cancel button also blocks Escape; a dialog with no Cancel button still gets
        // the command.
        QWidget* control = ControlById(this, id);
        if (id == IDCANCEL && control != nullptr && !control->isEnabled())
            return;
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                    static_cast<LPARAM>(HandleOfWidget(control)));
    }
};

// Default heights for items placed without a rectangle, in dialog units.
int DefaultItemHeight(const DialogItem& item)
{
    // Compared in lower case, because class names in templates may be written in any case. Only
    // items whose rectangle is all zero get these heights.
    QString className = QString::fromLatin1(item.className).toLower();
    if (className == QLatin1String("static"))
        return 8;
    if (className == QLatin1String("listbox"))
        return 48;
    return 14;
}

}  // namespace

ModalDialogObserver SetModalDialogObserver(ModalDialogObserver observer)
{
    // The old observer is handed back so that the caller can put it in place again afterwards.
    ModalDialogObserver previous = std::move(g_modalObserver);
    g_modalObserver = std::move(observer);
    return previous;
}

// OnInitDialog's return value becomes the result of WM_INITDIALOG, which DoModal and Create read
// to decide about the first focus. The three handlers are virtual, so a derived class can override
// them without map entries of its own.
BEGIN_MESSAGE_MAP(CDialog, CWnd)
KORLA_WINDOW_ENTRY(WM_INITDIALOG, *result = self->OnInitDialog())
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() = default;

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_pParentWnd(parent) {}

// The derived part of the object is already gone, so a virtual call made from here reaches
// CDialog's version. The widget may go at once only when no message handler is still running,
// hence the test of HandlerDepth.
CDialog::~CDialog()
{
    if (m_hWnd != NULL_HWND)
        DestroyWindowNow(HandlerDepth() == 0);
}

// Makes the window and its controls but does not show it. Returns FALSE, with nothing created, for
// an unknown template, when a window exists already, or for a child style without a parent.
BOOL CDialog::BuildWindow(QWidget* parentWidget)
{
    const DialogTemplate* dialogTemplate = FindDialogTemplate(m_templateId);
    if (dialogTemplate == nullptr || m_hWnd != NULL_HWND)
        return FALSE;
    DWORD style = WindowStyle(*dialogTemplate);
    bool child = (style & WS_CHILD) != 0;
    if (child && parentWidget == nullptr)
        return FALSE;
    if (child)
        parentWidget = ClientAreaOf(parentWidget);
    auto* widget = new DialogWidget(parentWidget, child);
    // A pop-up owned by a window that stays on top takes the flag too, or its owner could cover
    // it. It is set before the first show, as changing window flags hides a visible widget.
    if (!child && OwnerChainStaysOnTop(parentWidget))
        widget->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    SetWidgetStyle(widget, style);
    widget->setWindowTitle(QString::fromUtf8(dialogTemplate->caption));
    DialogBaseUnits units = DialogBaseUnitsOf(widget->font());
    // With base units of 7 by 13 pixels a template of 186 by 90 units gives (186*7+2)/4 = 326 by
    // (90*13+4)/8 = 146 pixels.
    QRect client = DialogUnitsToPixels(units, 0, 0, dialogTemplate->cx, dialogTemplate->cy);
    if (child || (style & WS_THICKFRAME))
        widget->resize(client.size());
    else
        widget->setFixedSize(client.size());
    // Drops wrappers left from an earlier window of this object before the new controls are added.
    m_controls.clear();
    AttachWidget(widget);
    CreateItems(*dialogTemplate, widget);
    CMenu menu;
    if (!child && dialogTemplate->menu != 0 && menu.LoadMenu(dialogTemplate->menu))
        SetMenu(&menu);  // the window keeps the menu
    return TRUE;
}

void CDialog::CreateItems(const DialogTemplate& dialogTemplate, QWidget* dialogWidget)
{
    DialogBaseUnits units = DialogBaseUnitsOf(dialogWidget->font());
    // The y, in dialog units, at which the next item without a rectangle is placed.
    int nextFreeY = 7;
    for (const DialogItem& item : dialogTemplate.items) {
        // An item whose class is not registered is left out, and the rest of the dialog is still
        // built.
        const ControlClass* controlClass = FindControlClass(item.className ? item.className : "");
        if (controlClass == nullptr)
            continue;
        DialogItem placed = item;
        // In a dialog 186 units wide, a first static item without a rectangle gets x 7, y 7, width
        // 186-14 = 172 and height 8; the next such item starts at 7+8+4 = 19.
        if (placed.x == 0 && placed.y == 0 && placed.cx == 0 && placed.cy == 0) {
            placed.x = 7;
            placed.y = nextFreeY;
            placed.cx = std::max(10, dialogTemplate.cx - 14);
            placed.cy = DefaultItemHeight(item);
        }
        // Items with a rectangle move the position down as well. The maximum keeps an item placed
        // higher up from pulling it back over earlier ones.
        nextFreeY = std::max(nextFreeY, placed.y + placed.cy + 4);

        QWidget* control = controlClass->createWidget(dialogWidget, item.style, item.text ? item.text : "");
        SetWidgetControlId(control, item.id);
        QRect rect = DialogUnitsToPixels(units, placed.x, placed.y, placed.cx, placed.cy);
        if (QString::fromLatin1(item.className).compare(QLatin1String(WC_COMBOBOX), Qt::CaseInsensitive) == 0)
            rect.setHeight(control->sizeHint().height());  // the template gives the height of the open list
        control->setGeometry(rect);
        control->setEnabled((item.style & WS_DISABLED) == 0);
        control->setVisible(!item.hidden);
        std::unique_ptr<CWnd> wrapper = controlClass->createWrapper();
        wrapper->AttachWidget(control);
        // The dialog owns the wrapper; handlers can use the control through it while the window
        // lives.
        m_controls.push_back(std::move(wrapper));
    }
}

// The owner of a window: the window that owns a top-level window (its Qt parent's window), null for none.
static QWidget* OwnerOfWindow(const QWidget* window)
{
    QWidget* parent = window->parentWidget();
    return parent != nullptr ? parent->window() : nullptr;
}

// True when window is ancestor or one of the windows ancestor owns, directly or further down.
static bool IsOwnedBy(const QWidget* window, const QWidget* ancestor)
{
    // Starts with the window itself, so a window counts as owned by itself.
    for (const QWidget* w = window; w != nullptr; w = OwnerOfWindow(w))
        if (w == ancestor)
            return true;
    return false;
}

// Whether the modal window takes the input of window, as the toolkit decides it: an application-modal window
// blocks every window but its own; a window-modal one blocks the windows whose owner chain meets its own.
static bool BlockedBy(const QWidget* window, const QWidget* modal)
{
    if (IsOwnedBy(window, modal))
        return false;
    if (modal->windowModality() == Qt::ApplicationModal)
        return true;
    // Two boxes with the same owner show the case: the chain of one reaches the shared owner,
    // which also owns the modal box, so it is blocked. A window that shares no owner with the
    // modal one stays free.
    for (const QWidget* w = window; w != nullptr; w = OwnerOfWindow(w))
        if (IsOwnedBy(modal, w))
            return true;
    return false;
}

// Picks an owner that can take input: the requested widget unless the active modal window blocks
// it, then that modal window, then the main window. Null when there is none of these.
QWidget* ModalOwnerWidget(QWidget* requested)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (requested != nullptr && (modal == nullptr || !BlockedBy(requested->window(), modal)))
        return requested;
    if (modal != nullptr)
        return modal;
    CWnd* mainWnd = AfxGetMainWnd();
    return mainWnd != nullptr ? mainWnd->GetWidget() : nullptr;
}

bool OwnerChainStaysOnTop(const QWidget* owner)
{
    for (const QWidget* w = owner != nullptr ? owner->window() : nullptr; w != nullptr; w = OwnerOfWindow(w))
        if (w->windowFlags() & Qt::WindowStaysOnTopHint)
            return true;
    return false;
}

// The window a modeless pop-up belongs to: its parent, else the window a box would go to.
static QWidget* ModelessOwner(CWnd* parent, const CWnd* self)
{
    // A dialog named as its own parent, or a parent without a widget, counts as no parent.
    if (parent != nullptr && parent != self && parent->GetWidget() != nullptr)
        return parent->GetWidget();
    return ModalOwnerWidget(nullptr);
}

void EndModalLoopOfWindow(HWND hwnd)
{
    // AbortModalLoop only records the result and asks the loop to exit, so the list does not
    // change while it is walked.
    for (const RunningModal& running : g_runningModals)
        if (running.hwnd == hwnd)
            running.dialog->AbortModalLoop();
}

void CDialog::AbortModalLoop()
{
    if (m_ended)
        return;  // ended already; its result stands
    m_result = IDABORT;
    // Set even when no loop runs yet: a window destroyed during WM_INITDIALOG then keeps DoModal
    // from starting the loop.
    m_ended = true;
    if (m_modalLoop != nullptr)
        m_modalLoop->exit(IDABORT);
}

INT_PTR CDialog::DoModal()
{
    if (!CheckGuiThread("DoModal") || m_hWnd != NULL_HWND)
        return -1;
    QWidget* requested = m_pParentWnd != nullptr && m_pParentWnd != this ? m_pParentWnd->GetWidget() : nullptr;
    if (!BuildWindow(ModalOwnerWidget(requested)))
        return -1;
    QPointer<QWidget> widget = GetWidget();
    widget->setWindowModality(Qt::WindowModal);  // blocks the owner chain only, as the original platform does
    // Reset before WM_INITDIALOG, because EndDialog may be called from OnInitDialog and an earlier
    // run may have left its values here. IDCANCEL stands if the loop returns without EndDialog or
    // an abort.
    m_ended = false;
    m_result = IDCANCEL;

    HWND self = m_hWnd;
    g_runningModals.push_back(RunningModal{self, this});
    BOOL focusDefault = static_cast<BOOL>(SendMessage(WM_INITDIALOG, 0, 0));
    // A dialog that ended or lost its window in OnInitDialog is never shown, and its result is
    // returned directly.
    if (!m_ended && IsWindow(self)) {
        CenterWindow();
        if (focusDefault)
            FocusFirstTabStop();
        widget->show();
        widget->activateWindow();

        QEventLoop loop;
        m_modalLoop = &loop;
        PostedMessageScope scope;  // an outer sent message is not this loop's business
        // The timer fires once the loop runs. With the widget as its context, it is dropped if the
        // widget is destroyed first.
        QTimer::singleShot(0, widget, [this]() {
            if (g_modalObserver && m_modalLoop != nullptr && !m_ended)
                g_modalObserver(*this);
        });
        // Showing the window can run handlers, and an EndDialog called there found m_modalLoop
        // still null. Only m_ended then keeps the loop from running without end.
        if (!m_ended)
            loop.exec(QEventLoop::DialogExec);
        // The loop object is local to this block, so the pointer must not outlive it; EndDialog
        // tests it for null.
        m_modalLoop = nullptr;
    }
    // Removed before the window is destroyed. Otherwise the report of the vanishing handle would
    // find this dialog and could turn its result into IDABORT.
    g_runningModals.erase(std::find_if(g_runningModals.begin(), g_runningModals.end(),
                                       [this](const RunningModal& running) { return running.dialog == this; }));
    DestroyModalWindow();
    return m_result;
}

void CDialog::DestroyModalWindow()
{
    // The loop has returned: no handler of this dialog runs any more, so the widget can go at once.
    if (m_hWnd != NULL_HWND)
        DestroyWindowNow(true);
    // Done also when the window went during the loop, so the object is ready for another DoModal.
    m_controls.clear();
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    m_templateId = templateId;
    // A null parent keeps the one given to the constructor.
    if (parent != nullptr)
        m_pParentWnd = parent;
    const DialogTemplate* dialogTemplate = FindDialogTemplate(m_templateId);
    if (dialogTemplate == nullptr)
        return FALSE;
    DWORD style = WindowStyle(*dialogTemplate);
    bool child = (style & WS_CHILD) != 0;
    // A child dialog needs its real parent and has no fallback; only a pop-up may be given to the
    // active modal window or the main window.
    QWidget* owner =
        child ? (m_pParentWnd != nullptr ? m_pParentWnd->GetWidget() : nullptr) : ModelessOwner(m_pParentWnd, this);
    if (!BuildWindow(owner))
        return FALSE;
    HWND self = m_hWnd;
    if (!child)
        CenterWindow();  // where its initialisation finds it, for placements relative to it
    const QPoint placedAt = GetWidget()->pos();
    BOOL focusDefault = static_cast<BOOL>(SendMessage(WM_INITDIALOG, 0, 0));
    // OnInitDialog may have destroyed the window, after which GetWidget can no longer be relied
    // on.
    if (!IsWindow(self))
        return FALSE;
    if (focusDefault)
        FocusFirstTabStop();
    // A window of its own opens centred on its owner (also when it is shown later), unless its initialisation
    // moved it.
    if (!child && GetWidget()->pos() == placedAt)
        CenterWindow();
    if (style & WS_VISIBLE)
        GetWidget()->show();
    return TRUE;
}

// Does not destroy the window, since a handler of the dialog is usually still running. DoModal
// does that after its loop returns; a modeless window stays, hidden, until it is destroyed.
void CDialog::EndDialog(int result)
{
    m_result = result;
    m_ended = true;
    if (QWidget* widget = GetWidget())
        widget->hide();
    // Only asks the loop to return; the handler that called EndDialog still runs to its end.
    if (m_modalLoop != nullptr)
        m_modalLoop->exit(result);
}

// Fills the controls from the members. TRUE lets the caller focus the first tab stop; an override
// that sets the focus itself returns FALSE.
BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // When the exchange fails the dialog stays open for the user to correct the input.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    // No UpdateData here, so the members keep the values they had.
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange*) {}

DWORD CDialog::WindowStyle(const DialogTemplate& dialogTemplate) const
{
    return dialogTemplate.style;
}

// TRUE moves the data from the controls to the members, FALSE the other way. DoDataExchange does
// the work, and the exchange object carries the failure back.
BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    if (m_hWnd == NULL_HWND)
        return FALSE;
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    return exchange.Failed() ? FALSE : TRUE;
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        // A disabled Cancel button makes the close box do nothing; without such a button the
        // command goes out with a null handle. Either way the base class does not see WM_CLOSE.
        CWnd* cancel = GetDlgItem(IDCANCEL);
        if (cancel != nullptr && !cancel->IsWindowEnabled())
            return 0;
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                    static_cast<LPARAM>(cancel ? cancel->GetSafeHwnd() : NULL_HWND));
        return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

void CDialog::MapDialogRect(RECT* rect) const
{
    QWidget* widget = GetWidget();
    if (rect == nullptr || widget == nullptr)
        return;
    DialogBaseUnits units = DialogBaseUnitsOf(widget->font());
    // Position and size are converted separately. With a base unit of 7, left 7 and right 57 give
    // (49+2)/4 = 12 and a width of (350+2)/4 = 88, so right is 100. The edges are added up by hand
    // because QRect::right() is one pixel less.
    QRect pixels =
        DialogUnitsToPixels(units, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    *rect = RECT{pixels.left(), pixels.top(), pixels.left() + pixels.width(), pixels.top() + pixels.height()};
}

void CDialog::GotoDlgCtrl(CWnd* control)
{
    if (control == nullptr)
        return;
    control->SetFocus();
    // Selected text is replaced by the first key typed.
    if (auto* lineEdit = dynamic_cast<QLineEdit*>(control->GetWidget()))
        lineEdit->selectAll();
}

void CDialog::NextDlgCtrl() const
{
    if (QWidget* widget = GetWidget())
        if (QWidget* focused = widget->focusWidget())
            focused->nextInFocusChain()->setFocus(Qt::TabFocusReason);
}

DWORD CDialog::GetDefID() const
{
    QPushButton* button = DefaultButton(GetWidget());
    // The id is in the low word: for IDOK (1) the result is 0x534B0001. IDOK is also given when
    // the dialog has no default button.
    return MAKELONG(static_cast<WORD>(button ? WidgetControlId(button) : IDOK), 0x534B);  // DC_HASDEFID
}

void CDialog::FocusFirstTabStop()
{
    for (QWidget* child : ChildWindowsInOrder(GetWidget())) {
        // isHidden tells whether the control itself was hidden. isVisible would be false for all
        // of them here, because the dialog is not shown yet.
        if ((WidgetStyle(child) & WS_TABSTOP) && child->isEnabled() && !child->isHidden()) {
            child->setFocus(Qt::TabFocusReason);
            if (auto* lineEdit = dynamic_cast<QLineEdit*>(child))
                lineEdit->selectAll();
            return;
        }
    }
}
