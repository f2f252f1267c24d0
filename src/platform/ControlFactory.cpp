/*
 * Finds the two factory functions of a control class, one for its Qt widget and one for its CWnd
 * wrapper, by the class name. The table is built on the first lookup, with its names passed
 * through Key. FindControlClass puts the wanted name through the same function and searches under
 * a lock, so both sides must keep using Key.
 */
#include "platform/ControlFactory.h"

#include "platform/Button.h"
#include "platform/ComboBox.h"
#include "platform/DateTimeCtrl.h"
#include "platform/Edit.h"
#include "platform/IPAddressCtrl.h"
#include "platform/ListBox.h"
#include "platform/ListCtrl.h"
#include "platform/MonthCalCtrl.h"
#include "platform/ProgressCtrl.h"
#include "platform/ScrollBar.h"
#include "platform/SliderCtrl.h"
#include "platform/Static.h"
#include "platform/TreeCtrl.h"

#include <QString>
#include <map>
#include <mutex>

namespace {

std::string Key(const std::string& name)
{
    // Lower case makes the match ignore case: "COMBOBOX" and "ComboBox" both become "combobox".
    return QString::fromStdString(name).toLower().toStdString();
}

std::map<std::string, ControlClass>& Classes()
{
    // A new control needs one entry here with both functions, since a caller may use either
    // pointer of the entry it gets.
    static std::map<std::string, ControlClass> classes = {
        {Key(WC_STATIC), {&CStatic::CreateControlWidget, &MakeControlWrapper<CStatic>}},
        {Key(WC_BUTTON), {&CButton::CreateControlWidget, &MakeControlWrapper<CButton>}},
        {Key(WC_EDIT), {&CEdit::CreateControlWidget, &MakeControlWrapper<CEdit>}},
        {Key(WC_COMBOBOX), {&CComboBox::CreateControlWidget, &MakeControlWrapper<CComboBox>}},
        {Key(WC_LISTBOX), {&CListBox::CreateControlWidget, &MakeControlWrapper<CListBox>}},
        {Key(WC_IPADDRESS), {&CIPAddressCtrl::CreateControlWidget, &MakeControlWrapper<CIPAddressCtrl>}},
        {Key(PROGRESS_CLASS), {&CProgressCtrl::CreateControlWidget, &MakeControlWrapper<CProgressCtrl>}},
        {Key(TRACKBAR_CLASS), {&CSliderCtrl::CreateControlWidget, &MakeControlWrapper<CSliderCtrl>}},
        {Key(DATETIMEPICK_CLASS), {&CDateTimeCtrl::CreateControlWidget, &MakeControlWrapper<CDateTimeCtrl>}},
        {Key(MONTHCAL_CLASS), {&CMonthCalCtrl::CreateControlWidget, &MakeControlWrapper<CMonthCalCtrl>}},
        {Key(WC_LISTVIEW), {&CListCtrl::CreateControlWidget, &MakeControlWrapper<CListCtrl>}},
        {Key(WC_SCROLLBAR), {&CScrollBar::CreateControlWidget, &MakeControlWrapper<CScrollBar>}},
        {Key(WC_TREEVIEW), {&CTreeCtrl::CreateControlWidget, &MakeControlWrapper<CTreeCtrl>}},
    };
    return classes;
}

std::mutex g_classesLock;

}  // namespace

const ControlClass* FindControlClass(const std::string& name)
{
    std::lock_guard<std::mutex> guard(g_classesLock);
    auto& classes = Classes();
    auto it = classes.find(Key(name));
    // The pointer may be used after the lock is released, because elements of a std::map stay
    // where they are when others are added.
    return it == classes.end() ? nullptr : &it->second;
}
