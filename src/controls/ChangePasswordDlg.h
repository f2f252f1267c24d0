// CChangePasswordDlg: asks for a new password twice. After OK the caller reads m_newPassword.
#pragma once

#include "platform/Dialog.h"
#include "platform/Edit.h"

#include <string>

constexpr UINT IDD_CHANGE_PASSWORD = 254;
constexpr int IDC_NEW_PASSWORD = 2088;
constexpr int IDC_CONFIRM_PASSWORD = 2091;

class CChangePasswordDlg : public CDialog {
public:
    // The longest password: what fits the 16-byte password fields with their terminating zero.
    static constexpr int kMaxPasswordChars = 15;

    explicit CChangePasswordDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;

    std::string m_newPassword;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    CEdit m_confirmEdit;
    CEdit m_newPasswordEdit;
};
