/*
 * Tests the dialogs that ask for address, login and password before a connection to the OMC or an
 * FTP server, together with the parser of the address list they read. Each dialog test first sets
 * up a TempInstallation, because the dialogs read profile files and remembered values from it as
 * they open and write to it on OK. RunModal opens a dialog and runs the given steps while it is
 * up. Where ConnectToOMC opens the dialog itself, ScriptNextModal has to queue the steps
 * beforehand.
 */
#include "app/ConnectToDlg.h"
#include "AppTestSupport.h"
#include "comm/LoginData.h"
#include "comm/OmcConnection.h"
#include "comm/OmcGroups.h"
#include "comm/OmcMainWindow.h"
#include "comm/ProfileManager.h"
#include "peers/SimulatedOmc.h"
#include "platform/Registry.h"
#include "support/DialogDriver.h"
#include "support/MouseDriver.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"

#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Blanks before the address and between address and comment are skipped, line ends are dropped,
// and a missing comment reads "No Comment". Each text keeps at most 19 characters plus NUL: the
// 25-digit address is cut to 19, and its surplus is skipped so that the comment is still "x".
TEST(AddressListLine, SplitsAddressAndComment)
{
    struct Case {
        const char* line;
        bool parsed;
        const char* address;
        const char* comment;
    };
    const Case cases[] = {
        {"10.0.0.1 main site", true, "10.0.0.1", "main site"},
        {"10.0.0.1", true, "10.0.0.1", "No Comment"},
        {"10.0.0.1\n", true, "10.0.0.1", "No Comment"},
        {"10.0.0.1\r\n", true, "10.0.0.1", "No Comment"},
        {"  10.0.0.2    spaced out\n", true, "10.0.0.2", "spaced out"},
        {"10.0.0.3 a comment that is far too long\n", true, "10.0.0.3", "a comment that is f"},
        {"1234567890123456789012345 x", true, "1234567890123456789", "x"},
        {"", false, "", ""},
        {"   \n", false, "", ""},
    };
    for (const Case& c : cases) {
        // Four spare bytes behind each buffer, filled with '#', reveal a write past its end. The
        // first byte becomes NUL so that both start out as empty strings.
        char address[ADDRESS_LIST_TEXT_SIZE + 4];
        char comment[ADDRESS_LIST_TEXT_SIZE + 4];
        std::memset(address, '#', sizeof address);
        std::memset(comment, '#', sizeof comment);
        address[0] = comment[0] = '\0';
        EXPECT_EQ(ParseAddressListLine(c.line, address, comment), c.parsed) << c.line;
        if (!c.parsed)
            continue;
        EXPECT_STREQ(address, c.address) << c.line;
        EXPECT_STREQ(comment, c.comment) << c.line;
        // Nothing is written past the 20-byte buffers.
        for (std::size_t i = ADDRESS_LIST_TEXT_SIZE; i < sizeof address; ++i) {
            EXPECT_EQ(address[i], '#') << c.line;
            EXPECT_EQ(comment[i], '#') << c.line;
        }
    }
    char address[ADDRESS_LIST_TEXT_SIZE];
    // The comment buffer is optional: with nullptr the address is still parsed and the comment is
    // dropped.
    EXPECT_TRUE(ParseAddressListLine("10.9.9.9 comment", address, nullptr));
    EXPECT_STREQ(address, "10.9.9.9");
}

// The result is also empty when the control is missing or isn't a combo box, since the loop then
// never runs.
std::vector<std::string> ComboEntries(CDialog& dialog)
{
    std::vector<std::string> entries;
    auto* combo = dynamic_cast<CComboBox*>(dialog.GetDlgItem(IDC_CONNECT_ADDRESS_LIST));
    for (int i = 0; combo != nullptr && i < combo->GetCount(); ++i)
        entries.push_back(combo->GetLBText(i));
    return entries;
}

// Usable only while the dialog's window exists, because the result of the cast is dereferenced at
// once.
CIPAddressCtrl& AddressOf(CDialog& dialog)
{
    return *dynamic_cast<CIPAddressCtrl*>(dialog.GetDlgItem(IDC_CONNECT_ADDRESS));
}

// Typing more than fits shows the limits: of 26 letters the login keeps 15 (up to "o"), of 20
// digits the password keeps 16 for the OMC but 15 for FTP.
TEST(ConnectDialogs, CarryTheirCaptionLabelsAndFieldLimits)
{
    TempInstallation installation;
    struct Case {
        bool omc;
        const char* caption;
        const char* listLabel;
        const char* addressLabel;
        const char* button;
        std::size_t passwordChars;
    };
    const Case cases[] = {
        {true, "Connect to OMC", "Choose from OMC list:", "OMC IP address:", "Connect", 16},
        {false, "VELDRAN FTP Parameters", "Choose from FTP list:", "FTP IP address:", "OK", 15},
    };
    for (const Case& c : cases) {
        CConnectToOMCDlg omc;
        CConnectToFTPDlg ftp;
        // The cast gives both sides of the ?: the common base type, which two sibling classes
        // don't find by themselves. The reference keeps the real dialog behind it.
        CConnectToDlg& dialog = c.omc ? static_cast<CConnectToDlg&>(omc) : ftp;
        RunModal(dialog, [&] {
            EXPECT_EQ(dialog.GetWindowText(), c.caption);
            std::string text;
            dialog.GetDlgItemText(IDC_CONNECT_LIST_LABEL, text);
            EXPECT_EQ(text, c.listLabel);
            dialog.GetDlgItemText(IDC_CONNECT_ADDRESS_LABEL, text);
            EXPECT_EQ(text, c.addressLabel);
            dialog.GetDlgItemText(IDOK, text);
            EXPECT_EQ(text, c.button);
            TypeText(dialog, IDC_CONNECT_LOGIN_NAME, "abcdefghijklmnopqrstuvwxyz");
            TypeText(dialog, IDC_CONNECT_PASSWORD, "01234567890123456789");
            dialog.GetDlgItemText(IDC_CONNECT_LOGIN_NAME, text);
            EXPECT_EQ(text, "abcdefghijklmno");
            dialog.GetDlgItemText(IDC_CONNECT_PASSWORD, text);
            EXPECT_EQ(text.size(), c.passwordChars);
            EXPECT_NE(dialog.GetDlgItem(IDC_CONNECT_PASSWORD)->GetStyle() & ES_PASSWORD, 0u);
            SaveScreenshot(dialog, c.omc ? "connect_to_omc_dialog" : "connect_to_ftp_dialog");
            ClickButton(dialog, IDCANCEL);
        });
    }
}

TEST(ConnectDialogs, OfferTheCommentedListFirstAndPreselectTheLastAddress)
{
    TempInstallation installation;
    // The empty line gives no entry, and the last line counts although it has no line end. As this
    // file exists, the FTP dialog ignores FTP_IP.txt with its 10.7.7.7.
    installation.WriteProfileFile("OMC_IP_comments.txt", "10.1.1.1 north\n10.1.1.2 south\n\n10.1.1.3");
    installation.WriteProfileFile("FTP_IP.txt", "10.7.7.7\n");
    installation.WriteProfileFile("OMC_IP.txt", "10.8.8.8\n");
    AppWriteProfileString("Configuration", "LastFTPIP", "10.1.1.2");
    AppWriteProfileString("Configuration", "LastFTPLoginName", "tech");

    CConnectToFTPDlg ftp;
    RunModal(ftp, [&] {
        EXPECT_EQ(ComboEntries(ftp), (std::vector<std::string>{"10.1.1.1", "10.1.1.2", "10.1.1.3"}));
        auto* combo = dynamic_cast<CComboBox*>(ftp.GetDlgItem(IDC_CONNECT_ADDRESS_LIST));
        EXPECT_EQ(combo->GetCurSel(), 1);
        DWORD address = 0;
        EXPECT_EQ(AddressOf(ftp).GetAddress(address), 4);
        EXPECT_EQ(address, MAKEIPADDRESS(10, 1, 1, 2));
        std::string login;
        ftp.GetDlgItemText(IDC_CONNECT_LOGIN_NAME, login);
        EXPECT_EQ(login, "tech");
        ActivateWindow(ftp);
        // With a login name already filled in, the focus starts at the password; the OMC dialog
        // below has no stored name and starts at the login.
        EXPECT_EQ(CWnd::GetFocus(), ftp.GetDlgItem(IDC_CONNECT_PASSWORD));
        // Choosing another entry copies it into the address.
        ChooseComboItem(ftp, IDC_CONNECT_ADDRESS_LIST, 2);
        AddressOf(ftp).GetAddress(address);
        EXPECT_EQ(address, MAKEIPADDRESS(10, 1, 1, 3));
        ClickButton(ftp, IDCANCEL);
    });
    // Another entry was chosen, but Cancel leaves the last address as it was.
    EXPECT_EQ(ftp.m_lastAddress, "10.1.1.2");

    // Without the commented list each dialog falls back to its own file.
    std::filesystem::remove(installation.Root() / "Profile" / "OMC_IP_comments.txt");
    CConnectToOMCDlg omc;
    RunModal(omc, [&] {
        EXPECT_EQ(ComboEntries(omc), (std::vector<std::string>{"10.8.8.8"}));
        ActivateWindow(omc);
        EXPECT_EQ(CWnd::GetFocus(), omc.GetDlgItem(IDC_CONNECT_LOGIN_NAME));
        ClickButton(omc, IDCANCEL);
    });
}

TEST(ConnectDialogs, RememberANewAddressAndTheLoginOnOk)
{
    TempInstallation installation;
    installation.WriteProfileFile("OMC_IP_comments.txt", "10.1.1.1 north");
    struct Case {
        DWORD address;
        std::string fileAfter;
    };
    // The cases share one installation and run in order: the second expects the file that the
    // first left. That file has no line end, so the new address is put behind a newline, while a
    // new list, as at the end of this test, starts without one.
    const Case cases[] = {
        {MAKEIPADDRESS(10, 1, 1, 1), "10.1.1.1 north"},            // listed: the file stays as it was
        {MAKEIPADDRESS(10, 2, 3, 4), "10.1.1.1 north\n10.2.3.4"},  // new: appended on a line of its own
    };
    for (const Case& c : cases) {
        CConnectToOMCDlg dialog;
        INT_PTR result = RunModal(dialog, [&] {
            AddressOf(dialog).SetAddress(c.address);
            TypeText(dialog, IDC_CONNECT_LOGIN_NAME, "operator");
            TypeText(dialog, IDC_CONNECT_PASSWORD, "secret");
            ClickButton(dialog, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dialog.m_address, c.address);
        EXPECT_EQ(dialog.m_loginName, "operator");
        EXPECT_EQ(dialog.m_password, "secret");
        EXPECT_EQ(installation.ReadProfileFile("OMC_IP_comments.txt"), c.fileAfter);
        EXPECT_EQ(AppGetProfileString("Configuration", "LastOMCIP"), dialog.GetAddressText());
        EXPECT_EQ(AppGetProfileString("Configuration", "LastOMCLoginName"), "operator");
    }
    // The password is never remembered.
    EXPECT_EQ(TempInstallation::ReadFile(installation.RegistryFile()).find("secret"), std::string::npos);

    // With no list at all the address starts a new one.
    std::filesystem::remove(installation.Root() / "Profile" / "OMC_IP_comments.txt");
    CConnectToOMCDlg dialog;
    RunModal(dialog, [&] {
        AddressOf(dialog).SetAddress(MAKEIPADDRESS(10, 5, 5, 5));
        TypeText(dialog, IDC_CONNECT_LOGIN_NAME, "operator");
        TypeText(dialog, IDC_CONNECT_PASSWORD, "secret");
        ClickButton(dialog, IDOK);
    });
    EXPECT_EQ(installation.ReadProfileFile("OMC_IP_comments.txt"), "10.5.5.5");
}

TEST(ConnectDialogs, RefuseMissingLoginPasswordAndAddress)
{
    TempInstallation installation;
    struct Case {
        const char* login;
        const char* password;
        bool fullAddress;
        const char* text;
    };
    const Case cases[] = {
        {"", "secret", true, "Enter user name"},
        {"operator", "", true, "Enter user password"},
        {"operator", "secret", false, "You entered illegal ip.\nReenter the ip and press OK button."},
    };
    // Each case lacks one of the three values, so the single box must name that one. The recorder
    // is new for each case and counts from 0; the missing list files raise no box of their own.
    for (const Case& c : cases) {
        ScriptedMessageBoxes boxes;
        CConnectToOMCDlg dialog;
        RunModal(dialog, [&] {
            if (c.fullAddress)
                AddressOf(dialog).SetAddress(MAKEIPADDRESS(10, 0, 0, 9));
            if (*c.login != '\0')
                TypeText(dialog, IDC_CONNECT_LOGIN_NAME, c.login);
            if (*c.password != '\0')
                TypeText(dialog, IDC_CONNECT_PASSWORD, c.password);
            ClickButton(dialog, IDOK);
            // A refused OK leaves the dialog open, so Cancel is needed to end it.
            EXPECT_TRUE(dialog.IsWindowVisible()) << c.text;
            ClickButton(dialog, IDCANCEL);
        });
        ASSERT_EQ(boxes.Count(), 1u) << c.text;
        EXPECT_EQ(boxes.Last().request.text, c.text);
        EXPECT_EQ(boxes.Last().Icon(), static_cast<UINT>(MB_ICONWARNING));
        EXPECT_FALSE(std::filesystem::exists(installation.Root() / "Profile" / "OMC_IP_comments.txt"));
    }
}

TEST(ConnectDialogs, WithoutAProfileFolderSayWhoCouldNotReadIt)
{
    // The first value leaves the profile path out of the registry. Two boxes follow, first from
    // the function that reads the path, then from the dialog under its own caption; the dialog
    // still opens, with an empty list.
    TempInstallation installation(InstallationValues{false, true, true});
    ScriptedMessageBoxes boxes;
    CConnectToOMCDlg dialog;
    RunModal(dialog, [&] {
        EXPECT_TRUE(ComboEntries(dialog).empty());
        ClickButton(dialog, IDCANCEL);
    });
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Requests()[0].request.text, "GetProfilePathFromReg:\nCan't read profile path from registry");
    EXPECT_EQ(boxes.Requests()[1].request.text, "Connect to OMC:\nCan't read profile path from registry");
    EXPECT_EQ(boxes.Requests()[1].request.caption, "Profile Error");
    EXPECT_EQ(boxes.Requests()[1].Icon(), static_cast<UINT>(MB_ICONEXCLAMATION));
}

TEST(ConnectDialogs, TheOmcLinkLogsInThroughTheConnectDialog)
{
    TempInstallation installation;
    InstallConnectToOMCDialog();
    bool shown = false;
    // Must be queued before ConnectToOMC, which opens the dialog and returns after it has closed.
    // The flag proves that the steps ran; otherwise the checks inside them could be passed over
    // unnoticed.
    ScriptNextModal(IDD_CONNECT_TO, [&](CDialog& dialog) {
        shown = true;
        EXPECT_EQ(dialog.GetWindowText(), "Connect to OMC");
        ClickButton(dialog, IDCANCEL);
    });
    EXPECT_EQ(ConnectToOMC(), 0);  // cancelled
    EXPECT_TRUE(shown);
    RemoveConnectToOMCDialog();
}

// The whole login as the operator does it: the dialog's values reach the simulated OMC's login frame.
TEST(ConnectDialogs, LoggingInToTheSimulatedOmcSendsWhatWasTyped)
{
    TempInstallation installation;
    const std::uint32_t omcNet = peers::LoopbackAddressFor("ConnectDialogs.LoggingIn");
    peers::SimulatedOmc omc(omcNet);
    ASSERT_TRUE(omc.Listening());
    CProfileManager profiles;
    // The manager is a local object, so the pointer handed over here has to be taken back before
    // the test ends.
    SetProfileManager(&profiles);
    InstallConnectToOMCDialog();
    ScriptNextModal(IDD_CONNECT_TO, [&](CDialog& dialog) {
        // omcNet is in network byte order, while the address control works in host order, as
        // MAKEIPADDRESS gives it.
        AddressOf(dialog).SetAddress(ntohl(omcNet));
        TypeText(dialog, IDC_CONNECT_LOGIN_NAME, "administrator-of-the-state");  // kept to 15 characters
        TypeText(dialog, IDC_CONNECT_PASSWORD, "p4ss-word-16chr!-and-more");     // kept to 16 characters
        ClickButton(dialog, IDOK);
    });
    ASSERT_EQ(ConnectToOMC(), 1);
    ASSERT_TRUE(omc.WaitForFrame(12, 0));
    const std::string body = omc.Frames()[0].body;
    // The login is at offset 8 with 15 characters and a NUL, the password at 24 with 16 and a NUL,
    // 41 bytes in total. The length is checked first because substr throws when its start lies
    // past the end.
    ASSERT_GE(body.size(), 8u + 16 + 17);
    EXPECT_EQ(body.substr(8, 16), std::string("administrator-o") + '\0');
    EXPECT_EQ(body.substr(24, 17), std::string("p4ss-word-16chr!") + '\0');
    // The user data is filled in while messages are pumped, so the check waits for it instead of
    // reading it once.
    EXPECT_TRUE(PumpUntil([] { return GetLoggedInUserData().userType == 6; }));
    EXPECT_EQ(installation.ReadProfileFile("OMC_IP_comments.txt"), peers::AddressText(omcNet));
    EXPECT_EQ(AppGetProfileString("Configuration", "LastOMCLoginName"), "administrator-o");

    // This state lives outside the test. The link is stopped first, then what the login left
    // behind is reset, so that a later test starts without it.
    StopOMCLink(5000);
    ResetOmcMainWindowLink();
    ResetLoginData();
    ResetOmcGroupsState();
    RemoveConnectToOMCDialog();
    SetProfileManager(nullptr);
}

}  // namespace
