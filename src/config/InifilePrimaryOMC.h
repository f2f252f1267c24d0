// CInifilePrimaryOMC: the "OMC Settings" page of the settings sheet, shown under Advanced. It edits the FTP user
// names and passwords of the primary and the secondary OMC server.
#pragma once

#include "config/InifileFtpPage.h"

constexpr UINT IDD_INIFILE_OMC = 361;
constexpr int IDC_INIFILE_PRIMARY_USER = 2247;
constexpr int IDC_INIFILE_PRIMARY_PASSWORD = 2248;
constexpr int IDC_INIFILE_SECONDARY_USER = 1017;
constexpr int IDC_INIFILE_SECONDARY_PASSWORD = 1018;
constexpr int IDC_INIFILE_SET_PRIMARY_PASSWORD = 2081;
constexpr int IDC_INIFILE_SET_SECONDARY_PASSWORD = 2289;

class CInifilePrimaryOMC : public CInifileFtpPage {
public:
    CInifilePrimaryOMC();

protected:
    void OnSetPrimaryPassword();
    void OnSetSecondaryPassword();

    DECLARE_MESSAGE_MAP()
};
