// The add-unit dialog and the command around it: legal and illegal addresses, the preset address and caption, the
// dialog's compact layout, the four-unit limit, known units refused, and a new unit's first link.
#include "UnitViewTestSupport.h"

#include "app/AddNewResDlg.h"
#include "app/AddUnitCommand.h"
#include "baselib/install_folders.h"
#include "baselib/omc_errors.h"
#include "platform/AtomicFile.h"
#include "platform/ComboBox.h"
#include "support/DialogDriver.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"

#include <filesystem>
#include <fstream>

namespace {

using namespace unittest;
using peers::SimulatedUnit;

// Compared whole with the text of the message box, so the wording, the line break and the final
// full stop must all match what the dialog shows.
const char* const kIllegalIp = "You entered illegal ip.\nReenter the ip and press OK button.";

// GetWindowRect answers in screen coordinates; turning them into the dialog's client coordinates
// lets the rectangles be compared with each other and with GetClientRect, wherever the dialog
// stands on the screen. The id must belong to a control of a dialog whose window exists, since the
// pointer is used unchecked.
CRect ChildRect(CWnd& dialog, int id)
{
    CRect rect;
    dialog.GetDlgItem(id)->GetWindowRect(&rect);
    dialog.ScreenToClient(&rect);
    return rect;
}

class AddUnitTest : public UnitLinkFixture {
protected:
    // GoogleTest runs this after each test, also after one that a failed ASSERT ended early. An
    // override has to call the base teardown itself; the view state is reset only after that.
    void TearDown() override
    {
        UnitLinkFixture::TearDown();
        apptest::ResetViewState();
    }
};

TEST_F(AddUnitTest, OKTakesOnlyAFullAddressThatDoesNotEndInZero)
{
    struct Case {
        const char* typed;
        bool accepted;
        DWORD address;  // host order
    };
    const Case cases[] = {
        {"10.0.0.1", true, 0x0A000001u},
        {"192.168.20.254", true, 0xC0A814FEu},
        {"10.0.0.0", false, 0},
        {"10.0.1", false, 0},  // a field left empty
        {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Boxes and dialog are new for each case, so the box count and m_ipNet start afresh and a
        // refusal in one case cannot show up in the next.
        ScriptedMessageBoxes boxes;
        CAddNewResDlg dialog;
        bool stayedOpen = false;
        INT_PTR result = RunModal(dialog, [&] {
            TypeText(dialog, IDC_GU_IP_ADDRESS, c.typed, false);
            ClickButton(dialog, IDOK);
            // After an accepted OK the window may be gone already, so the handle is tested before
            // its visibility is asked for. A refused OK leaves the dialog open, and then Cancel
            // has to be clicked, or the modal run would not end.
            stayedOpen = dialog.GetSafeHwnd() != NULL_HWND && dialog.IsWindowVisible();
            if (stayedOpen)
                ClickButton(dialog, IDCANCEL);
        });
        if (c.accepted) {
            EXPECT_EQ(result, IDOK);
            EXPECT_EQ(dialog.m_ipNet, HostToNet32(c.address));
            EXPECT_EQ(boxes.Count(), 0u);
        } else {
            EXPECT_TRUE(stayedOpen);
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_EQ(dialog.m_ipNet, 0u);
            // An ASSERT rather than an EXPECT, because Last() in the next line needs a box to
            // exist.
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().request.text, kIllegalIp);
        }
    }
}

TEST_F(AddUnitTest, ThePresetAddressAndCaptionShowAndTheIpListStaysHidden)
{
    CAddNewResDlg dialog;
    // Caption and address are set before the dialog runs, since the checks expect both to be in
    // place as soon as it is open. 0x0A010203 in host order is 10.1.2.3.
    dialog.m_caption = "Add Gateway Unit Again";
    dialog.m_ipNet = HostToNet32(0x0A010203u);
    RunModal(dialog, [&] {
        EXPECT_EQ(dialog.GetWindowText(), "Add Gateway Unit Again");
        EXPECT_EQ(dialog.GetDlgItem(IDC_GU_IP_ADDRESS)->GetWindowText(), "10.1.2.3");
        for (int id : {IDC_GU_IP_LIST, IDC_GU_IP_LIST_LABEL}) {
            EXPECT_FALSE(dialog.GetDlgItem(id)->IsWindowVisible()) << id;
            // Visible and enabled are separate states of a window: a hidden control can still be
            // enabled, so both are checked.
            EXPECT_FALSE(dialog.GetDlgItem(id)->IsWindowEnabled()) << id;
        }
        // A client rectangle starts at 0,0, so its right and bottom are the width and height that
        // the child rectangles are measured against.
        CRect client;
        dialog.GetClientRect(&client);
        CRect ip = ChildRect(dialog, IDC_GU_IP_ADDRESS);
        CRect ok = ChildRect(dialog, IDOK);
        CRect cancel = ChildRect(dialog, IDCANCEL);
        CRect label = ChildRect(dialog, IDC_GU_IP_ADDRESS_LABEL);
        // The buttons moved up to where the list was, side by side under the address, inside the smaller dialog.
        EXPECT_EQ(ok.top, cancel.top);
        EXPECT_GT(ok.top, ip.bottom);
        EXPECT_LT(ok.right, cancel.left);
        EXPECT_LE(cancel.right, client.right);
        EXPECT_EQ(client.bottom - cancel.bottom, 15);
        // The address field is centred. The tolerance of 1 covers an odd remainder: a field 100
        // wide in a client area 201 wide leaves 50 on one side and 51 on the other.
        EXPECT_NEAR(ip.left, client.right - ip.right, 1);
        EXPECT_EQ(label.left, ip.left);
        EXPECT_EQ(label.top, ip.top - 23);
        EXPECT_FALSE(SaveScreenshot(dialog, "add_unit_dialog").empty());
        ClickButton(dialog, IDOK);
    });
    // OK was clicked with nothing typed, so the preset address has gone into the control and come
    // back out in network order unchanged.
    EXPECT_EQ(dialog.m_ipNet, HostToNet32(0x0A010203u));
}

TEST_F(AddUnitTest, TheIpListIsReadByFirstTokensAndWrittenBack)
{
    std::filesystem::path folder = std::filesystem::path(TestOutputDir()) / "add_unit_ip_list";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The lambda holds its own copy of the folder and stays installed beyond this dialog, until
    // another reader replaces it further down.
    SetProfileFolderReader([folder] { return folder.string(); });
    {
        std::ofstream file(GetGUIpListPath(folder.string()), std::ios::binary);
        // Each kind of line once: text after the address, a blank line, leading spaces, and a tab
        // before a remark. Only the first token of a line counts and the blank line gives no
        // entry, which leaves three addresses. Binary mode keeps the \r\n as written.
        file << "10.0.0.5 north unit\r\n\n   10.0.0.6\n10.0.0.7\t# spare\n";
    }
    CAddNewResDlg dialog;
    dialog.m_ipNet = HostToNet32(0x0A000006u);
    RunModal(dialog, [&] {
        dialog.LoadIpList();
        CComboBox& list = *static_cast<CComboBox*>(dialog.GetDlgItem(IDC_GU_IP_LIST));
        ASSERT_EQ(list.GetCount(), 3);
        EXPECT_EQ(list.GetLBText(0), "10.0.0.5");
        EXPECT_EQ(list.GetLBText(2), "10.0.0.7");
        EXPECT_EQ(list.GetCurSel(), 1);  // the preset address
        dialog.SaveIpList();
        ClickButton(dialog, IDCANCEL);
    });
    std::ifstream written(GetGUIpListPath(folder.string()), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    // Saving writes just the entries, one to a line and each ended by \n; the remarks, the blank
    // line and the \r from the loaded file are gone.
    EXPECT_EQ(text, "10.0.0.5\n10.0.0.6\n10.0.0.7\n");

    // Without a profile folder nothing is read or written; the box names the dialog's caption.
    ScriptedMessageBoxes boxes;
    SetProfileFolderReader([] { return std::string(); });
    CAddNewResDlg second;
    second.m_caption = "Add Gateway Unit";
    RunModal(second, [&] {
        second.LoadIpList();
        ClickButton(second, IDCANCEL);
    });
    // Taken out before the ASSERT below, which could leave the test early with the reader still
    // installed.
    SetProfileFolderReader(nullptr);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.caption, "Profile Error");
    EXPECT_EQ(boxes.Last().request.text, "Add Gateway Unit:\nCan't read profile path from registry");
}

TEST_F(AddUnitTest, SavingTheIpListReplacesTheFileInOnePiece)
{
    std::filesystem::path folder = std::filesystem::path(TestOutputDir()) / "add_unit_ip_list_save";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    SetProfileFolderReader([folder] { return folder.string(); });
    const std::string path = GetGUIpListPath(folder.string());
    const std::filesystem::path elsewhere = folder / "elsewhere.txt";
    {
        std::ofstream file(elsewhere, std::ios::binary);
        file << "someone else's file\n";
    }
    // The list's path must be free for the link, as create_symlink throws when the name exists;
    // that is why the folder is emptied first.
    std::filesystem::create_symlink(elsewhere, path);
    auto read = [](const std::filesystem::path& at) {
        std::ifstream in(at, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };

    CAddNewResDlg dialog;
    RunModal(dialog, [&] {
        CComboBox& list = *static_cast<CComboBox*>(dialog.GetDlgItem(IDC_GU_IP_LIST));
        list.AddString("10.0.0.5");
        list.AddString("10.0.0.6");
        // A link at the list's name is replaced by the list, the file it pointed to stays as it was.
        EXPECT_TRUE(dialog.SaveIpList());
        // Reading through a link would show the list's text as well, so the test also asks whether
        // the name is still a link.
        EXPECT_FALSE(std::filesystem::is_symlink(path));
        EXPECT_EQ(read(path), "10.0.0.5\n10.0.0.6\n");
        EXPECT_EQ(read(elsewhere), "someone else's file\n");

        // A write that fails (a full disk) is reported and leaves the earlier list whole.
        list.AddString("10.0.0.7");
        // The hook stays in force until it is cleared, so it is set around this one save only.
        SetAtomicFileFaultHook([](const std::string&) { return AtomicFileFault::FailWrite; });
        EXPECT_FALSE(dialog.SaveIpList());
        SetAtomicFileFaultHook(nullptr);
        // The combo box now holds three addresses, but the file still has the two from the earlier
        // save: it is neither cut short nor half written.
        EXPECT_EQ(read(path), "10.0.0.5\n10.0.0.6\n");
        ClickButton(dialog, IDCANCEL);
    });
    SetProfileFolderReader(nullptr);
}

TEST_F(AddUnitTest, AFifthUnitIsRefusedBeforeTheDialogOpens)
{
    ScriptedMessageBoxes boxes;
    for (int i = 0; i < 4; ++i)
        AddUnit(static_cast<WORD>(10 + i), UnitAddress(i));
    std::vector<BOOL> commandStates;
    AddUnitCommandContext context;
    // Records each call in order, so a test can check both the values and that no call came at
    // all.
    context.enableCommand = [&](BOOL enable) { commandStates.push_back(enable); };
    CAddNewResDlg dialog;
    EXPECT_FALSE(RunAddGatewayUnitCommand(dialog, context));  // an unexpected dialog would fail the test
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.caption, "Add Gateway Unit");
    EXPECT_EQ(boxes.Last().request.text, "Maximum Gateway Units \nin VELDRAN Korla CT is reached!");
    EXPECT_EQ(boxes.Last().Icon(), static_cast<UINT>(MB_ICONSTOP));
    // The limit is checked before the command is touched: it was never disabled, so nothing has to
    // enable it again.
    EXPECT_TRUE(commandStates.empty());
    EXPECT_EQ(db->GetGUDBSize(), 4u);
}

TEST_F(AddUnitTest, AKnownOrLocallyConnectedUnitIsRefusedAndTheCommandComesBack)
{
    const DWORD known = UnitAddress(0);
    const DWORD local = UnitAddress(1);
    // Only the first address goes into the unit table. The second is known to the command solely
    // through localConnectionUnitIpNet, so each case reaches its own refusal and its own text.
    AddUnit(10, known);
    struct Case {
        DWORD ipNet;
        std::string text;
    };
    const std::string knownText = peers::AddressText(known);
    const std::string localText = peers::AddressText(local);
    const Case cases[] = {
        {known, "GU with IP " + knownText + " can not be added!\n" + GetOMCErrorString(-67)},
        {local, "GU with ip " + localText +
                    " cannot be added. \n It is already connected through local connection (10.0.0.1).\nIn order to "
                    "connect the GU through network ip (" +
                    localText + "),\nplease remove its local connection. "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptedMessageBoxes boxes;
        std::vector<BOOL> commandStates;
        AddUnitCommandContext context;
        context.enableCommand = [&](BOOL enable) { commandStates.push_back(enable); };
        context.localConnectionUnitIpNet = local;
        CAddNewResDlg dialog;
        // The script must be in place before the command runs, because the command shows the
        // dialog modally and returns only once it has closed.
        ScriptNextModal(IDD_ADD_NEW_RES, [&](CDialog& shown) {
            TypeText(shown, IDC_GU_IP_ADDRESS, peers::AddressText(c.ipNet), false);
            ClickButton(shown, IDOK);
        });
        EXPECT_FALSE(RunAddGatewayUnitCommand(dialog, context));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().request.text, c.text);
        EXPECT_EQ(boxes.Last().request.caption, "Add Gateway Unit");
        // Disabled once the command got under way and enabled again on refusal, in that order, so
        // the user can try another address.
        EXPECT_EQ(commandStates, (std::vector<BOOL>{FALSE, TRUE}));
        EXPECT_EQ(db->GetGUDBSize(), 1u);
    }
}

TEST_F(AddUnitTest, ANewAddressEntersTheUnitTableAndOpensItsFirstLink)
{
    SimulatedUnit unit(UnitAddress());
    ASSERT_TRUE(unit.Listening());
    for (int i = 1; i < 4; ++i)
        AddUnit(static_cast<WORD>(10 + i), UnitAddress(i));  // three units: the fourth may still come
    std::vector<BOOL> commandStates;
    AddUnitCommandContext context;
    context.enableCommand = [&](BOOL enable) { commandStates.push_back(enable); };
    CAddNewResDlg dialog;
    ScriptNextModal(IDD_ADD_NEW_RES, [&](CDialog& shown) {
        TypeText(shown, IDC_GU_IP_ADDRESS, peers::AddressText(unit.Address()), false);
        ClickButton(shown, IDOK);
    });
    EXPECT_TRUE(RunAddGatewayUnitCommand(dialog, context));
    EXPECT_EQ(commandStates, (std::vector<BOOL>{FALSE}));  // enabled again when the unit answered or failed
    auto entry = db->FindGUByIp(unit.Address());
    // FindGUByIp returns the position and a found flag; the position is used only after the flag
    // has been checked.
    ASSERT_TRUE(entry.second);
    // The entry was made from the address alone: its id is 0 and its mode marks a first
    // connection.
    EXPECT_EQ(db->GetGUId(entry.first), 0);
    EXPECT_EQ(db->GetGUMode(unit.Address()), static_cast<DWORD>(GU_MODE_FIRST_CONNECT));
    EXPECT_EQ(GetConfiguredUnitIp(), unit.Address());
    // Four frames must have arrived before the second one is read by index.
    ASSERT_TRUE(unit.WaitForFrames(4));
    EXPECT_EQ(unit.Frames()[1].body.substr(0, 2), Bytes({5, 22}));
}

}  // namespace
