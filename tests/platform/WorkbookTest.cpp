// The workbook writer against existing files it must refuse: whatever an existing file holds, Open either takes
// its sheets or refuses it with a reason, and a refused file is left byte for byte as it was.
#include "platform/Workbook.h"
#include "support/RunPython.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

// Reads in binary mode so that the comparison covers every byte. A file that cannot be opened
// gives an empty string, which would equal another failed read, so a test should first check that
// the content is not empty.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A workbook with one sheet "Data" whose part holds sheetXml (written with Python's zip module, so the reader
// sees exactly these bytes).
void WriteCraftedWorkbook(const std::string& path, const std::string& sheetXml)
{
    // The sheet text is pasted between triple single quotes in the script, so it must contain
    // neither such a quote nor a backslash that Python would interpret. The id rId1 links the
    // sheet's entry in the workbook to its part through the relationships file.
    std::string script =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
        "z.writestr('xl/workbook.xml', '<workbook><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\" "
        "xmlns:r=\"urn:r\"/></sheets></workbook>')\n"
        "z.writestr('xl/_rels/workbook.xml.rels', '<Relationships><Relationship Id=\"rId1\" "
        "Target=\"worksheets/sheet1.xml\"/></Relationships>')\n"
        "z.writestr('xl/worksheets/sheet1.xml', '''" +
        sheetXml +
        "''')\n"
        "z.close()\n";
    RunPython(script.c_str(), path);
}

std::string SheetXml(const std::string& rows)
{
    return "<worksheet><sheetData>" + rows + "</sheetData></worksheet>";
}

// Gives each test an empty folder named after the process and the test. The path is only a name at
// first; the test itself creates the file.
class WorkbookReading : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One folder per process: copies of this suite may run side by side.
        folder = std::filesystem::temp_directory_path() /
                 ("korla-workbook-" + std::to_string(::getpid()) + "-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an earlier run with the same process id may have left behind. A missing
        // folder is no error here.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        path = (folder / "book.xlsx").string();
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    std::string path;
};

TEST_F(WorkbookReading, CellsPastTheFormatsLimitsRefuseTheFileAndLeaveItUntouched)
{
    struct Case {
        const char* rows;
        const char* reason;
    };
    // Each reason is the text the error must quote. XFD is column 24 * 676 + 6 * 26 + 4 = 16384,
    // the last one, so XFE is one too far, as is row 1048577 after 1048576. The reference "1" has
    // no column letters. The twenty nines do not fit into 64 bits, and in the last two cases the
    // cell has no reference, so the row number alone must cause the refusal.
    const Case cases[] = {
        // Letters enough to overflow a 32-bit column number.
        {"<row r=\"1\"><c r=\"ZZZZZZZZZZZZ1\"><v>1</v></c></row>", "ZZZZZZZZZZZZ1"},
        {"<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>", "XFE1"},
        {"<row r=\"1\"><c r=\"1\"><v>1</v></c></row>", "cell reference 1"},
        {"<row r=\"1048577\"><c r=\"A1048577\"><v>1</v></c></row>", "1048577"},
        {"<row r=\"99999999999999999999\"><c><v>1</v></c></row>", "99999999999999999999"},
        {"<row r=\"-3\"><c><v>1</v></c></row>", "-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        WriteCraftedWorkbook(path, SheetXml(c.rows));
        const std::string before = ReadBytes(path);
        ASSERT_FALSE(before.empty());
        std::unique_ptr<IWorkbookWriter> writer = MakeWorkbookWriter();
        EXPECT_FALSE(writer->Open(path));
        EXPECT_NE(writer->LastError().find("is not a workbook that can be read"), std::string::npos)
            << writer->LastError();
        EXPECT_NE(writer->LastError().find(c.reason), std::string::npos) << writer->LastError();
        // Closing after a refused Open must fail as well. The bytes are compared only after this
        // call, so that a write made while closing would be caught too.
        EXPECT_FALSE(writer->Close());
        EXPECT_EQ(ReadBytes(path), before);
    }
}

TEST_F(WorkbookReading, TheLastCellOfTheFormatIsKeptWithoutFillingTheSheet)
{
    // The two cells stand at opposite corners of the sheet. Filling the space between them would
    // mean 1048576 * 16384 cells, about 17 billion, so the writer has to keep just the ones that
    // exist.
    WriteCraftedWorkbook(path, SheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>first</t></is></c></row>"
                                        "<row r=\"1048576\"><c r=\"XFD1048576\"><v>7</v></c></row>"));
    std::unique_ptr<IWorkbookWriter> writer = MakeWorkbookWriter();
    ASSERT_TRUE(writer->Open(path)) << writer->LastError();
    ASSERT_TRUE(writer->CreateSheet("Added", {"Name"}));
    ASSERT_TRUE(writer->AppendRow("Added", {"North"}));
    // The last row is already taken, so there is no row left below it. The refused append must not
    // spoil the workbook, since Close has to succeed afterwards.
    EXPECT_FALSE(writer->AppendRow("Data", {"one too many"}));
    ASSERT_TRUE(writer->Close()) << writer->LastError();

    // Reads the saved file with Python instead of the code under test and prints the cell
    // references of each sheet, in the order of the part names.
    std::string cells = RunPython("import sys, zipfile, re\n"
                                  "z = zipfile.ZipFile(sys.argv[1])\n"
                                  "for name in sorted(z.namelist()):\n"
                                  "    if name.startswith('xl/worksheets/sheet'):\n"
                                  "        print(name, ' '.join(re.findall(r'<c r=\"([A-Z]+[0-9]+)\"', "
                                  "z.read(name).decode())))\n",
                                  path);
    // The old sheet still has its two cells. In the new one the column heading fills A1 and the
    // appended row A2.
    EXPECT_EQ(cells, "xl/worksheets/sheet1.xml A1 XFD1048576\nxl/worksheets/sheet2.xml A1 A2\n");
}

TEST_F(WorkbookReading, AFileThatUnpacksPastTheBudgetIsRefused)
{
    // About 40 MB of cells that deflate to well under a megabyte.
    std::string script = "import sys, zipfile\n"
                         "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                         "z.writestr('xl/workbook.xml', '<workbook><sheets><sheet name=\"Data\" r:id=\"rId1\" "
                         "xmlns:r=\"urn:r\"/></sheets></workbook>')\n"
                         "z.writestr('xl/_rels/workbook.xml.rels', '<Relationships><Relationship Id=\"rId1\" "
                         "Target=\"worksheets/sheet1.xml\"/></Relationships>')\n"
                         "z.writestr('xl/worksheets/sheet1.xml', '<worksheet><sheetData><row r=\"1\">' + "
                         "'<c><v/></c>' * 4000000 + '</row></sheetData></worksheet>')\n"
                         "z.close()\n";
    RunPython(script.c_str(), path);
    const std::string before = ReadBytes(path);
    // Each cell is 11 characters, so four million of them unpack to 44,000,000 bytes. Checking
    // that the packed file is below a million shows that its size on disk gives no hint, and the
    // limit has to be applied to the unpacked data.
    ASSERT_LT(before.size(), 1000000u);
    std::unique_ptr<IWorkbookWriter> writer = MakeWorkbookWriter();
    EXPECT_FALSE(writer->Open(path));
    EXPECT_NE(writer->LastError().find("unpacks to more than"), std::string::npos) << writer->LastError();
    EXPECT_EQ(ReadBytes(path), before);
}

}  // namespace
