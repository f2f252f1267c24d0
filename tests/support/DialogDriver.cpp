/*
 * Plays the user for Qt-backed windows in tests: queued scripts answer modal dialogs, and helpers
 * send keys, clicks and selections to controls found by id. The observer set by
 * InstallModalScripts hands a dialog to RunScriptFor, which takes the first matching entry out of
 * g_scripts and runs it. RunModal and ScriptNextModal fill that queue, so the observer must be in
 * place and the script queued before the dialog opens.
 */
#include "support/DialogDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTabBar>
#include <QThread>
#include <QWidget>
#include <deque>
#include <gtest/gtest.h>

namespace {

// templateId counts only while dialog is null, so an entry queued by RunModal, with template 0,
// cannot match another dialog.
struct ModalScript {
    CDialog* dialog = nullptr;  // this dialog object, or
    UINT templateId = 0;        // the next dialog of this template
    std::function<void(CDialog&)> script;
};

// Searched from the front: ScriptNextModal appends, so scripts for the same template run in the
// order they were queued.
std::deque<ModalScript> g_scripts;

void RunScriptFor(CDialog& dialog)
{
    for (auto it = g_scripts.begin(); it != g_scripts.end(); ++it) {
        bool matches = it->dialog == &dialog || (it->dialog == nullptr && it->templateId == dialog.GetTemplateId());
        if (!matches)
            continue;
        // Taken out of the queue before it runs: the script may open or queue further dialogs,
        // which changes the deque and invalidates the iterator.
        std::function<void(CDialog&)> script = std::move(it->script);
        g_scripts.erase(it);
        script(dialog);
        return;
    }
    ADD_FAILURE() << "Modal dialog " << dialog.GetTemplateId() << " opened without a script; cancelled";
    dialog.EndDialog(IDCANCEL);
}

QWidget* ControlWidget(CWnd& window, int id)
{
    CWnd* control = window.GetDlgItem(id);
    return control ? control->GetWidget() : nullptr;
}

// Qt key codes ignore case, so 'b' and 'B' both give Key_A + 1; the case travels in the event's
// text. A character without a mapping, such as '-', goes out as Key_unknown and counts by its text
// alone.
int KeyOf(QChar c)
{
    if (c.isDigit())
        return Qt::Key_0 + (c.unicode() - '0');
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        return Qt::Key_A + (c.unicode() - 'a');
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        return Qt::Key_A + (c.unicode() - 'A');
    if (c == QLatin1Char('.'))
        return Qt::Key_Period;
    if (c == QLatin1Char(' '))
        return Qt::Key_Space;
    return Qt::Key_unknown;
}

// Where keys typed into control go: the focused part of it (an address field, a combo's edit field).
QWidget* KeyTarget(QWidget* control)
{
    QWidget* focused = control->window()->focusWidget();
    if (focused != nullptr && (focused == control || control->isAncestorOf(focused)))
        return focused;
    return control;
}

void SendKey(QWidget* target, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

}  // namespace

void InstallModalScripts()
{
    SetModalDialogObserver([](CDialog& dialog) { RunScriptFor(dialog); });
}

INT_PTR RunModal(CDialog& dialog, const std::function<void()>& script, int timeoutMs)
{
    bool shown = false;
    // At the front, this entry wins over one queued for the same template. A script that has
    // closed the dialog ends the wait at once, since PumpUntil tests before it pumps.
    g_scripts.push_front(ModalScript{&dialog, 0, [&, timeoutMs](CDialog& d) {
                                         shown = true;
                                         script();
                                         if (PumpUntil([&]() { return !d.IsWindowVisible(); }, timeoutMs))
                                             return;
                                         ADD_FAILURE()
                                             << "Dialog " << d.GetTemplateId() << " still open after its script";
                                         d.EndDialog(IDABORT);
                                     }});
    INT_PTR result = dialog.DoModal();
    // The entry was not used. It refers to locals of this call, so it must not stay in the queue
    // after the return.
    if (!shown) {
        for (auto it = g_scripts.begin(); it != g_scripts.end(); ++it) {
            if (it->dialog == &dialog) {
                g_scripts.erase(it);
                break;
            }
        }
    }
    return result;
}

void ScriptNextModal(UINT templateId, std::function<void(CDialog&)> script)
{
    g_scripts.push_back(ModalScript{nullptr, templateId, std::move(script)});
}

bool PumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // With timeoutMs 0 the condition is tested twice and no event is processed.
        if (timer.elapsed() >= timeoutMs)
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents();
        QThread::msleep(1);
    }
    return true;
}

void PumpEvents(int ms)
{
    QElapsedTimer timer;
    timer.start();
    // The body runs once even for ms 0, and then without the sleep.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents();
        if (ms > 0)
            QThread::msleep(1);
    } while (timer.elapsed() < ms);
}

bool TypeText(CWnd& window, int id, const std::string& text, bool replace)
{
    QWidget* control = ControlWidget(window, id);
    if (control == nullptr || !control->isEnabled())
        return false;
    // Focus has to move first, because KeyTarget asks the window for its focus widget.
    control->setFocus(Qt::TabFocusReason);
    QWidget* target = KeyTarget(control);
    if (replace) {
        QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
        QApplication::sendEvent(target, &selectAll);
        SendKey(target, Qt::Key_Delete, QString());
    }
    // The target is looked up again for each character, as typing may move the focus to another
    // part of the control.
    for (QChar c : QString::fromStdString(text))
        SendKey(KeyTarget(control), KeyOf(c), QString(c));
    return true;
}

bool ClickButton(CWnd& window, int id)
{
    auto* button = dynamic_cast<QAbstractButton*>(ControlWidget(window, id));
    if (button == nullptr || !button->isEnabled())
        return false;
    // click() emits its signals before it returns. If a handler runs a modal dialog directly, this
    // call lasts until that dialog ends.
    button->click();
    return true;
}

bool ChooseComboItem(CWnd& window, int id, int index)
{
    auto* combo = dynamic_cast<QComboBox*>(ControlWidget(window, id));
    if (combo == nullptr || !combo->isEnabled() || index < 0 || index >= combo->count())
        return false;
    combo->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so it is
    // emitted by hand, even when index was already current.
    emit combo->activated(index);
    return true;
}

static QTabBar* TabsOf(CWnd& sheet)
{
    QWidget* widget = sheet.GetWidget();
    return widget != nullptr ? widget->findChild<QTabBar*>() : nullptr;
}

bool ChooseTab(CWnd& sheet, int index)
{
    QTabBar* tabs = TabsOf(sheet);
    if (tabs == nullptr || index < 0 || index >= tabs->count())
        return false;
    tabs->setCurrentIndex(index);
    return true;
}

int ChosenTab(CWnd& sheet)
{
    QTabBar* tabs = TabsOf(sheet);
    return tabs != nullptr ? tabs->currentIndex() : -1;
}

void PressKey(CWnd& window, int qtKey)
{
    QWidget* widget = window.GetWidget();
    if (widget == nullptr)
        return;
    // Without a focused child the window's own widget gets the key.
    QWidget* target = widget->focusWidget() ? widget->focusWidget() : widget;
    SendKey(target, qtKey, QString());
}

bool FocusControl(CWnd& window, int id)
{
    QWidget* control = ControlWidget(window, id);
    if (control == nullptr)
        return false;
    control->setFocus(Qt::TabFocusReason);
    return true;
}
