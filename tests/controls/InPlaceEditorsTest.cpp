/*
 * Drives a combo list's in-place editors by mouse and keyboard and checks which editor opens, what
 * it accepts and what reaches the cell. A click opens the shared edit or combo box, which the
 * tests find through GetInstance. Return writes the editor's text to the cell and Escape drops it;
 * either way the parent gets an ended message, which ListTestWindow records. A combo first asks
 * the parent for its items and is answered from comboItems. Events must be pumped after a click or
 * key before the result is checked.
 */
#include "ListTestWindow.h"
#include "controls/ComboListCtrl.h"
#include "controls/InPlaceCombo.h"
#include "controls/InPlaceEdit.h"
#include "platform/Clipboard.h"
#include "platform/Sound.h"
#include "support/DialogDriver.h"
#include "support/MouseDriver.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

namespace {

// Key codes of the toolkit, as PressKey takes them.
constexpr int kKeyEscape = 0x01000000;
constexpr int kKeyReturn = 0x01000004;

// Takes the place of the sound service, so a test can compare the beeps asked for while none is
// heard.
class RecordedBeeps : public ISoundService {
public:
    std::vector<UINT> beeps;
    BOOL Play(const std::string&, UINT) override { return FALSE; }
    BOOL Beep(UINT type) override
    {
        beeps.push_back(type);
        return TRUE;
    }
};

// A failed assertion leaves only this helper, so the calling test goes on with the clipboard
// unchanged.
void PutOnClipboard(const std::string& text)
{
    ASSERT_TRUE(OpenClipboard(NULL_HWND));
    SetClipboardText(text);
    CloseClipboard();
}

// Sets up one column for each kind of click: 0 opens the edit box, 1 the combo box, 2 is
// read-only, and 3 is a combo column only 8 pixels wide. Column 0 holds 0, 10 and 20.
class EditorsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The service is shared by the whole program, so the old one is kept for TearDown;
        // otherwise later tests would beep into this recorder.
        previousSound = SetSoundService(beeps);
        ASSERT_TRUE(window.AddList(list, LVS_EDITLABELS | LVS_SHOWSELALWAYS));
        list.InsertColumn(0, "Value", LVCFMT_LEFT, 120);
        list.InsertColumn(1, "Mode", LVCFMT_LEFT, 120);
        list.InsertColumn(2, "Fixed", LVCFMT_LEFT, 120);
        list.InsertColumn(3, "Narrow", LVCFMT_LEFT, 8);
        list.SetComboColumn(1);
        list.SetComboColumn(3);
        list.SetReadOnlyColumn(2);
        for (int row = 0; row < 3; ++row) {
            list.InsertItem(row, std::to_string(row * 10).c_str());
            list.SetItemText(row, 1, "Two");
            list.SetItemText(row, 2, "fixed");
        }
        // Column 1 holds "Two", so a combo opened there has a matching item at index 1.
        window.comboItems = {"One", "Two", "Three"};
    }
    void TearDown() override { SetSoundService(previousSound); }

    POINT CellCentre(int row, int column)
    {
        RECT rect;
        list.GetSubItemRect(row, column, LVIR_BOUNDS, rect);
        // The bounds of subitem 0 cover the whole row, 3 * 120 + 8 = 368 pixels. Their centre,
        // 184, would fall in column 1; cut to the column's width, the centre is 60.
        if (column == 0)
            rect.right = rect.left + list.GetColumnWidth(0);
        return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    // GetInstance is also used while no editor is open, so the window handle is what tells open
    // from closed.
    bool EditOpen() { return CInPlaceEdit::GetInstance()->GetSafeHwnd() != NULL_HWND; }
    bool ComboOpen() { return CInPlaceCombo::GetInstance()->GetSafeHwnd() != NULL_HWND; }
    // The assertion ends only this helper, so callers check for themselves that the editor is
    // open.
    void OpenEditorAt(int row, int column)
    {
        ASSERT_TRUE(ClickAt(list, CellCentre(row, column)));
        PumpEvents();
    }
    // Nothing clears the record, so the count covers all edits since the test began.
    std::vector<ReceivedMessage> Ended() { return window.Received(WM_COMBOLIST_EDIT_ENDED); }

    std::shared_ptr<RecordedBeeps> beeps = std::make_shared<RecordedBeeps>();
    std::shared_ptr<ISoundService> previousSound;
    ListTestWindow window;
    CComboListCtrl list;
};

TEST_F(EditorsFixture, EditTypesValidCharactersAndReturnWritesTheCell)
{
    list.SetValidEditChars("0123456789");
    OpenEditorAt(1, 0);
    ASSERT_TRUE(EditOpen());
    CInPlaceEdit* edit = CInPlaceEdit::GetInstance();
    EXPECT_EQ(edit->GetWindowText(), "10");
    // A start of -1 removes the selection, so the typed characters go after "10" instead of
    // replacing it.
    edit->SetSel(-1, 0);
    edit->SendMessage(WM_CHAR, 'x');
    EXPECT_EQ(beeps->beeps, std::vector<UINT>{MB_ICONWARNING});
    edit->SendMessage(WM_CHAR, '7');
    // Backspace passes although it is not among the valid characters: "10" becomes "107", then
    // "10" again, then "105".
    edit->SendMessage(WM_CHAR, VK_BACK);
    edit->SendMessage(WM_CHAR, '5');
    EXPECT_EQ(edit->GetWindowText(), "105");
    SaveScreenshot(window, "controls_inplace_edit");
    PressKey(*edit, kKeyReturn);
    PumpEvents();
    EXPECT_FALSE(EditOpen());
    EXPECT_EQ(list.GetItemText(1, 0), "105");
    ASSERT_EQ(Ended().size(), 1u);
    // 100 is the control id that AddList gives the list.
    EXPECT_EQ(Ended()[0].wParam, 100u);
}

TEST_F(EditorsFixture, EditTypesLowerCaseAndAtMostFifteenCharacters)
{
    OpenEditorAt(0, 0);
    ASSERT_TRUE(EditOpen());
    CInPlaceEdit* edit = CInPlaceEdit::GetInstance();
    edit->SetWindowText("");
    for (char c : std::string("ABCdefGHIjklMNOpq"))
        edit->SendMessage(WM_CHAR, static_cast<WPARAM>(c));
    // Seventeen letters are typed; the first fifteen arrive in lower case, and p and q are
    // dropped.
    EXPECT_EQ(edit->GetWindowText(), "abcdefghijklmno");
}

TEST_F(EditorsFixture, EscapeRestoresTheTextAndStillReports)
{
    OpenEditorAt(2, 0);
    ASSERT_TRUE(EditOpen());
    CInPlaceEdit::GetInstance()->SetWindowText("changed");
    PressKey(*CInPlaceEdit::GetInstance(), kKeyEscape);
    PumpEvents();
    EXPECT_EQ(list.GetItemText(2, 0), "20");
    // A cancelled edit sends one message just as a written one does, so its arrival alone does not
    // mean the cell changed.
    EXPECT_EQ(Ended().size(), 1u);
}

TEST_F(EditorsFixture, PasteIsCheckedAgainstTheValidCharacters)
{
    struct Case {
        const char* valid;
        const char* clipboard;
        const char* expected;
    } cases[] = {
        {"0123456789", "12a", ""},
        {"0123456789", "123", "123"},
        {"", "any text", "any text"},  // an empty set lets every paste through
    };
    for (const Case& c : cases) {
        list.SetValidEditChars(c.valid);
        OpenEditorAt(0, 0);
        ASSERT_TRUE(EditOpen()) << c.clipboard;
        CInPlaceEdit* edit = CInPlaceEdit::GetInstance();
        // The editor opens with the cell's text, so it is emptied first; what it holds later came
        // from the paste.
        edit->SetWindowText("");
        PutOnClipboard(c.clipboard);
        edit->SendMessage(WM_PASTE);
        EXPECT_EQ(edit->GetWindowText(), c.expected) << c.clipboard;
        // Escape keeps the cell unchanged and closes the editor, so the next round's click opens a
        // new one with the next valid set.
        PressKey(*edit, kKeyEscape);
        PumpEvents();
    }
}

TEST_F(EditorsFixture, ComboColumnAsksTheParentAndSelectsTheCurrentText)
{
    OpenEditorAt(0, 1);
    ASSERT_TRUE(ComboOpen());
    auto asked = window.Received(WM_COMBOLIST_GET_ITEMS);
    ASSERT_EQ(asked.size(), 1u);
    // The request carries the column in wParam, so a parent can offer different items for each
    // combo column.
    EXPECT_EQ(asked[0].wParam, 1u);
    CInPlaceCombo* combo = CInPlaceCombo::GetInstance();
    EXPECT_EQ(combo->GetCount(), 3);
    EXPECT_EQ(combo->GetCurSel(), 1);
    RECT cell;
    list.GetSubItemRect(0, 1, LVIR_BOUNDS, cell);
    RECT rect = combo->GetDroppedControlRect();
    EXPECT_EQ(rect.bottom - rect.top, (cell.bottom - cell.top) * 5);  // the cell and 3 + 1 cell heights
    SaveScreenshot(window, "controls_inplace_combo");
    combo->SetCurSel(2);
    PressKey(*combo, kKeyReturn);
    PumpEvents();
    EXPECT_FALSE(ComboOpen());
    EXPECT_EQ(list.GetItemText(0, 1), "Three");
    EXPECT_EQ(Ended().size(), 1u);
}

TEST_F(EditorsFixture, TheComboOpensWithTheScrollBarsTheListAskedFor)
{
    // On comes before off, to show that a style from the first combo does not carry over to the
    // next.
    for (bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal);
        list.EnableComboHScroll(horizontal);
        list.EnableComboVScroll(true);
        OpenEditorAt(0, 1);
        ASSERT_TRUE(ComboOpen());
        const DWORD style = CInPlaceCombo::GetInstance()->GetStyle();
        EXPECT_EQ((style & WS_HSCROLL) != 0, horizontal);
        EXPECT_NE(style & WS_VSCROLL, 0u);
        PressKey(*CInPlaceCombo::GetInstance(), kKeyEscape);
        PumpEvents();
        // The combo object is shared, so one left open here would be mistaken for the next
        // round's.
        ASSERT_FALSE(ComboOpen());
    }
}

TEST_F(EditorsFixture, LongItemListsAreCutAtElevenCellHeights)
{
    window.comboItems.clear();
    for (int i = 0; i < 25; ++i)
        window.comboItems.push_back("Item " + std::to_string(i));
    OpenEditorAt(0, 1);
    ASSERT_TRUE(ComboOpen());
    RECT cell;
    list.GetSubItemRect(0, 1, LVIR_BOUNDS, cell);
    RECT rect = CInPlaceCombo::GetInstance()->GetDroppedControlRect();
    // 25 items would need 1 + 26 cell heights; the list part is cut to 11, which makes 12 with the
    // cell itself.
    EXPECT_EQ(rect.bottom - rect.top, (cell.bottom - cell.top) * 12);
}

TEST_F(EditorsFixture, ClicksThatOpenNothing)
{
    OpenEditorAt(0, 2);  // read-only
    EXPECT_FALSE(EditOpen());
    // Column 3 is set as a combo column, so only its width of 8 keeps the combo closed.
    OpenEditorAt(0, 3);  // narrower than 10 pixels
    EXPECT_FALSE(ComboOpen());
    ASSERT_TRUE(ClickAt(list, CellCentre(1, 0), MouseModifier::Shift));
    PumpEvents();
    EXPECT_FALSE(EditOpen());
    // x = 40 lies in the editable column 0, so only the missing row keeps the editor from opening.
    ASSERT_TRUE(ClickAt(list, POINT{40, 200}));  // below the last row
    PumpEvents();
    EXPECT_FALSE(EditOpen());
    EXPECT_TRUE(Ended().empty());
    EXPECT_TRUE(list.IsComboColumn(1));
    list.SetComboColumn(1, false);
    EXPECT_FALSE(list.IsComboColumn(1));
}

}  // namespace
