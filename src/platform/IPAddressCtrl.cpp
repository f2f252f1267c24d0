/*
 * An IP address control built from four line edits with dots between them. CIPAddressCtrl finds
 * its widget through AsAddress and passes calls on, doing nothing or reporting a blank address
 * when there is none. Typing runs through the event filter, then OnFieldEdited, then ClampField,
 * which applies the field's range once the field is complete or left. Addresses set by the program
 * go through SetFields, which reports them to the parent as one change.
 */
#include "platform/IPAddressCtrl.h"

#include "platform/detail/WidgetBase.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <algorithm>
#include <array>
#include <string>

namespace {

constexpr int kFields = 4;

class IPAddressWidget : public QFrame, public WindowTextWidget {
public:
    IPAddressWidget(QWidget* parent) : QFrame(parent)
    {
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Base);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(2, 0, 2, 0);
        layout->setSpacing(0);
        // Limits a field to three digits, not to its range: 999 can be typed and is corrected
        // later by ClampField.
        auto* validator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this);
        for (int i = 0; i < kFields; ++i) {
            auto* field = new QLineEdit(this);
            field->setFrame(false);
            field->setAlignment(Qt::AlignCenter);
            field->setMaxLength(3);
            field->setValidator(validator);
            field->installEventFilter(this);
            layout->addWidget(field, 1);
            if (i + 1 < kFields) {
                auto* dot = new QLabel(QStringLiteral("."), this);
                dot->setBackgroundRole(QPalette::Base);
                layout->addWidget(dot, 0);
            }
            // textChanged fires for typing and for setText, textEdited for typing only. So
            // EN_CHANGE covers both, while setting an address from code sends no IPN_FIELDCHANGED.
            connect(field, &QLineEdit::textChanged, this, [this]() { OnFieldTextChanged(); });
            connect(field, &QLineEdit::textEdited, this, [this, i]() { OnFieldEdited(i); });
            connect(field, &QLineEdit::editingFinished, this, [this, i]() { ClampField(i); });
            m_fields[i] = field;
        }
        setFocusProxy(m_fields[0]);
        NotifyFocusChanges(this, EN_SETFOCUS, EN_KILLFOCUS);
    }
    // A field that has the focus when the control goes finishes its editing while the base class destroys it;
    // by then this object is gone, so its fields are cut off from it first.
    ~IPAddressWidget() override
    {
        for (QLineEdit* field : m_fields)
            field->disconnect(this);
    }

    std::string WindowText() const override
    {
        std::string text;
        for (int i = 0; i < kFields; ++i) {
            if (i > 0)
                text += '.';
            text += std::to_string(Blank(i) ? 0 : Value(i));
        }
        return text;
    }
    // Parts that are missing, not numeric or outside 0 to 255 leave their field blank, and parts
    // after the fourth are ignored: "10.300.x.7" gives 10, blank, blank, 7. The ranges of SetRange
    // are not applied.
    void SetWindowText(const std::string& text) override
    {
        QStringList parts = ToQString(text).split(QLatin1Char('.'));
        std::array<QString, kFields> values;
        for (int i = 0; i < kFields && i < parts.size(); ++i) {
            bool ok = false;
            int value = parts[i].trimmed().toInt(&ok);
            if (ok && value >= 0 && value <= 255)
                values[i] = QString::number(value);
        }
        SetFields(values);
    }

    bool Blank(int field) const { return m_fields[field]->text().isEmpty(); }
    // A field still being typed in may hold up to 999: it reads as 255 until leaving it brings it into range.
    int Value(int field) const { return std::min(TypedValue(field), 255); }
    // The number as typed, up to 999. A blank field also gives 0, so callers that care ask Blank
    // first.
    int TypedValue(int field) const { return m_fields[field]->text().toInt(); }

    void SetFields(const std::array<QString, kFields>& values)
    {
        bool changed = false;
        // Holds back the EN_CHANGE of each setText below; one is sent at the end, and only if some
        // field really changed.
        m_bulkChange = true;
        for (int i = 0; i < kFields; ++i) {
            if (m_fields[i]->text() != values[i]) {
                m_fields[i]->setText(values[i]);
                changed = true;
            }
        }
        m_bulkChange = false;
        if (changed)
            NotifyParentCommand(this, EN_CHANGE);
    }

    void FocusField(int field)
    {
        if (field < 0 || field >= kFields)
            return;
        m_fields[field]->setFocus(Qt::OtherFocusReason);
        m_fields[field]->selectAll();
    }

    // Refuses low > high because std::clamp needs ordered limits. The field's present text is not
    // checked until its next ClampField.
    void SetRange(int field, int low, int high)
    {
        if (field < 0 || field >= kFields || low > high)
            return;
        m_low[field] = low;
        m_high[field] = high;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QFrame::eventFilter(watched, event);
        int field = FieldOf(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        if (field < 0)
            return false;
        // The separator is swallowed in every case, but moves on only from a filled field that is
        // not the last, so typing "10..5" does not skip a field.
        if (key->text() == QLatin1String(".") || key->text() == QLatin1String(" ")) {
            if (!Blank(field) && field + 1 < kFields)
                FocusField(field + 1);
            return true;
        }
        if (key->key() == Qt::Key_Backspace && m_fields[field]->cursorPosition() == 0 &&
            !m_fields[field]->hasSelectedText() && field > 0) {
            FocusField(field - 1);
            // FocusField selects the whole text; without undoing that, the next Backspace would
            // delete the entire field instead of its last digit.
            m_fields[field - 1]->deselect();
            m_fields[field - 1]->end(false);
            return true;
        }
        return false;
    }

private:
    int FieldOf(const QObject* object) const
    {
        for (int i = 0; i < kFields; ++i)
            if (m_fields[i] == object)
                return i;
        return -1;
    }

    void OnFieldTextChanged()
    {
        if (!m_bulkChange)
            NotifyParentCommand(this, EN_CHANGE);
    }

    void OnFieldEdited(int field)
    {
        NotifyFieldChanged(field);
        QLineEdit* edit = m_fields[field];
        // Three digits with the cursor behind them mean the field is complete. The cursor test
        // keeps an edit in the middle of the number from jumping ahead.
        if (edit->text().size() == 3 && edit->cursorPosition() == 3 && field + 1 < kFields) {
            ClampField(field);
            FocusField(field + 1);
        }
    }

    // Works on TypedValue because Value would already show 300 as 255, and the field would keep
    // its 300. With a range of 1 to 223, 0 becomes 1 and 240 becomes 223. A blank field stays
    // blank even if its low limit is above 0. setText brings EN_CHANGE through textChanged; the
    // field notification is sent here.
    void ClampField(int field)
    {
        if (Blank(field))
            return;
        int value = TypedValue(field);
        int clamped = std::clamp(value, m_low[field], m_high[field]);
        if (clamped == value)
            return;
        m_fields[field]->setText(QString::number(clamped));
        NotifyFieldChanged(field);
    }

    // Tells the parent twice, as a notification structure and as a command. A value of -1 means
    // the field is blank, as distinct from 0.
    void NotifyFieldChanged(int field)
    {
        NMIPADDRESS info;
        info.hdr.code = IPN_FIELDCHANGED;
        info.iField = field;
        info.iValue = Blank(field) ? -1 : Value(field);
        NotifyParent(this, info.hdr);
        NotifyParentCommand(this, IPN_FIELDCHANGED);
    }

    std::array<QLineEdit*, kFields> m_fields{};
    std::array<int, kFields> m_low{0, 0, 0, 0};
    std::array<int, kFields> m_high{255, 255, 255, 255};
    bool m_bulkChange = false;
};

// Null for a null widget as well as for one of another class, so callers need a single test.
IPAddressWidget* AsAddress(QWidget* widget)
{
    return dynamic_cast<IPAddressWidget*>(widget);
}

}  // namespace

QWidget* CIPAddressCtrl::CreateControlWidget(QWidget* parent, DWORD style, const std::string&)
{
    auto* widget = new IPAddressWidget(parent);
    SetWidgetStyle(widget, style);
    return widget;
}

void CIPAddressCtrl::SetAddress(DWORD address)
{
    SetAddress(FIRST_IPADDRESS(address), SECOND_IPADDRESS(address), THIRD_IPADDRESS(address),
               FOURTH_IPADDRESS(address));
}

void CIPAddressCtrl::SetAddress(BYTE field0, BYTE field1, BYTE field2, BYTE field3)
{
    if (IPAddressWidget* control = AsAddress(GetWidget()))
        control->SetFields(
            {QString::number(field0), QString::number(field1), QString::number(field2), QString::number(field3)});
}

int CIPAddressCtrl::GetAddress(DWORD& address) const
{
    address = 0;
    IPAddressWidget* control = AsAddress(GetWidget());
    if (control == nullptr)
        return 0;
    int filled = 0;
    for (int i = 0; i < kFields; ++i) {
        // Shifts for blank fields too, so the others keep their places: 10, blank, 0, 5 gives
        // 0x0A000005 and returns 3.
        address <<= 8;
        if (!control->Blank(i)) {
            address |= static_cast<DWORD>(control->Value(i) & 0xFF);
            ++filled;
        }
    }
    return filled;
}

// The four bytes are written even when there is no control; they are then 0, and so is the result.
int CIPAddressCtrl::GetAddress(BYTE& field0, BYTE& field1, BYTE& field2, BYTE& field3) const
{
    DWORD address = 0;
    int filled = GetAddress(address);
    field0 = FIRST_IPADDRESS(address);
    field1 = SECOND_IPADDRESS(address);
    field2 = THIRD_IPADDRESS(address);
    field3 = FOURTH_IPADDRESS(address);
    return filled;
}

// The empty list gives four null strings, which compare equal to empty text, so clearing a blank
// control sends no EN_CHANGE.
void CIPAddressCtrl::ClearAddress()
{
    if (IPAddressWidget* control = AsAddress(GetWidget()))
        control->SetFields({});
}

// Differs from an address of 0: a single field holding "0" makes this FALSE.
BOOL CIPAddressCtrl::IsBlank() const
{
    IPAddressWidget* control = AsAddress(GetWidget());
    if (control == nullptr)
        return TRUE;
    for (int i = 0; i < kFields; ++i)
        if (!control->Blank(i))
            return FALSE;
    return TRUE;
}

void CIPAddressCtrl::SetFieldFocus(WORD field)
{
    if (IPAddressWidget* control = AsAddress(GetWidget()))
        control->FocusField(field);
}

// An unknown field or reversed limits are ignored by SetRange, and the caller is not told.
void CIPAddressCtrl::SetFieldRange(int field, BYTE low, BYTE high)
{
    if (IPAddressWidget* control = AsAddress(GetWidget()))
        control->SetRange(field, low, high);
}
