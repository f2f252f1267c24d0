/*
 * Drives the OMC address list dialog through its controls, with clicks, keys and typed text, and
 * checks the rows, the enabled buttons, the address editor and the saved profile file. Tests that
 * need a starting list write OMC_IP_comments.txt into a temporary installation before they
 * construct the dialog. The checks then run inside the callback given to RunModal, which ends by
 * clicking OK or Cancel. What OK wrote is read back after RunModal returns.
 */
#include "app/OMCListManagementDlg.h"
#include "AppTestSupport.h"
#include "support/DialogDriver.h"
#include "support/MouseDriver.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"

#include <QFontMetrics>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class OmcList : public ::testing::Test {
protected:
    CListCtrl& List(CDialog& dialog) { return *dynamic_cast<CListCtrl*>(dialog.GetDlgItem(IDC_OMC_LIST)); }
    CIPAddressCtrl& Address(CDialog& dialog)
    {
        return *dynamic_cast<CIPAddressCtrl*>(dialog.GetDlgItem(IDC_OMC_LIST_ADDRESS));
    }
    // One string per row, address and comment joined by a space. That is also how a line of the
    // profile file looks, so rows and file content can be compared by eye.
    std::vector<std::string> Rows(CDialog& dialog)
    {
        std::vector<std::string> rows;
        for (int i = 0; i < List(dialog).GetItemCount(); ++i)
            rows.push_back(List(dialog).GetItemText(i, 0) + " " + List(dialog).GetItemText(i, 1));
        return rows;
    }
    // Up, Remove and Down enabled.
    std::string Buttons(CDialog& dialog)
    {
        // One digit per button in the order of the ids: "011" is the first of several rows (no
        // Up), "110" the last, "010" a lone row and "000" no selection.
        std::string state;
        for (int id : {IDC_OMC_LIST_UP, IDC_OMC_LIST_REMOVE, IDC_OMC_LIST_DOWN})
            state += dialog.GetDlgItem(id)->IsWindowEnabled() ? '1' : '0';
        return state;
    }
    // Sets the selection and focus state, then also clicks just inside the row's top left corner,
    // so the dialog gets a real mouse click on the item as well.
    void Select(CDialog& dialog, int item)
    {
        List(dialog).SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        CRect rect;
        List(dialog).GetItemRect(item, &rect, LVIR_BOUNDS);
        ClickAt(List(dialog), CPoint(rect.left + 5, rect.top + 3));
    }
    std::string ShownAddress(CDialog& dialog)
    {
        DWORD address = 0;
        Address(dialog).GetAddress(address);
        return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
               std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
    }

    // Google Test builds a new fixture for each test, so no profile file carries over from one
    // test to the next.
    TempInstallation installation;
};

TEST_F(OmcList, ListsTheFileWithNothingSelected)
{
    installation.WriteProfileFile("OMC_IP_comments.txt", "10.1.1.1 north\n10.1.1.2\n10.1.1.3 a long comment here");
    COMCListManagementDlg dialog;
    RunModal(dialog, [&] {
        EXPECT_EQ(dialog.GetWindowText(), "OMC IP Connection List ");
        // A line with an address alone shows the placeholder "No Comment". Only the first space
        // separates, so the third comment keeps its own spaces.
        EXPECT_EQ(Rows(dialog),
                  (std::vector<std::string>{"10.1.1.1 north", "10.1.1.2 No Comment", "10.1.1.3 a long comment here"}));
        // The item data carries the address as a number, in the same byte order as MAKEIPADDRESS.
        EXPECT_EQ(List(dialog).GetItemData(1), MAKEIPADDRESS(10, 1, 1, 2));
        EXPECT_EQ(Buttons(dialog), "000");
        SaveScreenshot(dialog, "omc_list_dialog");
        ClickButton(dialog, IDCANCEL);
    });
}

TEST_F(OmcList, SelectionSetsTheEditorsAndTheButtons)
{
    installation.WriteProfileFile("OMC_IP_comments.txt", "10.1.1.1 north\n10.1.1.2 middle\n10.1.1.3 south");
    COMCListManagementDlg dialog;
    RunModal(dialog, [&] {
        Select(dialog, 0);
        EXPECT_EQ(ShownAddress(dialog), "10.1.1.1");
        EXPECT_EQ(Buttons(dialog), "011");
        Select(dialog, 2);
        std::string comment;
        dialog.GetDlgItemText(IDC_OMC_LIST_COMMENT, comment);
        EXPECT_EQ(comment, "south");
        EXPECT_EQ(Buttons(dialog), "110");

        // Keys: the item the key moves to is shown before the list moves.
        FocusControl(dialog, IDC_OMC_LIST);
        // The steps build on each other, starting from the last row selected above: Home goes to
        // row 0, Down to 1, End to 2 and Up back to 1.
        const std::pair<int, const char*> keys[] = {
            {kKeyHome, "10.1.1.1"}, {kKeyDown, "10.1.1.2"}, {kKeyEnd, "10.1.1.3"}, {kKeyUp, "10.1.1.2"}};
        for (const auto& [key, address] : keys) {
            PressKey(dialog, key);
            PumpEvents();
            EXPECT_EQ(ShownAddress(dialog), address) << key;
        }
        ClickButton(dialog, IDCANCEL);
    });

    // A lone row is first and last at once, so it can be removed but not moved either way.
    installation.WriteProfileFile("OMC_IP_comments.txt", "10.1.1.1 only");
    COMCListManagementDlg single;
    RunModal(single, [&] {
        Select(single, 0);
        EXPECT_EQ(Buttons(single), "010");
        ClickButton(single, IDCANCEL);
    });
}

TEST_F(OmcList, AddRefusesIllegalAddressesAndReplacesTheCommentOfAListedOne)
{
    installation.WriteProfileFile("OMC_IP_comments.txt", "10.1.1.1 north");
    struct Case {
        DWORD address;
        bool accepted;
    };
    // The two refused addresses each break one rule: a 0 in the first byte, then a 0 in the last.
    const Case cases[] = {
        {MAKEIPADDRESS(0, 1, 2, 3), false},
        {MAKEIPADDRESS(10, 1, 2, 0), false},
        {MAKEIPADDRESS(10, 1, 2, 3), true},
    };
    COMCListManagementDlg dialog;
    ScriptedMessageBoxes boxes;
    RunModal(dialog, [&] {
        for (const Case& c : cases) {
            // Cleared for each case, so the count below is that of this one click.
            boxes.Clear();
            Address(dialog).SetAddress(c.address);
            TypeText(dialog, IDC_OMC_LIST_COMMENT, "");
            ClickButton(dialog, IDC_OMC_LIST_ADD);
            EXPECT_EQ(boxes.Count(), c.accepted ? 0u : 1u) << c.address;
            if (!c.accepted) {
                EXPECT_EQ(boxes.Last().request.caption, "OMC IP Connection List");
                EXPECT_EQ(boxes.Last().request.text, "Illegal value for OMC IP - \n-don't leave empty fields \n-don't "
                                                     "put 0 in the 1st and the last bytes of address");
            }
        }
        EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"10.1.1.1 north", "10.1.2.3 No Comment"}));
        // The accepted address was appended as row 1 and selected; being last, it can't move down.
        EXPECT_EQ(List(dialog).GetNextItem(-1, LVNI_SELECTED), 1);
        EXPECT_EQ(Buttons(dialog), "110");

        // This address is already in row 0: its comment changes in place and no third row appears.
        Address(dialog).SetAddress(MAKEIPADDRESS(10, 1, 1, 1));
        TypeText(dialog, IDC_OMC_LIST_COMMENT, "renamed");
        ClickButton(dialog, IDC_OMC_LIST_ADD);
        EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"10.1.1.1 renamed", "10.1.2.3 No Comment"}));
        ClickButton(dialog, IDOK);
    });
    // The placeholder is saved as an ordinary comment, and no line end follows the last entry.
    EXPECT_EQ(installation.ReadProfileFile("OMC_IP_comments.txt"), "10.1.1.1 renamed\n10.1.2.3 No Comment");
}

TEST_F(OmcList, ColumnsFitAnAddressAddedToAnEmptyList)
{
    // No profile file was written, so the list starts empty and the column widths must come from
    // the added row.
    COMCListManagementDlg dialog;
    RunModal(dialog, [&] {
        ASSERT_EQ(List(dialog).GetItemCount(), 0);
        Address(dialog).SetAddress(MAKEIPADDRESS(127, 100, 200, 254));
        TypeText(dialog, IDC_OMC_LIST_COMMENT, "main server room");
        ClickButton(dialog, IDC_OMC_LIST_ADD);
        ASSERT_EQ(Rows(dialog), (std::vector<std::string>{"127.100.200.254 main server room"}));
        QFontMetrics metrics(List(dialog).GetWidget()->font());
        EXPECT_GT(List(dialog).GetColumnWidth(0), metrics.horizontalAdvance("127.100.200.254"));
        EXPECT_GT(List(dialog).GetColumnWidth(1), metrics.horizontalAdvance("main server room"));
        SaveScreenshot(dialog, "omc_list_after_add");
        ClickButton(dialog, IDCANCEL);
    });
}

TEST_F(OmcList, MovesAndRemovesItemsAndWritesTheListInItsOrder)
{
    installation.WriteProfileFile("OMC_IP_comments.txt", "10.1.1.1 a\n10.1.1.2 b\n10.1.1.3 c");
    COMCListManagementDlg dialog;
    RunModal(dialog, [&] {
        Select(dialog, 2);
        ClickButton(dialog, IDC_OMC_LIST_UP);
        // The second click works without selecting again because the selection moves with the
        // item, from row 2 to 1 to 0.
        ClickButton(dialog, IDC_OMC_LIST_UP);
        EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"10.1.1.3 c", "10.1.1.1 a", "10.1.1.2 b"}));
        EXPECT_EQ(Buttons(dialog), "011");
        ClickButton(dialog, IDC_OMC_LIST_DOWN);
        EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"10.1.1.1 a", "10.1.1.3 c", "10.1.1.2 b"}));
        Select(dialog, 2);
        ClickButton(dialog, IDC_OMC_LIST_REMOVE);  // the last one: the new last is selected
        EXPECT_EQ(List(dialog).GetNextItem(-1, LVNI_SELECTED), 1);
        EXPECT_EQ(ShownAddress(dialog), "10.1.1.3");
        ClickButton(dialog, IDOK);
    });
    // The file follows the order on screen, not the order it was loaded in.
    EXPECT_EQ(installation.ReadProfileFile("OMC_IP_comments.txt"), "10.1.1.1 a\n10.1.1.3 c");
}

TEST_F(OmcList, OkWithoutChangesLeavesTheFileAlone)
{
    // A file with a line end at the end and a blank line stays byte for byte.
    const std::string content = "10.1.1.1 a\n\n10.1.1.2 b\n";
    installation.WriteProfileFile("OMC_IP_comments.txt", content);
    COMCListManagementDlg dialog;
    RunModal(dialog, [&] {
        // Selecting fills the editors but doesn't count as a change. A rewrite would show here,
        // since a saved list has no line end after its last entry.
        Select(dialog, 0);
        ClickButton(dialog, IDOK);
    });
    EXPECT_EQ(installation.ReadProfileFile("OMC_IP_comments.txt"), content);
}

TEST_F(OmcList, AListThatCannotBeWrittenKeepsTheDialogOpen)
{
    installation.WriteProfileFile("OMC_IP_comments.txt", "10.1.1.1 a");
    COMCListManagementDlg dialog;
    ScriptedMessageBoxes boxes;
    RunModal(dialog, [&] {
        Address(dialog).SetAddress(MAKEIPADDRESS(10, 1, 1, 9));
        // The list must differ from the file, because OK on an unchanged list writes nothing and
        // so couldn't fail.
        ClickButton(dialog, IDC_OMC_LIST_ADD);
        // A directory now takes the file's name, so it can't be opened for writing. The old file
        // has to go first, as a directory can't be created over it.
        std::filesystem::remove_all(installation.Root() / "Profile");
        std::filesystem::create_directories(installation.Root() / "Profile" / "OMC_IP_comments.txt");
        ClickButton(dialog, IDOK);
        EXPECT_TRUE(dialog.IsWindowVisible());
        EXPECT_EQ(boxes.Count(), 1u);
        // The failed OK left the dialog running, so Cancel is what ends it.
        ClickButton(dialog, IDCANCEL);
    });
}

}  // namespace
