// CInifileLogParams: the "Logger" page of the settings sheet: the logger window's and the log file's levels, the
// largest log file (KB) and the number of log files kept, with the disk space they may take.
#pragma once

#include "comm/ChangeableSettings.h"
#include "config/InifilePage.h"

#include <string>

constexpr UINT IDD_INIFILE_LOGGER = 366;
constexpr int IDC_INIFILE_WINDOW_LEVEL = 2242;
constexpr int IDC_INIFILE_FILE_LEVEL = 2240;
constexpr int IDC_INIFILE_LOG_FILE_SIZE = 2243;
constexpr int IDC_INIFILE_LOG_FILES_AMOUNT = 2244;
constexpr int IDC_INIFILE_DISK_SPACE = 2249;

// The combo boxes' texts; the index is the level.
extern const char* const kInifileLevelNames[5];

class CInifileLogParams : public CInifilePage {
public:
    CInifileLogParams();

    BOOL OnInitDialog() override;
    // The size against the log-file size entry's range in KB, then the amount against its entry's range.
    BOOL Validate() override;

    void FillRecord(ChangeableSettings& record) const;
    // The disk-space text for amount files of sizeKB each, in MB.
    static std::string DiskSpaceText(int amount, int sizeKB);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnSizeOrAmountChanged();
    void OnDefault();

    DECLARE_MESSAGE_MAP()

private:
    void ShowDiskSpace();

    int m_windowLevel = 0;
    int m_fileLevel = 0;
    int m_sizeKB = 0;
    int m_amount = 0;
};
