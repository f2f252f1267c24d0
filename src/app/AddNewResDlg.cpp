/*
 * Asks for the address of a unit and hands it back in m_ipNet. OnInitDialog presets the address
 * and lets ArrangeControls close up the room of the hidden list; OnOK accepts only a complete
 * address and otherwise keeps the dialog open. The hidden combo box is also the store between
 * LoadIpList and SaveIpList, which read and write the text file in the profile folder. The member
 * holds network byte order and the address control host order, so the value is converted on the
 * way in and out.
 */
#include "app/AddNewResDlg.h"

#include "app/ConnectToDlg.h"
#include "baselib/install_folders.h"
#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "database/ByteOrder.h"
#include "platform/AtomicFile.h"
#include "platform/ControlFactory.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/MessageMap.h"
#include "platform/Prompts.h"

#include <filesystem>
#include <fstream>

namespace {

const DialogTemplateRegistration addNewResTemplate{{
    IDD_ADD_NEW_RES,
    "Add Gateway Unit",
    170,
    104,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        dlg::LText("Gateway Unit IP", IDC_GU_IP_ADDRESS_LABEL, 35, 8, 100, 8),
        dlg::Control(WC_IPADDRESS, IDC_GU_IP_ADDRESS, "", 35, 20, 100, 14, WS_TABSTOP),
        dlg::LText("Choose from\nGU IP list:", IDC_GU_IP_LIST_LABEL, 10, 44, 50, 18),
        dlg::ComboBox(IDC_GU_IP_LIST, 65, 44, 95, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP),
        dlg::DefPushButton("OK", IDOK, 20, 80, 50, 14),
        dlg::PushButton("Cancel", IDCANCEL, 105, 80, 50, 14),
    },
}};

constexpr std::size_t kMaxIpListLine = 400;

// Gives the child's place in the dialog's client coordinates, the ones MoveWindow expects;
// GetWindowRect alone gives screen coordinates.
CRect ChildRect(const CWnd& dialog, int id)
{
    CRect rect;
    if (CWnd* child = dialog.GetDlgItem(id)) {
        child->GetWindowRect(&rect);
        dialog.ScreenToClient(&rect);
    }
    return rect;
}

// Returns false after telling the user when the profile folder is unknown; the callers then stop
// before touching a file.
bool ProfileFolderOrWarn(const std::string& caption, std::string& folder)
{
    folder = ReadProfileFolder();
    if (!folder.empty())
        return true;
    show_message_box(nullptr, "Profile Error", MB_ICONWARNING, "%s:\nCan't read profile path from registry",
                     caption.c_str());
    return false;
}

}  // namespace

std::string GetGUIpListPath(const std::string& profileFolder)
{
    return (std::filesystem::path(profileFolder) / "GU_IP.txt").string();
}

BEGIN_MESSAGE_MAP(CAddNewResDlg, CDialog)
ON_CBN_SELCHANGE(IDC_GU_IP_LIST, OnSelChangeIpList)
END_MESSAGE_MAP()

CAddNewResDlg::CAddNewResDlg(CWnd* parent) : CDialog(IDD_ADD_NEW_RES, parent) {}

void CAddNewResDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GU_IP_LIST_LABEL, m_ipListLabel);
    DDX_Control(pDX, IDC_GU_IP_LIST, m_ipList);
    DDX_Control(pDX, IDC_GU_IP_ADDRESS, m_ipAddress);
}

BOOL CAddNewResDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (!m_caption.empty())
        SetWindowText(m_caption);
    // 0 means no preset and leaves the control blank.
    if (m_ipNet != 0)
        m_ipAddress.SetAddress(NetToHost32(m_ipNet));
    ArrangeControls();
    return TRUE;
}

// Without the IP list the dialog shrinks to the address and the two buttons.
void CAddNewResDlg::ArrangeControls()
{
    m_ipListLabel.EnableWindow(FALSE);
    m_ipListLabel.ShowWindow(SW_HIDE);
    m_ipList.EnableWindow(FALSE);
    m_ipList.ShowWindow(SW_HIDE);

    // The hidden combo box still has its rectangle, and its top becomes the new line of the
    // buttons.
    CRect combo = ChildRect(*this, IDC_GU_IP_LIST);
    CWnd* ok = GetDlgItem(IDOK);
    CWnd* cancel = GetDlgItem(IDCANCEL);
    if (ok == nullptr || cancel == nullptr)
        return;
    CRect okRect = ChildRect(*this, IDOK);
    ok->MoveWindow(okRect.left, combo.top, okRect.Width(), okRect.Height());
    CRect cancelRect = ChildRect(*this, IDCANCEL);
    cancel->MoveWindow(cancelRect.left, combo.top, cancelRect.Width(), cancelRect.Height());
    // Read again after the move, because the new bottom edge decides the window's height.
    cancelRect = ChildRect(*this, IDCANCEL);

    CRect window;
    GetWindowRect(&window);
    CRect client;
    GetClientRect(&client);
    // The window loses half a Cancel button in width, and Cancel moves left by the same half at
    // the end, which keeps its distance from the right edge.
    int width = window.Width() - cancelRect.Width() / 2;
    // Cuts the space below the buttons to 15 pixels. With a window 200 high, a client bottom of
    // 170 and a button bottom of 110, the height becomes 200 - 60 + 15 = 155.
    int height = window.Height() - (client.bottom - cancelRect.bottom) + 15;
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);

    // The client area has changed with the window; centring the address needs the new width.
    GetClientRect(&client);
    CRect ip = ChildRect(*this, IDC_GU_IP_ADDRESS);
    int ipLeft = (client.Width() - ip.Width()) / 2;
    m_ipAddress.MoveWindow(ipLeft, ip.top, ip.Width(), ip.Height());
    if (CWnd* label = GetDlgItem(IDC_GU_IP_ADDRESS_LABEL)) {
        CRect labelRect = ChildRect(*this, IDC_GU_IP_ADDRESS_LABEL);
        label->MoveWindow(ipLeft, ip.top - 23, labelRect.Width(), labelRect.Height());
    }
    cancel->MoveWindow(cancelRect.left - cancelRect.Width() / 2, cancelRect.top, cancelRect.Width(),
                       cancelRect.Height());
    // Comes last, since centring depends on the final size.
    CenterWindow();
}

void CAddNewResDlg::OnOK()
{
    UpdateData(TRUE);
    DWORD address = 0;
    int filled = m_ipAddress.GetAddress(address);
    // GetAddress returns the number of filled fields, so a partly typed address is refused, as is
    // one whose last field is 0. m_ipNet changes only on success.
    if (filled == 4 && FOURTH_IPADDRESS(address) != 0) {
        m_ipNet = HostToNet32(address);
        EndDialog(IDOK);
        return;
    }
    AfxMessageBox("You entered illegal ip.\nReenter the ip and press OK button.", MB_OK);
}

// Appends the first address of each readable line to the combo box, which must already have its
// window. The box is not emptied first, so a second call adds the entries again. A missing file is
// no error and leaves the box as it is.
void CAddNewResDlg::LoadIpList()
{
    std::string folder;
    if (!ProfileFolderOrWarn(m_caption, folder))
        return;
    std::ifstream file(GetGUIpListPath(folder));
    if (!file)
        return;
    std::string line;
    while (std::getline(file, line)) {
        if (line.size() > kMaxIpListLine)
            line.resize(kMaxIpListLine);
        char first[ADDRESS_LIST_TEXT_SIZE];
        if (ParseAddressListLine(line.c_str(), first, nullptr))
            m_ipList.AddString(first);
    }
    // Selects the preset address if the file listed it; the search needs the filled box.
    if (m_ipNet != 0) {
        std::string text = UnitIpText(m_ipNet);
        int index = m_ipList.FindStringExact(-1, text.c_str());
        if (index >= 0)
            m_ipList.SetCurSel(index);
    }
}

// The whole list replaces the file in one piece (a link at its name is replaced, not written through); a failed
// write leaves the old list as it was.
bool CAddNewResDlg::SaveIpList()
{
    std::string folder;
    if (!ProfileFolderOrWarn(m_caption, folder))
        return false;
    // Writes what the box holds, one address a line. An empty box gives an empty file, so the list
    // has to be loaded before it is saved.
    std::string content;
    for (int i = 0; i < m_ipList.GetCount(); ++i)
        content += m_ipList.GetLBText(i) + "\n";
    const std::string path = GetGUIpListPath(folder);
    if (!WriteFileAtomically(path, content)) {
        log_error("SaveIpList: writing %s failed, the file is left as it was", path.c_str());
        return false;
    }
    return true;
}
