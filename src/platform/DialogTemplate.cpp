/*
 * Keeps the registered dialog templates in one map under a lock, converts dialog units to pixels,
 * and provides the helpers that build template items. Registration usually happens while static
 * objects are built; later the dialog code looks a template up by id and scales its rectangles
 * with the base units of the widget's font.
 */
#include "platform/DialogTemplate.h"
#include "platform/detail/DialogUnits.h"

#include <QFont>
#include <QFontMetrics>
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace {

std::mutex g_templatesLock;

// A static inside a function is built at first use, so registrations from static objects of other
// source files find it ready whatever their order. Callers hold g_templatesLock.
std::map<UINT, std::unique_ptr<DialogTemplate>>& Templates()
{
    static std::map<UINT, std::unique_ptr<DialogTemplate>> templates;
    return templates;
}

}  // namespace

void RegisterDialogTemplate(DialogTemplate dialogTemplate)
{
    std::lock_guard<std::mutex> guard(g_templatesLock);
    // Read before the template is moved from. The strings of a template are plain pointers that
    // are not copied, so they must live as long as it is registered; string literals do.
    UINT id = dialogTemplate.id;
    Templates()[id] = std::make_unique<DialogTemplate>(std::move(dialogTemplate));
}

// The pointer is used after the lock is released. It stays valid until the same id is registered
// again, which deletes the old template; other registrations do not move it.
const DialogTemplate* FindDialogTemplate(UINT id)
{
    std::lock_guard<std::mutex> guard(g_templatesLock);
    auto it = Templates().find(id);
    return it == Templates().end() ? nullptr : it->second.get();
}

std::vector<UINT> RegisteredDialogTemplateIds()
{
    std::lock_guard<std::mutex> guard(g_templatesLock);
    std::vector<UINT> ids;
    for (const auto& entry : Templates())
        ids.push_back(entry.first);
    return ids;
}

DialogBaseUnits DialogBaseUnitsOf(const QFont& font)
{
    QFontMetrics metrics(font);
    int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    DialogBaseUnits units;
    // The average width of the 52 letters, rounded: a width of 338 gives 338/26 = 13 and (13+1)/2
    // = 7. The minimum of 1 keeps sizes from collapsing to zero.
    units.x = std::max(1, (width / 26 + 1) / 2);
    units.y = std::max(1, metrics.height());
    return units;
}

QRect DialogUnitsToPixels(const DialogBaseUnits& units, int x, int y, int cx, int cy)
{
    // Adding half the divisor rounds to the nearest pixel: with units of 7 by 13, a width of 50
    // gives 352/4 = 88 and a height of 14 gives 186/8 = 23.
    auto horizontal = [&](int v) { return (v * units.x + 2) / 4; };
    auto vertical = [&](int v) { return (v * units.y + 4) / 8; };
    return QRect(horizontal(x), vertical(y), horizontal(cx), vertical(cy));
}

namespace dlg {

DialogItem LText(const char* text, int id, int x, int y, int cx, int cy, DWORD style)
{
    return DialogItem{WC_STATIC, id, text, x, y, cx, cy, SS_LEFT | style};
}

DialogItem CText(const char* text, int id, int x, int y, int cx, int cy, DWORD style)
{
    return DialogItem{WC_STATIC, id, text, x, y, cx, cy, SS_CENTER | style};
}

DialogItem PushButton(const char* text, int id, int x, int y, int cx, int cy, DWORD style)
{
    return DialogItem{WC_BUTTON, id, text, x, y, cx, cy, BS_PUSHBUTTON | style};
}

DialogItem DefPushButton(const char* text, int id, int x, int y, int cx, int cy, DWORD style)
{
    // This type is what the dialog searches for when Enter is pressed.
    return DialogItem{WC_BUTTON, id, text, x, y, cx, cy, BS_DEFPUSHBUTTON | style};
}

DialogItem GroupBox(const char* text, int id, int x, int y, int cx, int cy, DWORD style)
{
    return DialogItem{WC_BUTTON, id, text, x, y, cx, cy, BS_GROUPBOX | style};
}

DialogItem AutoCheckBox(const char* text, int id, int x, int y, int cx, int cy, DWORD style)
{
    return DialogItem{WC_BUTTON, id, text, x, y, cx, cy, BS_AUTOCHECKBOX | style};
}

DialogItem AutoRadioButton(const char* text, int id, int x, int y, int cx, int cy, DWORD style)
{
    // The default style has no WS_TABSTOP, so the first focus passes over a radio button unless
    // the caller adds it.
    return DialogItem{WC_BUTTON, id, text, x, y, cx, cy, BS_AUTORADIOBUTTON | style};
}

DialogItem EditText(int id, int x, int y, int cx, int cy, DWORD style)
{
    // The style is taken as it is: one passed by the caller replaces the whole default, so
    // WS_TABSTOP must be repeated if it is wanted.
    return DialogItem{WC_EDIT, id, "", x, y, cx, cy, style};
}

DialogItem ComboBox(int id, int x, int y, int cx, int cy, DWORD style)
{
    return DialogItem{WC_COMBOBOX, id, "", x, y, cx, cy, style};
}

DialogItem ListBox(int id, int x, int y, int cx, int cy, DWORD style)
{
    return DialogItem{WC_LISTBOX, id, "", x, y, cx, cy, style};
}

DialogItem Control(const char* className, int id, const char* text, int x, int y, int cx, int cy, DWORD style)
{
    return DialogItem{className, id, text, x, y, cx, cy, style};
}

}  // namespace dlg
