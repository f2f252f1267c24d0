/*
 * Asks for an address, a login name and a password, and keeps the address list and the last used
 * values between runs. OnInitDialog fills the controls from the profile and the list file; OnOK
 * checks the input, copies it into the public members and lets RememberAddress store it. Dotted
 * texts and numeric addresses are converted by ParseDotted and DottedText, and the list lines are
 * split by ParseAddressListLine. The OMC and FTP dialogs differ in the ConnectDialogKind they pass
 * and in the password limit. The OMC dialog is reached through a runner function that
 * InstallConnectToOMCDialog registers.
 */
#include "app/ConnectToDlg.h"

#include "baselib/install_folders.h"
#include "comm/OmcConnection.h"
#include "platform/App.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Format.h"
#include "platform/GdiObjects.h"
#include "platform/Registry.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const DialogTemplateRegistration connectToTemplate{{
    IDD_CONNECT_TO,
    "Connect",
    206,
    126,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        dlg::Control(WC_STATIC, IDC_CONNECT_ICON, "", 7, 7, 21, 20, SS_ICON),
        dlg::LText("Choose from list:", IDC_CONNECT_LIST_LABEL, 36, 9, 80, 8),
        dlg::ComboBox(IDC_CONNECT_ADDRESS_LIST, 118, 7, 80, 100,
                      CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP),
        dlg::LText("IP address:", IDC_CONNECT_ADDRESS_LABEL, 36, 29, 80, 8),
        dlg::Control(WC_IPADDRESS, IDC_CONNECT_ADDRESS, "", 118, 27, 80, 14, WS_TABSTOP),
        dlg::LText("User Name:", IDC_STATIC, 36, 51, 80, 8),
        dlg::EditText(IDC_CONNECT_LOGIN_NAME, 118, 49, 80, 14),
        dlg::LText("Password:", IDC_STATIC, 36, 71, 80, 8),
        dlg::EditText(IDC_CONNECT_PASSWORD, 118, 69, 80, 14, ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP),
        dlg::DefPushButton("OK", IDOK, 46, 102, 50, 14),
        dlg::PushButton("Cancel", IDCANCEL, 110, 102, 50, 14),
    },
}};

constexpr UINT kApplicationIcon = 391;
const char* const kProfileSection = "Configuration";
constexpr int kAddressListTextChars = 16;
const char* const kAddressSeparators = " \t\r\n";

std::string ProfileValue(const std::string& key)
{
    return AppGetProfileString(kProfileSection, key, "");
}

void WriteProfileValue(const std::string& key, const std::string& value)
{
    AppWriteProfileString(kProfileSection, key, value);
}

// Copies at most size - 1 characters and terminates.
void CopyCut(char* buffer, std::size_t size, const char* text, std::size_t length)
{
    // The size must be at least 1, because size - 1 would wrap round for 0. A token of 25
    // characters in a buffer of 20 keeps its first 19 and gets the zero at index 19.
    std::size_t count = length < size - 1 ? length : size - 1;
    std::memcpy(buffer, text, count);
    buffer[count] = '\0';
}

// Reads the lines of an open file, each up to ADDRESS_LIST_LINE_CHARS characters, without the line end.
std::vector<std::string> ReadLines(std::FILE* file)
{
    std::vector<std::string> lines;
    char buffer[ADDRESS_LIST_LINE_CHARS + 1];
    // fgets takes at most 399 characters here, so a longer line comes back in pieces and each
    // piece becomes an entry of its own.
    while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
        std::string line = buffer;
        // Both characters are stripped, so files with CR LF and with LF line ends give the same
        // texts.
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Tries the shared list first and the dialog's own list only when that cannot be opened. The mode
// matters: "r" fails on a missing file, while "a+" creates it, so a save uses the own list only
// when the shared file can be neither opened nor created. The own file name brings its leading
// slash, which is why none is added to it. The caller closes the file; null means that neither
// could be opened.
std::FILE* OpenAddressList(const std::string& profileDir, const std::string& ownListFile, const char* mode)
{
    std::string path = profileDir + "/" + ADDRESS_LIST_WITH_COMMENTS_FILE;
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (file == nullptr)
        file = std::fopen((profileDir + ownListFile).c_str(), mode);
    return file;
}

// The four numbers of a dotted text, host byte order; false unless there are four of them, each 0-255.
bool ParseDotted(const std::string& text, DWORD* address)
{
    unsigned fields[4] = {};
    char rest = '\0';
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &fields[0], &fields[1], &fields[2], &fields[3], &rest) != 4)
        return false;
    for (unsigned field : fields)
        if (field > 255)
            return false;
    *address = MAKEIPADDRESS(fields[0], fields[1], fields[2], fields[3]);
    return true;
}

// Writes the fields without leading zeros, so an address has one text form. RememberAddress relies
// on that when it compares the text with the list entries.
std::string DottedText(DWORD address)
{
    return Format("%u.%u.%u.%u", FIRST_IPADDRESS(address), SECOND_IPADDRESS(address), THIRD_IPADDRESS(address),
                  FOURTH_IPADDRESS(address));
}

}  // namespace

bool ParseAddressListLine(const char* line, char* address, char* comment)
{
    if (line == nullptr)
        return false;
    std::size_t start = std::strspn(line, kAddressSeparators);
    std::size_t length = std::strcspn(line + start, kAddressSeparators);
    if (length == 0)
        return false;
    CopyCut(address, ADDRESS_LIST_TEXT_SIZE, line + start, length);
    if (comment == nullptr)
        return true;
    const char* rest = line + start + length;
    // At the end of the string there is no separator to step over, and a step would leave the
    // text. At a newline rest stays put, so the comment comes out empty and gets the default text.
    if (*rest != '\0' && *rest != '\n')
        ++rest;  // the separator after the address
    rest += std::strspn(rest, " \t");
    std::size_t restLength = std::strcspn(rest, "\r\n");
    if (restLength == 0)
        CopyCut(comment, ADDRESS_LIST_TEXT_SIZE, "No Comment", std::strlen("No Comment"));
    else
        CopyCut(comment, ADDRESS_LIST_TEXT_SIZE, rest, restLength);
    return true;
}

BEGIN_MESSAGE_MAP(CConnectToDlg, CDialog)
ON_CBN_SELCHANGE(IDC_CONNECT_ADDRESS_LIST, OnSelchangeAddressList)
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CConnectToDlg::CConnectToDlg(CWnd* parent, const ConnectDialogKind& kind)
    : CDialog(IDD_CONNECT_TO, parent), m_kind(kind)
{
}

void CConnectToDlg::DoDataExchange(CDataExchange* pDX)
{
    // Only the controls are bound here. No values are exchanged, which is why OnInitDialog and
    // OnOK read and write the edit fields themselves.
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CONNECT_ADDRESS_LIST, m_addressList);
    DDX_Control(pDX, IDC_CONNECT_ADDRESS, m_addressCtrl);
    DDX_Control(pDX, IDC_CONNECT_LOGIN_NAME, m_loginNameEdit);
    DDX_Control(pDX, IDC_CONNECT_PASSWORD, m_passwordEdit);
    DDX_Control(pDX, IDC_CONNECT_ICON, m_icon);
}

std::string CConnectToDlg::GetAddressText() const
{
    return DottedText(m_address);
}

BOOL CConnectToDlg::OnInitDialog()
{
    SetWindowText(m_kind.caption);
    // Must be read before LoadAddresses, which looks for this text in the list.
    m_lastAddress = ProfileValue(m_kind.addressKey);
    std::string loginName = ProfileValue(m_kind.loginNameKey);

    // The controls are bound (and limited) in every case; only the list depends on the profile folder.
    CDialog::OnInitDialog();
    m_addressList.LimitText(kAddressListTextChars);
    // The limits are virtual because the subclasses differ: the FTP dialog allows 15 password
    // characters, the base class 16.
    m_loginNameEdit.LimitText(MaxLoginNameChars());
    m_passwordEdit.LimitText(MaxPasswordChars());
    m_icon.SetIcon(LoadIconResource(kApplicationIcon));
    if (!loginName.empty())
        m_loginNameEdit.SetWindowText(loginName);

    LoadAddresses();
    SetDlgItemText(IDC_CONNECT_LIST_LABEL, m_kind.listLabel);
    SetDlgItemText(IDC_CONNECT_ADDRESS_LABEL, m_kind.addressLabel);
    SetDlgItemText(IDOK, m_kind.okText);
    return TRUE;
}

void CConnectToDlg::LoadAddresses()
{
    std::string profileDir = GetProfilePathFromReg();
    if (profileDir.empty()) {
        std::string text = Format("%s:\nCan't read profile path from registry", m_kind.caption);
        MessageBox(text.c_str(), "Profile Error", MB_ICONEXCLAMATION);
        return;
    }
    // The list has to be filled before the search for the last address below. If the profile
    // folder is missing, the function has already returned and the operator can still type an
    // address.
    FillAddressList(profileDir);
    for (int index = 0; index < m_addressList.GetCount(); ++index) {
        std::string entry = m_addressList.GetLBText(index);
        if (entry != m_lastAddress)
            continue;
        m_addressList.SetCurSel(index);
        DWORD address = 0;
        if (ParseDotted(entry, &address))
            m_addressCtrl.SetAddress(address);
        break;
    }
}

void CConnectToDlg::FillAddressList(const std::string& profileDir)
{
    std::FILE* file = OpenAddressList(profileDir, m_kind.listFileName, "r");
    // A list that cannot be opened is no error: the combo box just stays empty.
    if (file == nullptr)
        return;
    for (const std::string& line : ReadLines(file)) {
        char address[ADDRESS_LIST_TEXT_SIZE];
        if (ParseAddressListLine(line.c_str(), address, nullptr))
            m_addressList.AddString(address);
    }
    std::fclose(file);
}

void CConnectToDlg::OnSelchangeAddressList()
{
    int index = m_addressList.GetCurSel();
    if (index < 0)
        return;
    DWORD address = 0;
    // An entry that is not a full dotted address leaves the address field as it was.
    if (ParseDotted(m_addressList.GetLBText(index), &address))
        m_addressCtrl.SetAddress(address);
}

void CConnectToDlg::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    // A login name filled in from the profile sends the focus straight to the password.
    if (m_loginNameEdit.GetWindowTextLength() > 0)
        m_passwordEdit.SetFocus();
    else
        m_loginNameEdit.SetFocus();
}

// Each failed check returns with the dialog still open. The members are assigned only after the
// last check, so a refused OK leaves them unchanged.
void CConnectToDlg::OnOK()
{
    std::string loginName = m_loginNameEdit.GetWindowText();
    std::string password = m_passwordEdit.GetWindowText();
    if (loginName.empty()) {
        MessageBox("Enter user name", "Error", MB_ICONWARNING);
        return;
    }
    if (password.empty()) {
        MessageBox("Enter user password", "Error", MB_ICONWARNING);
        return;
    }
    DWORD address = 0;
    // GetAddress returns the number of fields filled in, so anything below 4 is an incomplete
    // address.
    if (m_addressCtrl.GetAddress(address) != 4) {
        MessageBox("You entered illegal ip.\nReenter the ip and press OK button.", "Error", MB_ICONWARNING);
        return;
    }
    std::string profileDir = GetProfilePathFromReg();
    if (profileDir.empty())
        return;  // the folder reader has shown its box
    m_loginName = loginName;
    m_password = password;
    m_address = address;
    // Must follow the assignment of m_loginName, which RememberAddress writes to the profile. The
    // password is not stored.
    RememberAddress(profileDir, DottedText(address));
    EndDialog(IDOK);
}

void CConnectToDlg::RememberAddress(const std::string& profileDir, const std::string& addressText)
{
    std::FILE* file = OpenAddressList(profileDir, m_kind.listFileName, "a+");
    // Without a list file the profile values are not updated either, since they are written after
    // this check.
    if (file == nullptr)
        return;
    WriteProfileValue(m_kind.addressKey, addressText);
    if (!m_loginName.empty())
        WriteProfileValue(m_kind.loginNameKey, m_loginName);
    // In "a+" mode the C standard leaves the first read position open, so it is set to the start
    // here. Writes go to the end of the file whatever the position.
    std::rewind(file);
    bool listed = false;
    bool hasAddress = false;
    for (const std::string& line : ReadLines(file)) {
        char address[ADDRESS_LIST_TEXT_SIZE];
        if (!ParseAddressListLine(line.c_str(), address, nullptr))
            continue;
        hasAddress = true;
        if (addressText == address)
            listed = true;
    }
    if (!listed) {
        std::string entry = hasAddress ? "\n" + addressText : addressText;
        std::fputs(entry.c_str(), file);
    }
    std::fclose(file);
}

namespace {

const ConnectDialogKind kOmcDialog = {.caption = "Connect to OMC",
                                      .listFileName = "/OMC_IP.txt",
                                      .addressKey = "LastOMCIP",
                                      .loginNameKey = "LastOMCLoginName",
                                      .listLabel = "Choose from OMC list:",
                                      .addressLabel = "OMC IP address:",
                                      .okText = "Connect"};
const ConnectDialogKind kFtpDialog = {.caption = "VELDRAN FTP Parameters",
                                      .listFileName = "/FTP_IP.txt",
                                      .addressKey = "LastFTPIP",
                                      .loginNameKey = "LastFTPLoginName",
                                      .listLabel = "Choose from FTP list:",
                                      .addressLabel = "FTP IP address:",
                                      .okText = "OK"};

}  // namespace

CConnectToOMCDlg::CConnectToOMCDlg(CWnd* parent) : CConnectToDlg(parent, kOmcDialog) {}

CConnectToFTPDlg::CConnectToFTPDlg(CWnd* parent) : CConnectToDlg(parent, kFtpDialog) {}

void InstallConnectToOMCDialog()
{
    SetConnectDialogRunner([](ConnectDialogResult* result) {
        CConnectToOMCDlg dialog(AfxGetMainWnd());
        // Cancel and a failed start both return false and leave *result untouched.
        if (dialog.DoModal() != IDOK)
            return false;
        result->address = dialog.GetAddressText();
        result->loginName = dialog.m_loginName;
        result->password = dialog.m_password;
        // This is the address read when the dialog opened, not the one just entered, although
        // RememberAddress may already have put the new one in the profile.
        result->lastOMCAddress = dialog.m_lastAddress;
        return true;
    });
}

void RemoveConnectToOMCDialog()
{
    SetConnectDialogRunner(nullptr);
}
