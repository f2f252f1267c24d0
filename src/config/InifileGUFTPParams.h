// CInifileGUFTPParams: the "GU Settings" page of the settings sheet, shown under Advanced. It edits the FTP user name
// and password the program logs in to the gateway units with. Its address control and second edit are not used and
// are hidden when the page opens.
#pragma once

#include "config/InifileFtpPage.h"

constexpr UINT IDD_INIFILE_GU = 364;
constexpr int IDC_INIFILE_GU_USER = 1019;
constexpr int IDC_INIFILE_GU_PASSWORD = 1020;
constexpr int IDC_INIFILE_SET_GU_PASSWORD = 2080;
constexpr int IDC_INIFILE_GU_ADDRESS = 2246;
constexpr int IDC_INIFILE_GU_SPARE_EDIT = 2252;

class CInifileGUFTPParams : public CInifileFtpPage {
public:
    CInifileGUFTPParams();

    BOOL OnInitDialog() override;

protected:
    void OnSetPassword();

    DECLARE_MESSAGE_MAP()
};
