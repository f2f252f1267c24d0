/*
 * Shows and edits the logger's two levels, its file size limit and its number of files. The page
 * starts from the values the running logger uses, not from the table, which supplies only the
 * comparison for m_modified, the ranges and the defaults. Sizes are bytes in the table, the logger
 * and the record but KB on the page, so each crossing divides or multiplies by 1024. While the
 * operator types, the size and amount are read at once to refresh the disk space; the full
 * exchange reads all four values.
 */
#include "config/InifileLogParams.h"

#include "baselib/log_core.h"
#include "platform/ComboBox.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Format.h"
#include "platform/MessageMap.h"
#include "platform/RuntimeClass.h"

#include <climits>
#include <cstdlib>

// The order must follow the level numbers 0 to 4, since the selected index is stored as the level
// without any mapping.
const char* const kInifileLevelNames[5] = {"No Printouts", "Errors Only", "Most Important Printouts",
                                           "Medium Printout Level", "All Printouts"};

namespace {

constexpr const char* kSection = "Logger Parameters";
constexpr int kBytesPerKB = 1024;

// The number an edit holds so far; 0 for a text that is no number yet.
int TypedNumber(const CWnd& page, int id)
{
    std::string text;
    page.GetDlgItemText(id, text);
    // Reading stops at the first character that is no digit: "512" gives 512, "12a" gives 12 and
    // an empty edit 0. Larger numbers are held at INT_MAX.
    const long number = std::strtol(text.c_str(), nullptr, 10);
    return number > INT_MAX ? INT_MAX : static_cast<int>(number);
}

DialogTemplate LoggerTemplate()
{
    // ES_NUMBER blocks typed letters, but pasted text can still hold them.
    constexpr DWORD kNumberStyle = ES_AUTOHSCROLL | ES_NUMBER | WS_TABSTOP;
    DialogTemplate page{IDD_INIFILE_LOGGER, "Logger", 250, 150, WS_CHILD | WS_CAPTION | DS_CONTROL, {}};
    page.items = {
        dlg::LText("Logger Window\nDebug Level", IDC_STATIC, 10, 10, 90, 18),
        dlg::ComboBox(IDC_INIFILE_WINDOW_LEVEL, 105, 12, 120, 80),
        dlg::LText("Logger File Debug Level", IDC_STATIC, 10, 36, 90, 8),
        dlg::ComboBox(IDC_INIFILE_FILE_LEVEL, 105, 34, 120, 80),
        dlg::LText("Log File Size", IDC_STATIC, 10, 58, 90, 8),
        dlg::EditText(IDC_INIFILE_LOG_FILE_SIZE, 105, 56, 50, 13, kNumberStyle),
        dlg::LText("KB", IDC_STATIC, 160, 58, 20, 8),
        dlg::LText("Log Files Amount", IDC_STATIC, 10, 78, 90, 8),
        dlg::EditText(IDC_INIFILE_LOG_FILES_AMOUNT, 105, 76, 50, 13, kNumberStyle),
        dlg::LText("Disk Space", IDC_STATIC, 10, 98, 90, 8),
        dlg::EditText(IDC_INIFILE_DISK_SPACE, 105, 96, 50, 13, ES_AUTOHSCROLL | ES_READONLY),
        dlg::LText("MB", IDC_STATIC, 160, 98, 20, 8),
        dlg::PushButton("Default", IDC_INIFILE_DEFAULT, 193, 126, 50, 14),
    };
    return page;
}

const DialogTemplateRegistration loggerTemplate{LoggerTemplate()};

}  // namespace

IMPLEMENT_DYNCREATE(CInifileLogParams, CInifilePage)

BEGIN_MESSAGE_MAP(CInifileLogParams, CInifilePage)
ON_CBN_SELCHANGE(IDC_INIFILE_WINDOW_LEVEL, OnValueChanged)
ON_CBN_SELCHANGE(IDC_INIFILE_FILE_LEVEL, OnValueChanged)
ON_EN_CHANGE(IDC_INIFILE_LOG_FILE_SIZE, OnSizeOrAmountChanged)
ON_EN_CHANGE(IDC_INIFILE_LOG_FILES_AMOUNT, OnSizeOrAmountChanged)
ON_BN_CLICKED(IDC_INIFILE_DEFAULT, OnDefault)
END_MESSAGE_MAP()

CInifileLogParams::CInifileLogParams() : CInifilePage(IDD_INIFILE_LOGGER) {}

void CInifileLogParams::DoDataExchange(CDataExchange* pDX)
{
    CInifilePage::DoDataExchange(pDX);
    // The level passes as the combo's index: level 2 selects "Most Important Printouts".
    DDX_CBIndex(pDX, IDC_INIFILE_WINDOW_LEVEL, m_windowLevel);
    DDX_CBIndex(pDX, IDC_INIFILE_FILE_LEVEL, m_fileLevel);
    DDX_Text(pDX, IDC_INIFILE_LOG_FILE_SIZE, m_sizeKB);
    DDX_Text(pDX, IDC_INIFILE_LOG_FILES_AMOUNT, m_amount);
}

BOOL CInifileLogParams::OnInitDialog()
{
    CInifilePage::OnInitDialog();
    // The combos need their texts before ExchangeIntoWindow below, because an index can be
    // selected only when its item exists.
    for (int id : {IDC_INIFILE_WINDOW_LEVEL, IDC_INIFILE_FILE_LEVEL}) {
        if (auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(id)))
            for (const char* name : kInifileLevelNames)
                combo->AddString(name);
    }
    m_windowLevel = get_window_debug_level();
    m_fileLevel = get_file_debug_level();
    // Whole KB only: 1048576 bytes show as 1024, and a remainder below 1024 bytes is dropped.
    m_sizeKB = get_max_log_file_size() / kBytesPerKB;
    m_amount = get_max_log_files_num();
    // The logger window changes the levels while the program runs: levels that differ from the table's are a
    // change to be kept.
    m_modified = m_windowLevel != IniEntry(IniVar::LOGGER_WINDOW_DEBUG_LEVEL).value.intValue ||
                 m_fileLevel != IniEntry(IniVar::LOGGER_FILE_DEBUG_LEVEL).value.intValue;
    ExchangeIntoWindow();
    ShowDiskSpace();
    return TRUE;
}

std::string CInifileLogParams::DiskSpaceText(int amount, int sizeKB)
{
    // The cast comes first, so the product is computed as a double and cannot overflow an int. Ten
    // files of 512 KB give 5120 / 1024, shown as "5.000".
    return Format("%.03f", static_cast<double>(amount) * sizeKB / kBytesPerKB);
}

void CInifileLogParams::ShowDiskSpace()
{
    if (GetSafeHwnd() == NULL_HWND)
        return;
    SetDlgItemText(IDC_INIFILE_DISK_SPACE, DiskSpaceText(m_amount, m_sizeKB));
}

// Read as the operator types, without the exchange's box for a text that is not a number yet (an emptied edit).
void CInifileLogParams::OnSizeOrAmountChanged()
{
    // Filling the size edit raises this message while the amount edit still holds its old text.
    // Going on would read that old text into m_amount before the exchange has written the new one.
    if (IsLoadingControls())
        return;
    m_modified = TRUE;
    m_sizeKB = TypedNumber(*this, IDC_INIFILE_LOG_FILE_SIZE);
    m_amount = TypedNumber(*this, IDC_INIFILE_LOG_FILES_AMOUNT);
    ShowDiskSpace();
}

BOOL CInifileLogParams::Validate()
{
    const IniVariable size = IniEntry(IniVar::MAX_LOG_FILE_SIZE);
    const IniVariable amount = IniEntry(IniVar::MAX_FILES_NUM_IN_SYSTEM);
    // The byte limits are turned into KB, rounded down, to match the edit: a maximum of 10485760
    // allows 10240. The amount is checked only when the size passes, so one box at most appears.
    return CheckRangeBox(IDC_INIFILE_LOG_FILE_SIZE, m_sizeKB, size.minimum.intValue / kBytesPerKB,
                         size.maximum.intValue / kBytesPerKB, kSection, "Log File Size") &&
           CheckRangeBox(IDC_INIFILE_LOG_FILES_AMOUNT, m_amount, amount.minimum.intValue, amount.maximum.intValue,
                         kSection, "Log Files Amount");
}

// Changes only the page's copies and controls; the running logger keeps its present levels and
// limits.
void CInifileLogParams::OnDefault()
{
    m_sizeKB = IniEntry(IniVar::MAX_LOG_FILE_SIZE).defaultValue.intValue / kBytesPerKB;
    m_amount = IniEntry(IniVar::MAX_FILES_NUM_IN_SYSTEM).defaultValue.intValue;
    m_windowLevel = IniEntry(IniVar::LOGGER_WINDOW_DEBUG_LEVEL).defaultValue.intValue;
    m_fileLevel = IniEntry(IniVar::LOGGER_FILE_DEBUG_LEVEL).defaultValue.intValue;
    m_modified = TRUE;
    ExchangeIntoWindow();
    ShowDiskSpace();
}

// Takes the copies as they stand and reads no control, so the exchange must come first. Until
// OnInitDialog has run they are all 0.
void CInifileLogParams::FillRecord(ChangeableSettings& record) const
{
    record.loggerWindowLevel = m_windowLevel;
    record.loggerFileLevel = m_fileLevel;
    // Back to bytes: 512 KB gives 524288. Once Validate has passed, the product cannot exceed the
    // entry's maximum and so fits an int.
    record.maxLogFileSize = m_sizeKB * kBytesPerKB;
    record.maxLogFilesNum = m_amount;
}
