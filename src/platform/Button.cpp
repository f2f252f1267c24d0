/*
 * Builds the Qt widget that matches a Win32 button style and carries its text, check state and
 * clicks across. User clicks reach the parent as BN_CLICKED; Qt calls nextCheckState before it
 * emits clicked, so an automatic button already shows its new state when the parent hears of it.
 * CButton reaches the check state through the CheckableWidget interface, which only check boxes
 * and radio buttons implement here.
 */
#include "platform/Button.h"

#include "platform/detail/WidgetBase.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace {

class PushButtonWidget : public QPushButton, public WindowTextWidget {
public:
    PushButtonWidget(QWidget* parent, DWORD style) : QPushButton(parent)
    {
        // Qt turns this on for push buttons inside a dialog, where a focused button would then
        // take over the default role; here only the style decides.
        setAutoDefault(false);
        setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        if (style & BS_FLAT)
            setFlat(true);
        connect(this, &QPushButton::clicked, this, [this]() { NotifyParentCommand(this, BN_CLICKED); });
    }
    std::string WindowText() const override { return FromQString(text()); }
    void SetWindowText(const std::string& text) override { setText(ToQString(text)); }
};

// Serves two-state and three-state boxes, automatic or not; the stored type decides what a click
// does.
class CheckBoxWidget : public QCheckBox, public WindowTextWidget, public CheckableWidget {
public:
    CheckBoxWidget(QWidget* parent, DWORD style) : QCheckBox(parent), m_type(style & BS_TYPEMASK)
    {
        setTristate(m_type == BS_3STATE || m_type == BS_AUTO3STATE);
        if (style & BS_LEFTTEXT)
            setLayoutDirection(Qt::RightToLeft);
        // Connected to clicked, which Qt emits for clicks but not for setCheckState, so
        // SetCheckState sends the parent no command.
        connect(this, &QCheckBox::clicked, this, [this]() { NotifyParentCommand(this, BN_CLICKED); });
    }
    std::string WindowText() const override { return FromQString(text()); }
    void SetWindowText(const std::string& text) override { setText(ToQString(text)); }
    int CheckState() const override
    {
        switch (checkState()) {
        case Qt::Checked:
            return BST_CHECKED;
        case Qt::PartiallyChecked:
            return BST_INDETERMINATE;
        default:
            return BST_UNCHECKED;
        }
    }
    void SetCheckState(int state) override
    {
        // A two-state box has no partial state, so BST_INDETERMINATE falls through to the other
        // branch and checks it.
        if (state == BST_INDETERMINATE && isTristate())
            setCheckState(Qt::PartiallyChecked);
        else
            setCheckState(state == BST_UNCHECKED ? Qt::Unchecked : Qt::Checked);
    }

protected:
    // BS_CHECKBOX and BS_3STATE keep their state on a click; the parent still gets BN_CLICKED and
    // has to set the new state itself.
    void nextCheckState() override
    {
        if (m_type == BS_AUTOCHECKBOX || m_type == BS_AUTO3STATE)
            QCheckBox::nextCheckState();
    }

private:
    DWORD m_type;
};

class RadioButtonWidget : public QRadioButton, public WindowTextWidget, public CheckableWidget {
public:
    RadioButtonWidget(QWidget* parent, DWORD style)
        : QRadioButton(parent), m_auto((style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
    {
        setAutoExclusive(false);  // groups follow WS_GROUP, not the Qt parent
        if (style & BS_LEFTTEXT)
            setLayoutDirection(Qt::RightToLeft);
        connect(this, &QRadioButton::clicked, this, [this]() { NotifyParentCommand(this, BN_CLICKED); });
    }
    std::string WindowText() const override { return FromQString(text()); }
    void SetWindowText(const std::string& text) override { setText(ToQString(text)); }
    int CheckState() const override { return isChecked() ? BST_CHECKED : BST_UNCHECKED; }
    // Sets this button alone: the others of its group keep their state, unlike after a click on an
    // automatic one. Any value but BST_UNCHECKED checks it.
    void SetCheckState(int state) override { setChecked(state != BST_UNCHECKED); }

protected:
    // Makes an automatic radio button the only checked one of its group; a plain BS_RADIOBUTTON
    // leaves the change to the parent.
    void nextCheckState() override
    {
        if (!m_auto)
            return;
        for (QWidget* sibling : GroupOfControl(this)) {
            // The group may hold other kinds of control, which the cast skips. Clearing works
            // because auto-exclusion is off: Qt refuses to uncheck the checked button of an
            // exclusive group.
            auto* radio = dynamic_cast<RadioButtonWidget*>(sibling);
            if (radio != nullptr && radio != this)
                radio->setChecked(false);
        }
        setChecked(true);
    }

private:
    bool m_auto;
};

class GroupBoxWidget : public QGroupBox, public WindowTextWidget {
public:
    explicit GroupBoxWidget(QWidget* parent) : QGroupBox(parent) {}
    std::string WindowText() const override { return FromQString(title()); }
    void SetWindowText(const std::string& text) override { setTitle(ToQString(text)); }
};

}  // namespace

// Chooses the widget class by button type; a type not listed becomes a push button.
QWidget* CButton::CreateControlWidget(QWidget* parent, DWORD style, const std::string& text)
{
    QWidget* widget = nullptr;
    // The types are numbers within the mask, not separate flags, so they are compared whole: in
    // Win32 BS_AUTOCHECKBOX is 3 and contains the bit of BS_DEFPUSHBUTTON, 1.
    switch (style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
        widget = new CheckBoxWidget(parent, style);
        break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        widget = new RadioButtonWidget(parent, style);
        break;
    case BS_GROUPBOX:
        widget = new GroupBoxWidget(parent);
        widget->setFocusPolicy(Qt::NoFocus);
        break;
    default:
        widget = new PushButtonWidget(parent, style);
        break;
    }
    // The cast is used unchecked, so a widget class added to the switch must also derive from
    // WindowTextWidget.
    dynamic_cast<WindowTextWidget*>(widget)->SetWindowText(text);
    SetWidgetStyle(widget, style);
    return widget;
}

// A push button, a group box or a missing widget fails the cast and reads as BST_UNCHECKED.
int CButton::GetCheck() const
{
    auto* button = dynamic_cast<CheckableWidget*>(GetWidget());
    return button ? button->CheckState() : BST_UNCHECKED;
}

// Does nothing for a widget without a check state.
void CButton::SetCheck(int check)
{
    if (auto* button = dynamic_cast<CheckableWidget*>(GetWidget()))
        button->SetCheckState(check);
}
