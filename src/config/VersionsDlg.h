// CVersionsDlg: the read-only "Versions" dialog of the general page: the software versions a unit reported and
// its hardware type.
#pragma once

#include "database/DBConfigUpdate.h"
#include "platform/Dialog.h"

#include <string>

// The template, the data exchange and OnInitDialog find the controls by these ids, so each must
// stay unique within the dialog.
constexpr UINT IDD_VERSIONS = 235;
constexpr int IDC_VER_BSP_VERSION = 2042;
constexpr int IDC_VER_BSP_DATE = 2044;
constexpr int IDC_VER_APP_VERSION = 2049;
constexpr int IDC_VER_APP_DATE = 2050;
constexpr int IDC_VER_DB_VERSION = 2052;
constexpr int IDC_VER_HW_TYPE = 2077;
constexpr int IDC_VER_HW_TYPE_LABEL = 2095;
constexpr int IDC_VER_DSP_VERSION = 5079;
constexpr int IDC_VER_DSP_DATE = 5080;
constexpr int IDC_VER_SIP_VERSION = 5081;

class CVersionsDlg : public CDialog {
public:
    CVersionsDlg(const sVersionsBlock* versions, BYTE hardwareType, CWnd* owner);
    ~CVersionsDlg() override;

    BOOL OnInitDialog() override;

    // These stay empty until OnInitDialog fills them from the block.
    std::string m_bspVersion;
    std::string m_bspDate;
    std::string m_appVersion;
    std::string m_appDate;
    UINT m_dbVersion = 0;
    std::string m_dspDate;
    std::string m_dspVersion;
    std::string m_sipVersion;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    // Not owned and not checked for null; OnInitDialog reads through it.
    const sVersionsBlock* m_versions;
    // Compared with the GU_HW_ values; it decides whether the hardware row is visible.
    BYTE m_hardwareType;
};
