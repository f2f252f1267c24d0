// CChangeNameDlg: asks for a new name in one edit box; OK or Cancel. The caller reads the name after OK.
#pragma once

#include "platform/Dialog.h"

#include <string>

constexpr UINT IDD_CHANGE_NAME = 282;
constexpr int IDC_CHANGE_NAME_EDIT = 2055;

class CChangeNameDlg : public CDialog {
public:
    explicit CChangeNameDlg(CWnd* parent = nullptr);
    CChangeNameDlg(const std::string& name, CWnd* parent);
    CChangeNameDlg(const char* name, CWnd* parent);

    // Copies at most maxChars characters of the name into buffer (which holds maxChars + 1) and terminates it.
    void CopyName(char* buffer, int maxChars) const;
    const std::string& GetName() const { return m_name; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    std::string m_name;
};
