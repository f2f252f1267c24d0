/*
 * Implements the edit box on two Qt widgets, one for a single line and one for several.
 * CreateControlWidget chooses between them by ES_MULTILINE, and the CEdit methods then reach
 * either one through the EditControl interface that AsEdit finds on the widget. Both tell the
 * parent of changes and focus moves by EN_ notifications. They enforce the text limit differently:
 * the single-line box refuses an edit through a validator, the multi-line box undoes it
 * afterwards.
 */
#include "platform/Edit.h"

#include "platform/detail/WidgetBase.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QValidator>
#include <algorithm>

namespace {

constexpr int kDefaultLimit = 32767;
// The limit that LimitText sets for zero or a negative count.
constexpr int kLargestLimit = 0x7FFFFFFE;

// What both kinds of edit box offer to CEdit.
class EditControl {
public:
    virtual ~EditControl() = default;
    virtual void SetLimit(int limit) = 0;
    virtual int Limit() const = 0;
    virtual void Select(int start, int end) = 0;
    virtual void Selection(int& start, int& end) const = 0;
    virtual void Replace(const QString& text) = 0;
    virtual void SetReadOnlyState(bool readOnly) = 0;
    // The defaults below suit the kind that lacks the feature: a multi-line box ignores masking,
    // and a single-line box has one line and does not scroll.
    virtual void SetMasked(bool) {}
    virtual bool IsMasked() const { return false; }
    virtual int LineCount() const { return 1; }
    virtual int FirstVisibleLine() const { return 0; }
    virtual void ScrollLines(int) {}
};

// Checks what the user types: the limit, digits only (ES_NUMBER), forced case.
class EditValidator : public QValidator {
public:
    EditValidator(QObject* parent, DWORD style) : QValidator(parent), m_style(style) {}

    void SetLimit(int limit) { m_limit = limit; }
    int Limit() const { return m_limit; }

    // QLineEdit refuses an edit for which this gives Invalid. The case is changed in the input
    // itself, and the line edit takes the changed text over. Empty text is acceptable, also with
    // ES_NUMBER.
    State validate(QString& input, int&) const override
    {
        if (m_style & ES_LOWERCASE)
            input = input.toLower();
        if (m_style & ES_UPPERCASE)
            input = input.toUpper();
        if (input.size() > m_limit)
            return Invalid;
        if (m_style & ES_NUMBER) {
            for (QChar c : input)
                if (!c.isDigit())
                    return Invalid;
        }
        return Acceptable;
    }

private:
    DWORD m_style;
    int m_limit = kDefaultLimit;
};

class LineEditWidget : public QLineEdit, public WindowTextWidget, public EditControl {
public:
    LineEditWidget(QWidget* parent, DWORD style) : QLineEdit(parent), m_validator(new EditValidator(this, style))
    {
        // The limit is checked in the validator and not by maxLength, because maxLength would also
        // cut text that the program sets.
        setMaxLength(kLargestLimit);
        setValidator(m_validator);
        if (style & ES_PASSWORD)
            setEchoMode(QLineEdit::Password);
        if (style & ES_READONLY)
            setReadOnly(true);
        if (style & ES_CENTER)
            setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        else if (style & ES_RIGHT)
            setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // textChanged is also emitted for setText, so changes made by the program send EN_CHANGE
        // as well.
        connect(this, &QLineEdit::textChanged, this, [this]() { NotifyParentCommand(this, EN_CHANGE); });
    }

    std::string WindowText() const override { return FromQString(text()); }
    void SetWindowText(const std::string& value) override { setText(ToQString(value)); }

    void SetLimit(int limit) override { m_validator->SetLimit(limit); }
    int Limit() const override { return m_validator->Limit(); }
    void Select(int start, int end) override
    {
        // A negative start removes the selection; a negative or too large end means the end of the
        // text. For "hello", Select(0, -1) becomes setSelection(0, 5) and selects everything.
        if (start < 0) {
            deselect();
            return;
        }
        int length = static_cast<int>(text().size());
        if (end < 0 || end > length)
            end = length;
        setSelection(start, end - start);
    }
    void Selection(int& start, int& end) const override
    {
        // Without a selection both values are the caret position.
        start = hasSelectedText() ? selectionStart() : cursorPosition();
        end = hasSelectedText() ? selectionEnd() : cursorPosition();
    }
    // insert replaces the selection and goes through the validator, so unlike SetWindowText it is
    // held to the limit.
    void Replace(const QString& value) override { insert(value); }
    void SetReadOnlyState(bool readOnly) override { setReadOnly(readOnly); }
    void SetMasked(bool masked) override { setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal); }
    bool IsMasked() const override { return echoMode() != QLineEdit::Normal; }

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        // The base class handles the event first, so the parent is told when the box has already
        // taken the focus.
        QLineEdit::focusInEvent(event);
        NotifyParentCommand(this, EN_SETFOCUS);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QLineEdit::focusOutEvent(event);
        NotifyParentCommand(this, EN_KILLFOCUS);
    }

private:
    EditValidator* m_validator;
};

// Multi-line text uses CR LF line ends at the window-text edge, as on Windows.
class MultiLineEditWidget : public QPlainTextEdit, public WindowTextWidget, public EditControl {
public:
    MultiLineEditWidget(QWidget* parent, DWORD style) : QPlainTextEdit(parent), m_style(style)
    {
        // A box that scrolls sideways must not wrap its lines.
        setLineWrapMode((style & (ES_AUTOHSCROLL | WS_HSCROLL)) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        // Tab moves on to the next control and is not typed into the text.
        setTabChangesFocus(true);
        if (style & ES_READONLY)
            setReadOnly(true);
        connect(this, &QPlainTextEdit::textChanged, this, [this]() { OnTextChanged(); });
    }

    std::string WindowText() const override
    {
        // The document separates lines by a single LF, so "a\nb" is given out as "a\r\nb";
        // SetWindowText does the reverse.
        QString value = toPlainText();
        value.replace(QLatin1String("\n"), QLatin1String("\r\n"));
        return FromQString(value);
    }
    void SetWindowText(const std::string& value) override
    {
        QString plain = ToQString(value);
        plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        // setPlainText emits textChanged before it returns, so the flag covers OnTextChanged: text
        // set by the program may exceed the limit but still sends EN_CHANGE.
        m_fromProgram = true;
        setPlainText(plain);
        m_fromProgram = false;
    }

    void SetLimit(int limit) override { m_limit = limit; }
    int Limit() const override { return m_limit; }
    void Select(int start, int end) override
    {
        QTextCursor cursor = textCursor();
        if (start < 0) {
            cursor.clearSelection();
        } else {
            // Both ends are kept within the text, because QTextCursor does not accept a position
            // beyond it. A line end counts as one character here, not two as in the window text.
            int length = TextLength();
            cursor.setPosition(std::min(start, length));
            cursor.setPosition(end < 0 || end > length ? length : end, QTextCursor::KeepAnchor);
        }
        setTextCursor(cursor);
    }
    void Selection(int& start, int& end) const override
    {
        start = textCursor().selectionStart();
        end = textCursor().selectionEnd();
    }
    void Replace(const QString& value) override
    {
        QString plain = value;
        plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        // Runs without m_fromProgram, so an insertion that exceeds the limit is undone like
        // typing.
        insertPlainText(plain);
    }
    void SetReadOnlyState(bool readOnly) override { setReadOnly(readOnly); }
    // Counts paragraphs, not wrapped rows: "a\nb" has 2 and an empty text has 1.
    int LineCount() const override { return blockCount(); }
    // The scroll bar of QPlainTextEdit counts in lines, not pixels, so its value serves as a line
    // number.
    int FirstVisibleLine() const override { return verticalScrollBar()->value(); }
    void ScrollLines(int lines) override
    {
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(std::clamp(bar->value() + lines, bar->minimum(), bar->maximum()));
    }

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        QPlainTextEdit::focusInEvent(event);
        NotifyParentCommand(this, EN_SETFOCUS);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QPlainTextEdit::focusOutEvent(event);
        NotifyParentCommand(this, EN_KILLFOCUS);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        bool isEnter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        // The ignored key travels on to the parent widget, up to the dialog that handles Enter.
        if (isEnter && (m_style & ES_WANTRETURN) == 0) {
            event->ignore();  // the dialog's default button
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

private:
    // The length of the plain text, without making a copy of it (the document counts its characters, its last
    // paragraph end included).
    int TextLength() const { return document()->characterCount() - 1; }
    void OnTextChanged()
    {
        // undo() changes the text and so calls this again; the flag stops that inner call from
        // checking or notifying. The parent hears nothing of an edit that was taken back.
        if (m_undoing)
            return;
        if (!m_fromProgram && TextLength() > m_limit) {
            // The user typed past the limit: take the typing back.
            m_undoing = true;
            undo();
            m_undoing = false;
            return;
        }
        NotifyParentCommand(this, EN_CHANGE);
    }

    DWORD m_style;
    int m_limit = kDefaultLimit;
    bool m_fromProgram = false;
    bool m_undoing = false;
};

// Casts across from QWidget to the interface, a separate base of both widgets. The result is null
// for a null widget or another kind of control, and the CEdit methods then do nothing or return
// zero.
EditControl* AsEdit(QWidget* widget)
{
    return dynamic_cast<EditControl*>(widget);
}

}  // namespace

QWidget* CEdit::CreateControlWidget(QWidget* parent, DWORD style, const std::string& text)
{
    QWidget* widget = nullptr;
    if (style & ES_MULTILINE)
        widget = new MultiLineEditWidget(parent, style);
    else
        widget = new LineEditWidget(parent, style);
    // Both classes also derive from WindowTextWidget, which QWidget does not know, hence the cast.
    // It cannot fail for the two types made above.
    dynamic_cast<WindowTextWidget*>(widget)->SetWindowText(text);
    SetWidgetStyle(widget, style);
    return widget;
}

void CEdit::LimitText(int maxChars)
{
    // Zero or less means the largest limit. Text already in the box is not shortened.
    if (EditControl* edit = AsEdit(GetWidget()))
        edit->SetLimit(maxChars <= 0 ? kLargestLimit : maxChars);
}

UINT CEdit::GetLimitText() const
{
    EditControl* edit = AsEdit(GetWidget());
    return edit ? static_cast<UINT>(edit->Limit()) : 0;
}

void CEdit::SetSel(int start, int end, BOOL)
{
    if (EditControl* edit = AsEdit(GetWidget()))
        edit->Select(start, end);
}

void CEdit::GetSel(int& start, int& end) const
{
    // Both are set first, so the caller gets 0, 0 when there is no edit widget.
    start = end = 0;
    if (EditControl* edit = AsEdit(GetWidget()))
        edit->Selection(start, end);
}

void CEdit::ReplaceSel(const char* text, BOOL)
{
    if (EditControl* edit = AsEdit(GetWidget()))
        edit->Replace(ToQString(text ? text : ""));
}

BOOL CEdit::SetReadOnly(BOOL readOnly)
{
    EditControl* edit = AsEdit(GetWidget());
    if (edit == nullptr)
        return FALSE;
    edit->SetReadOnlyState(readOnly != FALSE);
    return TRUE;
}

void CEdit::SetPasswordChar(char maskChar)
{
    // Only whether the character is zero matters: any other one turns masking on, and zero turns
    // it off.
    if (EditControl* edit = AsEdit(GetWidget()))
        edit->SetMasked(maskChar != 0);
}

char CEdit::GetPasswordChar() const
{
    EditControl* edit = AsEdit(GetWidget());
    // The character passed to SetPasswordChar is not kept, so a masked box reports '*' whatever
    // was set.
    return edit != nullptr && edit->IsMasked() ? '*' : 0;
}

int CEdit::GetLineCount() const
{
    EditControl* edit = AsEdit(GetWidget());
    return edit ? edit->LineCount() : 0;
}

int CEdit::GetFirstVisibleLine() const
{
    EditControl* edit = AsEdit(GetWidget());
    return edit ? edit->FirstVisibleLine() : 0;
}

// The horizontal count is ignored. A single-line box returns TRUE too, though it has nothing to
// scroll.
BOOL CEdit::LineScroll(int lines, int)
{
    EditControl* edit = AsEdit(GetWidget());
    if (edit == nullptr)
        return FALSE;
    edit->ScrollLines(lines);
    return TRUE;
}
