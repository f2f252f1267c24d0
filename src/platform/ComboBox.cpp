/*
 * Puts the Win32 combo box calls on top of a QComboBox subclass. The CComboBox methods find their
 * ComboWidget through AsCombo and return an error value, or do nothing, when there is none. User
 * actions travel the other way: Qt signals and the popup overrides become CBN_* notifications to
 * the parent. Much of the code undoes Qt's habit of changing the selection or the edit text when
 * items come and go, so changes to the list go through helpers that save and restore both.
 */
#include "platform/ComboBox.h"

#include "platform/detail/WidgetBase.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QValidator>

namespace {

// A role of its own keeps the program's number apart from the item's text and from data stored
// under plain Qt::UserRole.
constexpr int kItemDataRole = Qt::UserRole + 1;

// The text limit of the edit field: it stops typing past the limit, as on Windows. Text set by the program
// (or by choosing an item) is not cut.
class TypingLimit : public QValidator {
public:
    using QValidator::QValidator;

    void SetLimit(int limit) { m_limit = limit; }
    State validate(QString& input, int&) const override { return input.size() > m_limit ? Invalid : Acceptable; }

private:
    int m_limit = 32767;
};

class ComboWidget : public QComboBox, public WindowTextWidget {
public:
    ComboWidget(QWidget* parent, DWORD style) : QComboBox(parent), m_style(style)
    {
        DWORD type = style & 0x3;
        setEditable(type != CBS_DROPDOWNLIST);
        setInsertPolicy(QComboBox::NoInsert);
        setMaxVisibleItems(12);
        if (QLineEdit* edit = lineEdit()) {
            // An editable QComboBox comes with a completer that would finish the user's typing, so
            // it is removed once setEditable has made the edit field.
            setCompleter(nullptr);
            m_limit = new TypingLimit(this);
            edit->setValidator(m_limit);
            // textEdited reports the user's typing alone; textChanged would also fire when the
            // program calls setText.
            connect(edit, &QLineEdit::textEdited, this, [this]() { NotifyParentCommand(this, CBN_EDITCHANGE); });
        }
        // activated is emitted when the user picks an item, even the one already selected, and not
        // for setCurrentIndex.
        connect(this, QOverload<int>::of(&QComboBox::activated), this,
                [this]() { NotifyParentCommand(this, CBN_SELCHANGE); });
        NotifyFocusChanges(this, CBN_SETFOCUS, CBN_KILLFOCUS);
    }

    DWORD Style() const { return m_style; }

    std::string WindowText() const override { return FromQString(lineEdit() ? lineEdit()->text() : currentText()); }
    void SetWindowText(const std::string& text) override
    {
        if (lineEdit())
            lineEdit()->setText(ToQString(text));
    }

    void showPopup() override
    {
        NotifyParentCommand(this, CBN_DROPDOWN);
        QComboBox::showPopup();
        m_dropped = true;
    }
    void hidePopup() override
    {
        QComboBox::hidePopup();
        // Qt may call hidePopup with no list showing; the flag limits CBN_CLOSEUP to one per
        // opened list.
        if (m_dropped) {
            m_dropped = false;
            NotifyParentCommand(this, CBN_CLOSEUP);
        }
    }
    void SetTypingLimit(int limit)
    {
        if (m_limit != nullptr)
            m_limit->SetLimit(limit);
    }

    // Inserts without moving the selection the way Qt would (Qt selects the first item added).
    int InsertKeepingSelection(int index, const QString& text)
    {
        QSignalBlocker blocker(this);
        int selected = currentIndex();
        QString editText = lineEdit() ? lineEdit()->text() : QString();
        insertItem(index, text);
        // Qt has just selected the new item if the list was empty. A valid selection needs no
        // repair, as Qt moves it along with its item: with item 2 selected, an insert at 0 makes
        // it 3.
        if (selected < 0)
            setCurrentIndex(-1);
        // Changing the current index overwrites the edit field, so what stood there is put back.
        if (lineEdit())
            lineEdit()->setText(editText);
        return index;
    }

private:
    DWORD m_style;
    bool m_dropped = false;
    TypingLimit* m_limit = nullptr;
};

ComboWidget* AsCombo(QWidget* widget)
{
    return dynamic_cast<ComboWidget*>(widget);
}

int FindItem(const ComboWidget* combo, int startAfter, const char* text, bool exact)
{
    if (combo == nullptr || text == nullptr)
        return CB_ERR;
    int count = combo->count();
    QString wanted = QString::fromUtf8(text);
    // With 5 items and startAfter 2 the order is 3, 4, 0, 1, 2, so the starting item is tried
    // last. startAfter 4 gives start 5, which the modulo wraps to 0. An empty list skips the loop,
    // so the modulo never divides by zero.
    int start = (startAfter < 0 || startAfter >= count) ? 0 : startAfter + 1;
    for (int i = 0; i < count; ++i) {
        int index = (start + i) % count;
        QString item = combo->itemText(index);
        bool match =
            exact ? item.compare(wanted, Qt::CaseInsensitive) == 0 : item.startsWith(wanted, Qt::CaseInsensitive);
        if (match)
            return index;
    }
    return CB_ERR;
}

}  // namespace

QWidget* CComboBox::CreateControlWidget(QWidget* parent, DWORD style, const std::string& text)
{
    auto* widget = new ComboWidget(parent, style);
    widget->SetWindowText(text);
    widget->setCurrentIndex(-1);
    SetWidgetStyle(widget, style);
    return widget;
}

int CComboBox::AddString(const char* text)
{
    ComboWidget* combo = AsCombo(GetWidget());
    if (combo == nullptr)
        return CB_ERR;
    QString value = QString::fromUtf8(text ? text : "");
    int index = combo->count();
    if (combo->Style() & CBS_SORT) {
        index = 0;
        // Stops at the first item that sorts after the new one, so equal texts keep their order of
        // arrival: "pear" added to "apple", "Pear" goes to index 2. This relies on a sorted list,
        // and InsertString places items without looking at CBS_SORT.
        while (index < combo->count() && combo->itemText(index).compare(value, Qt::CaseInsensitive) <= 0)
            ++index;
    }
    return combo->InsertKeepingSelection(index, value);
}

int CComboBox::InsertString(int index, const char* text)
{
    ComboWidget* combo = AsCombo(GetWidget());
    if (combo == nullptr || index > combo->count())
        return CB_ERR;
    if (index < 0)
        index = combo->count();
    return combo->InsertKeepingSelection(index, QString::fromUtf8(text ? text : ""));
}

int CComboBox::DeleteString(UINT index)
{
    ComboWidget* combo = AsCombo(GetWidget());
    if (combo == nullptr || static_cast<int>(index) >= combo->count())
        return CB_ERR;
    QSignalBlocker blocker(combo);
    bool wasSelected = combo->currentIndex() == static_cast<int>(index);
    QString editText = combo->lineEdit() ? combo->lineEdit()->text() : QString();
    combo->removeItem(static_cast<int>(index));
    // Qt would move the selection to a neighbour of the removed item; here nothing is selected
    // afterwards and the edit text stays. If another item was selected, Qt adjusts its index by
    // itself.
    if (wasSelected) {
        combo->setCurrentIndex(-1);
        if (combo->lineEdit())
            combo->lineEdit()->setText(editText);
    }
    return combo->count();
}

void CComboBox::ResetContent()
{
    if (ComboWidget* combo = AsCombo(GetWidget())) {
        QSignalBlocker blocker(combo);
        combo->clear();
        if (combo->lineEdit())
            combo->lineEdit()->clear();
    }
}

int CComboBox::GetCount() const
{
    ComboWidget* combo = AsCombo(GetWidget());
    return combo ? combo->count() : CB_ERR;
}

int CComboBox::GetCurSel() const
{
    ComboWidget* combo = AsCombo(GetWidget());
    if (combo == nullptr || combo->currentIndex() < 0)
        return CB_ERR;
    return combo->currentIndex();
}

int CComboBox::SetCurSel(int index)
{
    ComboWidget* combo = AsCombo(GetWidget());
    if (combo == nullptr)
        return CB_ERR;
    QSignalBlocker blocker(combo);
    // CB_ERR is also the result of clearing the selection on purpose with -1, so it does not by
    // itself mean failure.
    if (index < 0 || index >= combo->count()) {
        combo->setCurrentIndex(-1);
        if (combo->lineEdit())
            combo->lineEdit()->clear();
        return CB_ERR;
    }
    combo->setCurrentIndex(index);
    return index;
}

void CComboBox::GetLBText(int index, std::string& text) const
{
    text = GetLBText(index);
}

std::string CComboBox::GetLBText(int index) const
{
    ComboWidget* combo = AsCombo(GetWidget());
    if (combo == nullptr || index < 0 || index >= combo->count())
        return std::string();
    return FromQString(combo->itemText(index));
}

int CComboBox::FindString(int startAfter, const char* text) const
{
    return FindItem(AsCombo(GetWidget()), startAfter, text, false);
}

int CComboBox::FindStringExact(int startAfter, const char* text) const
{
    return FindItem(AsCombo(GetWidget()), startAfter, text, true);
}

int CComboBox::SelectString(int startAfter, const char* text)
{
    // When nothing matches, the present selection is left alone.
    int index = FindString(startAfter, text);
    if (index == CB_ERR)
        return CB_ERR;
    return SetCurSel(index);
}

int CComboBox::SetItemData(int index, DWORD_PTR data)
{
    ComboWidget* combo = AsCombo(GetWidget());
    if (combo == nullptr || index < 0 || index >= combo->count())
        return CB_ERR;
    combo->setItemData(index, QVariant::fromValue<qulonglong>(data), kItemDataRole);
    return CB_OKAY;
}

DWORD_PTR CComboBox::GetItemData(int index) const
{
    ComboWidget* combo = AsCombo(GetWidget());
    // The error value has all bits set, so an item that stores that same number looks like a
    // failure. An item without data gives 0.
    if (combo == nullptr || index < 0 || index >= combo->count())
        return static_cast<DWORD_PTR>(CB_ERR);
    return static_cast<DWORD_PTR>(combo->itemData(index, kItemDataRole).toULongLong());
}

void CComboBox::LimitText(int maxChars)
{
    ComboWidget* combo = AsCombo(GetWidget());
    // Zero or less brings back the default limit. A drop-down list has no edit field and ignores
    // the call.
    if (combo != nullptr)
        combo->SetTypingLimit(maxChars <= 0 ? 32767 : maxChars);
}
