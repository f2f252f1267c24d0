#include "ListTestWindow.h"
#include "controls/ListCtrlManager.h"
#include "platform/FileDialog.h"
#include "support/RunPython.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>

#include <unistd.h>

namespace {

class ScriptedFileDialogs : public IFileDialogService {
public:
    FileDialogAnswer answer;
    std::vector<FileDialogRequest> requests;
    FileDialogAnswer Show(const FileDialogRequest& request) override
    {
        requests.push_back(request);
        return answer;
    }
};

// The workbook as an independent reader sees it: one line per sheet name ("#name"), then its rows as cells
// joined by '|' (an empty cell reads empty).
std::string ReadWorkbook(const std::string& path)
{
    return RunPython("import sys, openpyxl\n"
                     "book = openpyxl.load_workbook(sys.argv[1])\n"
                     "for sheet in book.worksheets:\n"
                     "    print('#' + sheet.title)\n"
                     "    for row in sheet.iter_rows(values_only=True):\n"
                     "        print('|'.join('' if v is None else str(v) for v in row))\n",
                     path);
}

// A workbook made by the independent library: a sheet "Earlier" with a shared-string text and a number.
void WriteEarlierWorkbook(const std::string& path)
{
    RunPython("import sys, openpyxl\n"
              "book = openpyxl.Workbook()\n"
              "sheet = book.active\n"
              "sheet.title = 'Earlier'\n"
              "sheet.append(['Name', 'Count'])\n"
              "sheet.append([\"O'Neil\", 42])\n"
              "book.save(sys.argv[1])\n",
              path);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

class ExportFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One folder per process: copies of this program run side by side must not clear each other's files.
        folder = std::filesystem::path(TestOutputDir()) / "export" / std::to_string(getpid()) /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder.parent_path());
        ASSERT_TRUE(window.AddList(list));
        list.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
        list.InsertColumn(1, "Unit\nState", LVCFMT_LEFT, 120);
        const char* rows[][2] = {{"O'Brien", "On"}, {"Smith \"Jr\"", "Off"}};
        for (int row = 0; row < 2; ++row) {
            list.InsertItemImage(row, rows[row][0], row == 0 ? 13 : 15);
            list.SetItemText(row, 1, rows[row][1]);
        }
        dialogs = std::make_shared<ScriptedFileDialogs>();
        previous = SetFileDialogService(dialogs);
    }
    void TearDown() override { SetFileDialogService(previous); }

    std::filesystem::path folder;
    ListTestWindow window;
    CListCtrlManager list;
    std::shared_ptr<ScriptedFileDialogs> dialogs;
    std::shared_ptr<IFileDialogService> previous;
};

TEST_F(ExportFixture, WritesSheetWithInfoAndDeviceColumnsReadBackIndependently)
{
    std::string path = (folder / "Report_State.xlsx").string();
    dialogs->answer = {IDOK, path};
    sListExportInfo info;
    // Names as the callers pass them, quoted (a quote inside doubled); the header cells hold the bare names.
    info.nInfoColumns = 2;
    std::strcpy(info.infoColumnNames[0], "\"Overall Status\"");
    std::strcpy(info.infoValues[0], "Completed");
    std::strcpy(info.infoColumnNames[1], "\"Site \"\"A\"\"\"");
    std::strcpy(info.infoValues[1], "North");
    info.nImageBase = 10;
    std::strcpy(info.tablePrefix, "RL_");
    ASSERT_EQ(list.ExportToExcel(folder.string(), "Report_State.xlsx", 0, &info), 0);
    ASSERT_EQ(dialogs->requests.size(), 1u);
    EXPECT_EQ(dialogs->requests[0].fileName, path);
    EXPECT_EQ(dialogs->requests[0].filter, "Worksheet Files (*.xlsx)|*.xlsx||");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    std::vector<std::string> lines = Lines(ReadWorkbook(path));
    ASSERT_EQ(lines.size(), 5u) << ReadWorkbook(path);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("#RL_[A-Z][a-z]{2}_\\d{2}_\\d{4}_\\d{2}_\\d{2}_\\d{2}")))
        << lines[0];
    EXPECT_EQ(lines[1], "Overall Status|Site \"A\"|Device Type|Online State|Name|Unit State");
    // The reader pads every row to the sheet's width.
    EXPECT_EQ(lines[2], "Completed|North||||");
    EXPECT_EQ(lines[3], "||WS-GU|OFF|O'Brien|On");
    EXPECT_EQ(lines[4], "||||Smith \"Jr\"|Off");
    std::vector<std::string> leftovers;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        leftovers.push_back(entry.path().filename().string());
    EXPECT_EQ(leftovers, std::vector<std::string>{"Report_State.xlsx"});
}

TEST_F(ExportFixture, PerCellCheckBoxesExportAsUseTexts)
{
    CListCtrlManager cells;
    ListTestWindow other;
    ASSERT_TRUE(other.AddList(cells));
    cells.SetPlainMode(FALSE);
    cells.InsertColumn(0, "Line", LVCFMT_LEFT, 100);
    cells.InsertColumn(1, "Use", LVCFMT_LEFT, 100);
    for (int row = 0; row < 3; ++row)
        cells.InsertItemText(row, ("L" + std::to_string(row)).c_str());
    cells.SetCheckbox(0, 1, 1);
    cells.SetCheckbox(1, 1, 0);
    std::string path = (folder / "cells.xlsx").string();
    dialogs->answer = {IDOK, path};
    ASSERT_EQ(cells.ExportToExcel(folder.string(), "cells.xlsx", -1, nullptr), 0);
    std::vector<std::string> lines = Lines(ReadWorkbook(path));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "Line|Use");
    EXPECT_EQ(lines[2], "L0|In use");
    EXPECT_EQ(lines[3], "L1|Not in use");
    EXPECT_EQ(lines[4], "L2|");
}

TEST_F(ExportFixture, ExportIntoAnExistingWorkbookKeepsItsSheets)
{
    std::filesystem::create_directories(folder);
    std::string path = (folder / "kept.xlsx").string();
    WriteEarlierWorkbook(path);
    ASSERT_TRUE(std::filesystem::exists(path));
    dialogs->answer = {IDOK, path};
    sListExportInfo info;
    std::strcpy(info.tablePrefix, "A_");
    ASSERT_EQ(list.ExportToExcel(folder.string(), "kept.xlsx", -1, &info), 0);
    // A second export within the same second has the same sheet name: it replaces that sheet.
    list.SetItemText(0, 1, "Changed");
    ASSERT_EQ(list.ExportToExcel(folder.string(), "kept.xlsx", -1, &info), 0);
    std::vector<std::string> lines = Lines(ReadWorkbook(path));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "#Earlier");
    EXPECT_EQ(lines[1], "Name|Count");
    EXPECT_EQ(lines[2], "O'Neil|42");
    size_t sheets = 0;
    for (const std::string& line : lines)
        sheets += line.rfind("#", 0) == 0 ? 1 : 0;
    EXPECT_TRUE(sheets == 2 || sheets == 3) << ReadWorkbook(path);  // 3 only when the clock's second turned
    EXPECT_EQ(lines.back(), "Smith \"Jr\"|Off");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "O'Brien|Changed"), lines.end());
}

TEST_F(ExportFixture, AFileThatIsNoWorkbookIsNotReplaced)
{
    ScriptedMessageBoxes boxes;
    std::filesystem::create_directories(folder);
    std::string path = (folder / "notes.xlsx").string();
    {
        std::FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("plain text", file);
        std::fclose(file);
    }
    dialogs->answer = {IDOK, path};
    EXPECT_EQ(list.ExportToExcel(folder.string(), "notes.xlsx", -1, nullptr), kExportFailed);
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(std::filesystem::file_size(path), 10u);
}

TEST_F(ExportFixture, CancelReturnsMinusOneAndWritesNothing)
{
    dialogs->answer = {IDCANCEL, ""};
    // A name proposed with the older extension is offered with the one the workbook gets.
    EXPECT_EQ(list.ExportToExcel(folder.string(), "x.xls", -1, nullptr), -1);
    ASSERT_EQ(dialogs->requests.size(), 1u);
    EXPECT_EQ(dialogs->requests[0].fileName, (folder / "x.xlsx").string());
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(ExportFixture, UnwritableFileFailsDistinctlyTellsTheOperatorAndLeavesNothing)
{
    ScriptedMessageBoxes boxes;
    std::string path = (folder / "missing" / "x.xlsx").string();
    dialogs->answer = {IDOK, path};
    EXPECT_EQ(list.ExportToExcel(folder.string(), "x.xlsx", -1, nullptr), kExportFailed);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().request.text.find(path), std::string::npos);
    EXPECT_EQ(boxes.Last().Icon(), static_cast<UINT>(MB_ICONSTOP));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
