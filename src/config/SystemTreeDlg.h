// CSystemTreeDlg: the dialog "System Tree" (template 412) that frames a territory view with OK, Close and
// "Show Info", the "Preserved fields" checks "GU IP Address" and "Resources Names", and a modeless find dialog. As
// the picker of a unit to clone, OK takes the unit of the clicked resource.
#pragma once

#include "config/FindDlg.h"
#include "config/TerritoryView.h"
#include "platform/Dialog.h"

#include <memory>

constexpr UINT IDD_SYSTEM_TREE = 412;
constexpr int IDC_SHOW_INFO = 4;
constexpr int IDC_PRESERVE_GU_IP = 5057;
constexpr int IDC_PRESERVE_RESOURCE_NAMES = 5058;
constexpr int IDC_PRESERVED_FIELDS = 5059;

class CSystemTreeDlg : public CDialog {
public:
    explicit CSystemTreeDlg(CWnd* parent = nullptr);
    ~CSystemTreeDlg() override;

    BOOL OnInitDialog() override;
    BOOL DestroyWindow() override;
    virtual void OnShowInfo();
    void OnFind();
    void CloseChildren();
    CTerritoryView& GetTerritoryView() { return m_view; }
    CFindDlg* GetFindDlg() { return m_findDlg.get(); }

    DWORD m_pickedGuIp = 0;
    WORD m_pickedGuId = 0;
    int m_preserveGuIp = TRUE;
    int m_preserveResourceNames = TRUE;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    DECLARE_MESSAGE_MAP()

private:
    CTerritoryView m_view;
    std::unique_ptr<CFindDlg> m_findDlg;
};
