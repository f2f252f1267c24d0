// CCheckPswDlg: lists the protected fields that changed and asks for the installation's password, or only for a
// confirmation when no password applies. The operator confirms (IDOK), cancels (IDCANCEL) or asks for the
// protected fields back (IDC_PSW_RESTORE). The expected password is given as its stored hash
// (CInstallationPasswords); the typed password is checked against it.
#pragma once

#include "platform/Dialog.h"
#include "platform/Edit.h"
#include "platform/Geometry.h"
#include "platform/ListBox.h"
#include "platform/Static.h"

#include <string>
#include <vector>

constexpr UINT IDD_CHECK_PASSWORD = 811;
constexpr int IDC_PSW_EDIT = 5053;
constexpr int IDC_PSW_RESTORE = 5054;
constexpr int IDC_PSW_TEXT = 5055;
constexpr int IDC_PSW_FIELDS = 5058;
constexpr int IDC_PSW_ICON = 5155;

class CCheckPswDlg : public CDialog {
public:
    // The longest password the edit takes.
    static constexpr int kMaxPasswordChars = 50;

    // expectedPasswordHash null or empty: no password is asked, only a confirmation. fields: one text per
    // protected field that changed (may be null or empty). message null or empty: the default text.
    CCheckPswDlg(const char* expectedPasswordHash, const std::vector<std::string>* fields, const char* message,
                 CWnd* parent);

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnRestore();

    DECLARE_MESSAGE_MAP()

private:
    void ShowMessageText();
    void HideFieldList();
    void HidePasswordEdit();
    CRect ControlRect(int id) const;

    CListBox m_fieldList;
    std::string m_enteredPassword;
    CEdit m_passwordEdit;
    std::string m_expectedPasswordHash;
    const std::vector<std::string>* m_fields = nullptr;
    std::string m_message;
    CStatic m_icon;
};
