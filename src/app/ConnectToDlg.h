// The connect dialogs: where to connect and with which login. CConnectToDlg is configured by its subclasses
// (caption, address-list file, profile keys, labels): CConnectToOMCDlg asks for the OMC, CConnectToFTPDlg for an
// FTP site. They offer the addresses remembered in the profile folder, remember the last address and login name,
// and add a newly entered address to the list file.
#pragma once

#include "platform/ComboBox.h"
#include "platform/Dialog.h"
#include "platform/Edit.h"
#include "platform/IPAddressCtrl.h"
#include "platform/Static.h"

#include <cstddef>
#include <string>

constexpr UINT IDD_CONNECT_TO = 221;
constexpr int IDC_CONNECT_ADDRESS_LIST = 1134;
constexpr int IDC_CONNECT_ADDRESS = 1113;
constexpr int IDC_CONNECT_LOGIN_NAME = 1015;
constexpr int IDC_CONNECT_PASSWORD = 1016;
constexpr int IDC_CONNECT_LIST_LABEL = 2181;
constexpr int IDC_CONNECT_ADDRESS_LABEL = 2182;
constexpr int IDC_CONNECT_ICON = 2183;

// The address list shared by both dialogs and the list dialog, in the profile folder.
constexpr const char* ADDRESS_LIST_WITH_COMMENTS_FILE = "OMC_IP_comments.txt";
// Buffer sizes of the line parser: an address or a comment of at most 19 characters and its terminating zero.
constexpr std::size_t ADDRESS_LIST_TEXT_SIZE = 20;
// Lines of an address list are read up to this many characters.
constexpr int ADDRESS_LIST_LINE_CHARS = 399;

// Splits an address-list line: the first token (up to a blank or newline, cut to 19 characters) into address,
// and, when comment is not null, the rest of the line without leading white space, cut to 19 characters, or
// "No Comment". Both buffers hold ADDRESS_LIST_TEXT_SIZE bytes. False when the line has no first token.
bool ParseAddressListLine(const char* line, char* address, char* comment);

// What a subclass configures: the caption, its own list file ("/OMC_IP.txt" or "/FTP_IP.txt"), the profile keys of
// the last address and login name, and the texts of label 2181, label 2182 and button 1.
struct ConnectDialogKind {
    const char* caption;
    const char* listFileName;
    const char* addressKey;
    const char* loginNameKey;
    const char* listLabel;
    const char* addressLabel;
    const char* okText;
};

class CConnectToDlg : public CDialog {
public:
    static constexpr UINT IDD = IDD_CONNECT_TO;

    CConnectToDlg(CWnd* parent, const ConnectDialogKind& kind);

    BOOL OnInitDialog() override;

    // The address as dotted text.
    std::string GetAddressText() const;

    // After OK: the values the operator gave.
    std::string m_loginName;
    std::string m_password;
    DWORD m_address = 0;  // host byte order
    // The address remembered under the address key when the dialog opened.
    std::string m_lastAddress;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnSelchangeAddressList();
    void OnShowWindow(BOOL show, UINT status);

    // The longest login name and password the caller's record takes.
    virtual int MaxLoginNameChars() const { return 15; }
    virtual int MaxPasswordChars() const { return 16; }

    CComboBox m_addressList;
    CIPAddressCtrl m_addressCtrl;
    CEdit m_loginNameEdit;
    CEdit m_passwordEdit;
    CStatic m_icon;

    const ConnectDialogKind& m_kind;  // the subclass's, alive as long as the program

    DECLARE_MESSAGE_MAP()

private:
    // Offers the addresses of the list file and selects the last one; a message when there is no profile folder.
    void LoadAddresses();
    void FillAddressList(const std::string& profileDir);
    void RememberAddress(const std::string& profileDir, const std::string& addressText);
};

class CConnectToOMCDlg : public CConnectToDlg {
public:
    explicit CConnectToOMCDlg(CWnd* parent = nullptr);
};

class CConnectToFTPDlg : public CConnectToDlg {
public:
    explicit CConnectToFTPDlg(CWnd* parent = nullptr);

protected:
    // The FTP site record holds 16-byte name and password fields with their terminating zero.
    int MaxPasswordChars() const override { return 15; }
};

// Makes the OMC link's login ask through CConnectToOMCDlg (owned by the main window); Remove puts the link back
// to no dialog (a login counts as cancelled).
void InstallConnectToOMCDialog();
void RemoveConnectToOMCDialog();
