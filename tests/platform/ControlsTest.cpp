/*
 * Tests combo boxes, list boxes, the address control, buttons and edit fields on a live
 * CSampleDlg. Each control is worked both through its own methods, as the program does, and
 * through the driver helpers, as a user does. The dialog counts notifications by control id and
 * code, and the tests read those counts to see which changes are told to the parent. Controls
 * missing from the dialog are created on it with ids from 2001 up.
 */
#include "SampleDialog.h"

#include "platform/Button.h"
#include "platform/ListBox.h"
#include "support/DialogDriver.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// The sample dialog, created modeless and shown, with its notification counts cleared.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dlg.Create(IDD_SAMPLE));
        dlg.ShowWindow(SW_SHOW);
        // Typing and focus changes need an active window, so the tests wait for it. A failed
        // ASSERT in SetUp keeps the test body from running.
        ASSERT_TRUE(PumpUntil([&]() { return QApplication::activeWindow() == dlg.GetWidget(); }, 2000));
        // Whatever creating and showing the dialog notified is dropped, so every count starts from
        // 0.
        dlg.notifications.clear();
    }

    // A pair that was never notified reads as 0, because operator[] adds it with that value; this
    // is also why the method is not const.
    int Notified(int id, WORD code) { return dlg.notifications[{id, code}]; }

    CSampleDlg dlg;
};

}  // namespace

TEST_F(ControlsTest, ComboBoxKeepsItemDataAndOnlyTheUserChoiceNotifies)
{
    CComboBox& combo = dlg.m_modeCombo;
    combo.ResetContent();
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(combo.AddString("Alpha"), 0);
    EXPECT_EQ(combo.AddString("Charlie"), 1);
    EXPECT_EQ(combo.InsertString(1, "Bravo"), 1);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR) << "adding items selects nothing";
    for (int i = 0; i < combo.GetCount(); ++i)
        EXPECT_EQ(combo.SetItemData(i, 0xC0A80000u + static_cast<DWORD_PTR>(i)), CB_OKAY);
    // The three items have the indexes 0 to 2, so 3 is out of range.
    EXPECT_EQ(combo.SetItemData(3, 1), CB_ERR);
    EXPECT_EQ(combo.GetItemData(2), 0xC0A80002u);
    // Item data is unsigned, so the error comes back as CB_ERR converted to DWORD_PTR. Data of
    // that same value could not be told from the error.
    EXPECT_EQ(combo.GetItemData(7), static_cast<DWORD_PTR>(CB_ERR));

    EXPECT_EQ(combo.SetCurSel(2), 2);
    EXPECT_EQ(combo.GetWindowText(), "Charlie");
    EXPECT_EQ(Notified(IDC_MODE, CBN_SELCHANGE), 0);
    ChooseComboItem(dlg, IDC_MODE, 1);
    EXPECT_EQ(Notified(IDC_MODE, CBN_SELCHANGE), 1);
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_EQ(combo.GetLBText(1), "Bravo");

    // Exact means the whole text, still without regard to case; FindString below is content with a
    // beginning.
    EXPECT_EQ(combo.FindStringExact(-1, "charlie"), 2);
    EXPECT_EQ(combo.FindStringExact(-1, "Charl"), CB_ERR);
    EXPECT_EQ(combo.FindString(-1, "ch"), 2);
    // The search starts after item 2, which is the last, and so finds "Alpha" at 0.
    EXPECT_EQ(combo.FindString(2, "a"), 0) << "the search wraps round";

    // DeleteString answers how many items are left.
    EXPECT_EQ(combo.DeleteString(1), 2);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR) << "deleting the selected item leaves no selection";
    EXPECT_EQ(combo.GetItemData(1), 0xC0A80002u) << "item data moves with its item";
    // Clearing the selection answers CB_ERR even though it works, as the empty window text below
    // shows.
    EXPECT_EQ(combo.SetCurSel(-1), CB_ERR);
    EXPECT_EQ(combo.GetWindowText(), "");
}

TEST_F(ControlsTest, EditableComboBoxLimitsOnlyWhatTheUserTypes)
{
    CComboBox combo;
    RECT rect{0, 0, 100, 20};
    ASSERT_TRUE(combo.Create(WC_COMBOBOX, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN, rect, &dlg, 2005));
    combo.AddString("Dispatcher console north");
    combo.SetWindowText("Radio gateway one");
    combo.LimitText(5);
    EXPECT_EQ(combo.GetWindowText(), "Radio gateway one") << "the limit does not cut the text already there";
    combo.SetCurSel(0);
    EXPECT_EQ(combo.GetWindowText(), "Dispatcher console north");
    // The typed text takes the place of the old one. Of the eight characters, the first five fit
    // the limit.
    TypeText(dlg, 2005, "abcdefgh");
    EXPECT_EQ(combo.GetWindowText(), "abcde");
    EXPECT_GE(Notified(2005, CBN_EDITCHANGE), 1);
}

TEST_F(ControlsTest, SortedListsInsertWithoutRegardToCase)
{
    CComboBox sorted;
    RECT rect{0, 0, 100, 20};
    ASSERT_TRUE(sorted.Create(WC_COMBOBOX, "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT, rect, &dlg, 2001));
    // This list box comes with the dialog and is sorted as well, so both controls can be held to
    // one expected order.
    auto* list = dynamic_cast<CListBox*>(dlg.GetDlgItem(IDC_ITEMS));
    ASSERT_NE(list, nullptr);
    for (const char* text : {"delta", "Alpha", "charlie", "Bravo"}) {
        sorted.AddString(text);
        list->AddString(text);
    }
    std::vector<std::string> comboItems;
    std::vector<std::string> listItems;
    for (int i = 0; i < 4; ++i) {
        comboItems.push_back(sorted.GetLBText(i));
        std::string text;
        list->GetText(i, text);
        listItems.push_back(text);
    }
    std::vector<std::string> expected{"Alpha", "Bravo", "charlie", "delta"};
    EXPECT_EQ(comboItems, expected);
    EXPECT_EQ(listItems, expected);
    EXPECT_EQ(dlg.GetDlgItem(2001), &sorted);

    EXPECT_EQ(list->SetCurSel(2), 2);
    EXPECT_EQ(list->GetCurSel(), 2);
    EXPECT_EQ(list->GetWindowText(), "charlie");
    EXPECT_EQ(Notified(IDC_ITEMS, LBN_SELCHANGE), 0);
    EXPECT_EQ(list->SetItemData(0, 42), LB_OKAY);
    EXPECT_EQ(list->GetItemData(0), 42u);
    EXPECT_EQ(list->SetCurSel(-1), LB_ERR) << "clearing the selection answers LB_ERR, as on Windows";
    EXPECT_EQ(list->GetCurSel(), LB_ERR);
    // Four items end at index 3.
    EXPECT_EQ(list->SetCurSel(4), LB_ERR);
}

TEST_F(ControlsTest, AddressControlCountsItsFilledFields)
{
    CIPAddressCtrl& address = dlg.m_address;
    address.ClearAddress();
    // Starts at 1 so that the 0 written for a blank address can be seen.
    DWORD value = 1;
    EXPECT_TRUE(address.IsBlank());
    EXPECT_EQ(address.GetAddress(value), 0);
    EXPECT_EQ(value, 0u);

    dlg.notifications.clear();
    // The first field is the highest byte: 0xC0 is 192, 0xA8 is 168, 0x01 is 1 and 0x0A is 10.
    address.SetAddress(0xC0A8010Au);  // 192.168.1.10
    EXPECT_EQ(address.GetAddress(value), 4);
    EXPECT_EQ(value, 0xC0A8010Au);
    EXPECT_EQ(address.GetWindowText(), "192.168.1.10");
    EXPECT_GE(Notified(IDC_ADDRESS, EN_CHANGE), 1);
    EXPECT_FALSE(address.IsBlank());

    struct Case {
        const char* typed;
        int filled;
        DWORD address;
    };
    // Fields left empty count as 0 in the address but not in the number filled: "10.1" gives 2 and
    // 0x0A010000. In "1234" the digits 123 fill the first field as 0x7B and the 4 goes to the
    // second. In "172.16..5" the 5 lands in the third field, since the second dot moves nothing.
    const Case cases[] = {
        {"10.1", 2, 0x0A010000u},      {"10.20.30.40", 4, 0x0A141E28u},
        {"172.16..5", 3, 0xAC100500u},  // a dot in an empty field is ignored
        {"300.1.2.3", 4, 0xFF010203u},  // out of range: brought to 255 when the field is left
        {"1234", 2, 0x7B040000u},       // a full field moves on to the next
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        address.ClearAddress();
        dlg.notifications.clear();
        TypeText(dlg, IDC_ADDRESS, c.typed, false);
        EXPECT_EQ(address.GetAddress(value), c.filled);
        EXPECT_EQ(value, c.address);
        EXPECT_GE(Notified(IDC_ADDRESS, EN_CHANGE), 1);
        EXPECT_GE(Notified(IDC_ADDRESS, IPN_FIELDCHANGED), 1);
    }

    BYTE b0 = 0, b1 = 0, b2 = 0, b3 = 0;
    address.SetAddress(10, 0, 0, 1);
    EXPECT_EQ(address.GetAddress(b0, b1, b2, b3), 4);
    EXPECT_EQ((std::vector<int>{b0, b1, b2, b3}), (std::vector<int>{10, 0, 0, 1}));

    // A field typed past 255 and not left yet reads as 255, never wrapped round to another address.
    address.ClearAddress();
    TypeText(dlg, IDC_ADDRESS, "25", false);
    // Typing "25" left the focus in the first field, so the focused widget is that field's line
    // edit.
    auto* field = dynamic_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(field, nullptr);
    // Puts the 9 in front of "25". Typing 925 in the usual order would not do, as the third digit
    // fills the field and moves on to the next.
    field->setCursorPosition(0);
    QKeyEvent nine(QEvent::KeyPress, Qt::Key_9, Qt::NoModifier, QStringLiteral("9"));
    QApplication::sendEvent(field, &nine);
    ASSERT_EQ(field->text(), QStringLiteral("925"));
    // The other three fields are still empty, so one is counted.
    EXPECT_EQ(address.GetAddress(value), 1);
    EXPECT_EQ(value, 0xFF000000u);
    EXPECT_EQ(address.GetWindowText(), "255.0.0.0");

    address.ClearAddress();
    // The first field now runs from 1 to 223, so the 0 typed into it is raised to 1.
    address.SetFieldRange(0, 1, 223);
    TypeText(dlg, IDC_ADDRESS, "0.1.1.1", false);
    address.GetAddress(value);
    EXPECT_EQ(value, 0x01010101u);
}

TEST_F(ControlsTest, CheckBoxesAndRadioGroupsBehaveLikeTheirStyles)
{
    auto* enabled = dynamic_cast<CButton*>(dlg.GetDlgItem(IDC_ENABLED));
    ASSERT_NE(enabled, nullptr);
    EXPECT_EQ(enabled->GetCheck(), BST_CHECKED);  // loaded from the member
    ClickButton(dlg, IDC_ENABLED);
    EXPECT_EQ(enabled->GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(Notified(IDC_ENABLED, BN_CLICKED), 1);
    dlg.CheckDlgButton(IDC_ENABLED, BST_CHECKED);
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_ENABLED), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(Notified(IDC_ENABLED, BN_CLICKED), 1) << "setting the check from the program notifies nothing";

    // Clicking a radio button unchecks the others of its group only.
    ClickButton(dlg, IDC_OTHER_Y);
    ClickButton(dlg, IDC_RADIO_C);
    EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_RADIO_A, IDC_RADIO_C), IDC_RADIO_C);
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_OTHER_Y), static_cast<UINT>(BST_CHECKED));
    ClickButton(dlg, IDC_RADIO_A);
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_RADIO_C), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(Notified(IDC_RADIO_A, BN_CLICKED), 1);
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    // The member holds the place of the checked button in its group, counted from 0: A is 0, B is
    // 1 and C is 2.
    EXPECT_EQ(dlg.m_radio, 0);

    dlg.CheckRadioButton(IDC_RADIO_A, IDC_RADIO_C, IDC_RADIO_B);
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m_radio, 1);
    // 0 is the id of none of the three, so all are unchecked and the member reads -1.
    dlg.CheckRadioButton(IDC_RADIO_A, IDC_RADIO_C, 0);
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m_radio, -1);
    dlg.m_radio = 2;
    dlg.UpdateData(FALSE);
    EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_RADIO_A, IDC_RADIO_C), IDC_RADIO_C);

    // A plain (not auto) check box leaves its state to the program.
    CButton manual;
    RECT rect{0, 0, 80, 20};
    ASSERT_TRUE(manual.Create(WC_BUTTON, "Manual", WS_CHILD | WS_VISIBLE | BS_CHECKBOX, rect, &dlg, 2002));
    ClickButton(dlg, 2002);
    EXPECT_EQ(manual.GetCheck(), BST_UNCHECKED);
    // The click is told all the same, so that the program can decide on the check mark.
    EXPECT_EQ(Notified(2002, BN_CLICKED), 1);
}

TEST_F(ControlsTest, EditNotifiesChangesAndLimitsOnlyTyping)
{
    CEdit& name = dlg.m_nameEdit;
    dlg.notifications.clear();
    name.SetWindowText("code");
    // Unlike a combo box selection or a check mark, text set by the program is notified.
    EXPECT_EQ(Notified(IDC_NAME, EN_CHANGE), 1);
    TypeText(dlg, IDC_NAME, "ab", false);
    // One for the text set above and one for each of the two characters typed.
    EXPECT_EQ(Notified(IDC_NAME, EN_CHANGE), 3);

    name.LimitText(4);
    name.SetWindowText("longer than four");
    EXPECT_EQ(name.GetWindowText(), "longer than four") << "the limit applies to typing only";
    TypeText(dlg, IDC_NAME, "abcdef");
    EXPECT_EQ(name.GetWindowText(), "abcd");

    // The end is the position after the last selected character, so 1 to 3 covers the "bc" of
    // "abcd".
    name.SetSel(1, 3);
    int start = 0;
    int end = 0;
    name.GetSel(start, end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 3);
    name.SetReadOnly(TRUE);
    TypeText(dlg, IDC_NAME, "zz", false);
    EXPECT_EQ(name.GetWindowText(), "abcd");

    // Focus entering and leaving controls notifies their parent, once per control, also for controls made
    // of several parts.
    FocusControl(dlg, IDC_PORT);
    // Cleared after the focus has reached the port field, so the counts cover only the round from
    // there and back.
    dlg.notifications.clear();
    FocusControl(dlg, IDC_LEVEL);
    FocusControl(dlg, IDC_ADDRESS);
    // Moves from one field to another inside the address control. The parent must not be told, so
    // both counts for the address stay at 1.
    dlg.m_address.SetFieldFocus(2);
    FocusControl(dlg, IDC_MODE);
    FocusControl(dlg, IDC_PORT);
    EXPECT_EQ(Notified(IDC_PORT, EN_KILLFOCUS), 1);
    EXPECT_EQ(Notified(IDC_LEVEL, EN_SETFOCUS), 1);
    EXPECT_EQ(Notified(IDC_LEVEL, EN_KILLFOCUS), 1);
    EXPECT_EQ(Notified(IDC_ADDRESS, EN_SETFOCUS), 1);
    EXPECT_EQ(Notified(IDC_ADDRESS, EN_KILLFOCUS), 1);
    EXPECT_EQ(Notified(IDC_MODE, CBN_SETFOCUS), 1);
    EXPECT_EQ(Notified(IDC_MODE, CBN_KILLFOCUS), 1);
    EXPECT_EQ(CWnd::GetFocus(), dlg.GetDlgItem(IDC_PORT));

    // Multi-line text has CR LF line ends at the window-text edge.
    dlg.SetDlgItemText(IDC_NOTES, "one\ntwo\r\nthree");
    std::string notes;
    dlg.GetDlgItemText(IDC_NOTES, notes);
    EXPECT_EQ(notes, "one\r\ntwo\r\nthree");

    // Digits only, forced case and hidden text by style.
    CEdit digits;
    CEdit lower;
    RECT rect{0, 0, 80, 20};
    ASSERT_TRUE(digits.Create(WC_EDIT, "", WS_CHILD | WS_VISIBLE | ES_NUMBER, rect, &dlg, 2003));
    ASSERT_TRUE(lower.Create(WC_EDIT, "", WS_CHILD | WS_VISIBLE | ES_LOWERCASE | ES_PASSWORD, rect, &dlg, 2004));
    // The letter is dropped and the digits around it are kept, which gives "123".
    TypeText(dlg, 2003, "12a3");
    TypeText(dlg, 2004, "AdMin");
    EXPECT_EQ(digits.GetWindowText(), "123");
    EXPECT_EQ(lower.GetWindowText(), "admin");
    // Only the display is masked; the window text read above is the real one.
    EXPECT_EQ(dynamic_cast<QLineEdit*>(lower.GetWidget())->echoMode(), QLineEdit::Password);
}

TEST_F(ControlsTest, PasswordCharacterMasksAndUnmasksTheSameText)
{
    CEdit secret;
    RECT rect{0, 0, 80, 20};
    // Id 2005 is also used by an earlier test, but each test has a dialog of its own.
    ASSERT_TRUE(secret.Create(WC_EDIT, "", WS_CHILD | WS_VISIBLE | ES_PASSWORD, rect, &dlg, 2005));
    secret.SetWindowText("s3cret");
    auto* line = dynamic_cast<QLineEdit*>(secret.GetWidget());
    EXPECT_NE(secret.GetPasswordChar(), 0);
    // 0 stands for no mask character and shows the text; any other character, like the one set
    // below, hides it again.
    secret.SetPasswordChar(0);
    EXPECT_EQ(secret.GetPasswordChar(), 0);
    EXPECT_EQ(line->echoMode(), QLineEdit::Normal);
    secret.SetPasswordChar('*');
    EXPECT_EQ(line->echoMode(), QLineEdit::Password);
    EXPECT_EQ(secret.GetWindowText(), "s3cret");
}
