#include "platform/Workbook.h"

#include <QString>
#include <QXmlStreamReader>
#include <unzip.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>
#include <unistd.h>

namespace {

// The spreadsheet's rule for sheet names: 1 to 31 characters, none of []:*?/\\, not starting or ending with '.
bool ValidSheetName(const std::string& name)
{
    if (name.empty() || name.size() > 31 || name.front() == '\'' || name.back() == '\'')
        return false;
    return name.find_first_of("[]:*?/\\") == std::string::npos;
}

// --- Reading the sheets of an existing workbook ------------------------------------------------------------
// The file is a zip archive (minizip) of XML parts (read with the toolkit's XML reader): the workbook names its
// sheets and their relation ids, the relations name each sheet's part, the shared strings hold the texts that
// cells refer to by index. Every cell is kept as its text (numbers as written in the file).
// The file may come from anywhere: a cell past the format's last row or column, or more unpacked XML than the
// budget below, refuses the file (its cells are kept sparse, so memory follows the XML actually read).

// The unpacked bytes one workbook may make the reader parse, over all its parts.
constexpr std::size_t kMaxUnpackedBytes = 32u * 1024u * 1024u;

std::string OverBudgetError()
{
    return "it unpacks to more than " + std::to_string(kMaxUnpackedBytes >> 20) + " MB";
}

// Cells by row, then by column (0-based).
using SheetCells = std::map<lxw_row_t, std::map<lxw_col_t, std::string>>;

class ZipArchive {
public:
    explicit ZipArchive(const std::string& path) : m_zip(unzOpen64(path.c_str())) {}
    ~ZipArchive()
    {
        if (m_zip != nullptr)
            unzClose(m_zip);
    }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool IsOpen() const { return m_zip != nullptr; }
    // The bytes of a member; false when it is missing or unreadable, or when it would take the archive's
    // unpacked bytes past the budget (OverBudget then tells).
    bool Read(const std::string& name, QByteArray& bytes)
    {
        bytes.clear();
        if (m_zip == nullptr || unzLocateFile(m_zip, name.c_str(), 1) != UNZ_OK || unzOpenCurrentFile(m_zip) != UNZ_OK)
            return false;
        char buffer[16384];
        int got = 0;
        while ((got = unzReadCurrentFile(m_zip, buffer, sizeof(buffer))) > 0) {
            m_unpacked += static_cast<std::size_t>(got);
            if (m_unpacked > kMaxUnpackedBytes) {
                m_overBudget = true;
                break;
            }
            bytes.append(buffer, got);
        }
        bool closed = unzCloseCurrentFile(m_zip) == UNZ_OK;
        return !m_overBudget && got == 0 && closed;
    }
    bool OverBudget() const { return m_overBudget; }

private:
    unzFile m_zip;
    std::size_t m_unpacked = 0;
    bool m_overBudget = false;
};

QString AttributeNamed(const QXmlStreamReader& xml, const char* name)
{
    for (const QXmlStreamAttribute& attribute : xml.attributes())
        if (attribute.name() == QLatin1String(name))
            return attribute.value().toString();
    return {};
}

std::vector<std::string> SharedStrings(ZipArchive& zip)
{
    std::vector<std::string> strings;
    QByteArray bytes;
    if (!zip.Read("xl/sharedStrings.xml", bytes))
        return strings;
    QXmlStreamReader xml(bytes);
    QString current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("si"))
            current.clear();
        else if (xml.isStartElement() && xml.name() == QLatin1String("t"))
            current += xml.readElementText();
        else if (xml.isEndElement() && xml.name() == QLatin1String("si"))
            strings.push_back(current.toStdString());
    }
    return strings;
}

// "BC12" -> column 54 (0-based): the letters of a cell reference. False when the reference does not start with
// a letter or names a column past the last one (XFD).
bool ColumnOfReference(const QString& reference, lxw_col_t& column)
{
    long value = 0;
    int letters = 0;
    for (QChar c : reference) {
        char16_t letter = c.toUpper().unicode();
        if (letter < u'A' || letter > u'Z')
            break;
        if (++letters > 3)
            return false;
        value = value * 26 + (letter - u'A' + 1);
    }
    if (letters == 0 || value > LXW_COL_MAX)
        return false;
    column = static_cast<lxw_col_t>(value - 1);
    return true;
}

// The cells of one sheet part; an error text when the part cannot be read or names a cell past the format's
// limits, empty when it was read.
std::string ReadSheetRows(ZipArchive& zip, const std::string& part, const std::vector<std::string>& shared,
                          SheetCells& cells)
{
    QByteArray bytes;
    if (!zip.Read(part, bytes))
        return zip.OverBudget() ? OverBudgetError() : "the sheet " + part + " cannot be read";
    QXmlStreamReader xml(bytes);
    long row = -1;  // 0-based
    long column = -1;
    QString type;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            bool ok = false;
            QString number = AttributeNamed(xml, "r");
            long value = number.toLong(&ok);
            row = number.isEmpty() ? row + 1 : ok && value > 0 ? value - 1 : -2;
            if (row < 0 || row >= LXW_ROW_MAX)
                return "the row number " + (number.isEmpty() ? std::to_string(row + 1) : number.toStdString()) +
                       " is outside 1 to " + std::to_string(LXW_ROW_MAX);
            column = -1;
        } else if (xml.name() == QLatin1String("c")) {
            QString reference = AttributeNamed(xml, "r");
            lxw_col_t named = 0;
            if (!reference.isEmpty() && !ColumnOfReference(reference, named))
                return "the cell reference " + reference.left(40).toStdString() + " is not a column from A to XFD";
            column = reference.isEmpty() ? column + 1 : named;
            if (column >= LXW_COL_MAX)
                return "a row has more than " + std::to_string(LXW_COL_MAX) + " cells";
            type = AttributeNamed(xml, "t");
        } else if ((xml.name() == QLatin1String("v") || xml.name() == QLatin1String("t")) && row >= 0 && column >= 0) {
            QString value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            std::string text = value.toStdString();
            if (type == QLatin1String("s")) {
                bool ok = false;
                int index = value.toInt(&ok);
                text = ok && index >= 0 && static_cast<size_t>(index) < shared.size()
                           ? shared[static_cast<size_t>(index)]
                           : std::string();
            }
            cells[static_cast<lxw_row_t>(row)][static_cast<lxw_col_t>(column)] = std::move(text);
        }
    }
    if (xml.hasError())
        return "the sheet " + part + " is not well-formed XML";
    return {};
}

struct Sheet {
    std::string name;
    SheetCells cells;

    // The row below the last row that holds a cell.
    lxw_row_t NextRow() const { return cells.empty() ? 0 : cells.rbegin()->first + 1; }
};

// The sheets of the workbook at path, in order; an error text when the file is not a workbook that can be read,
// empty when it was read.
std::string ReadWorkbookSheets(const std::string& path, std::vector<Sheet>& sheets)
{
    ZipArchive zip(path);
    QByteArray workbook;
    QByteArray relations;
    if (!zip.IsOpen() || !zip.Read("xl/workbook.xml", workbook) || !zip.Read("xl/_rels/workbook.xml.rels", relations))
        return zip.OverBudget() ? OverBudgetError() : "it has no workbook part";
    std::vector<std::pair<std::string, QString>> named;  // sheet name, relation id
    QXmlStreamReader book(workbook);
    while (!book.atEnd()) {
        book.readNext();
        if (book.isStartElement() && book.name() == QLatin1String("sheet"))
            named.emplace_back(AttributeNamed(book, "name").toStdString(), AttributeNamed(book, "id"));
    }
    std::vector<std::pair<QString, QString>> targets;  // relation id, part
    QXmlStreamReader links(relations);
    while (!links.atEnd()) {
        links.readNext();
        if (links.isStartElement() && links.name() == QLatin1String("Relationship"))
            targets.emplace_back(AttributeNamed(links, "Id"), AttributeNamed(links, "Target"));
    }
    if (book.hasError() || links.hasError())
        return "its list of sheets is not well-formed XML";
    std::vector<std::string> shared = SharedStrings(zip);
    if (zip.OverBudget())
        return OverBudgetError();
    for (const auto& [name, id] : named) {
        const auto& relationId = id;  // a structured binding cannot be captured in C++20 as clang reads it
        auto target =
            std::find_if(targets.begin(), targets.end(), [&](const auto& t) { return t.first == relationId; });
        if (target == targets.end())
            return "the sheet " + name + " has no part";
        QString part = target->second;
        part = part.startsWith('/') ? part.mid(1) : "xl/" + part;
        Sheet sheet{name, {}};
        std::string error = ReadSheetRows(zip, part.toStdString(), shared, sheet.cells);
        if (!error.empty())
            return error;
        sheets.push_back(std::move(sheet));
    }
    return {};
}

class XlsxWriter : public IWorkbookWriter {
public:
    bool Open(const std::string& path) override
    {
        if (path.empty())
            return Fail("no file name");
        m_path = path;
        m_sheets.clear();
        // The sheets already in the file are kept; a file that is there but cannot be read is not replaced.
        std::error_code error;
        if (std::filesystem::exists(path, error)) {
            std::string unreadable = ReadWorkbookSheets(path, m_sheets);
            if (!unreadable.empty()) {
                m_path.clear();
                m_sheets.clear();
                return Fail("the existing file " + path + " is not a workbook that can be read: " + unreadable);
            }
        }
        return true;
    }

    bool SheetExists(const std::string& sheet) const override { return Find(sheet) != m_sheets.end(); }

    bool DropSheet(const std::string& sheet) override
    {
        auto found = Find(sheet);
        if (found == m_sheets.end())
            return Fail("no sheet " + sheet);
        m_sheets.erase(found);
        return true;
    }

    bool CreateSheet(const std::string& sheet, const std::vector<std::string>& columns) override
    {
        if (SheetExists(sheet))
            return Fail("the sheet " + sheet + " exists");
        if (!ValidSheetName(sheet))
            return Fail("invalid sheet name " + sheet);
        Sheet added{sheet, {}};
        PutRow(added, columns);
        m_sheets.push_back(std::move(added));
        return true;
    }

    bool AppendRow(const std::string& sheet, const std::vector<std::string>& values) override
    {
        auto found = std::find_if(m_sheets.begin(), m_sheets.end(), [&](const Sheet& s) { return s.name == sheet; });
        if (found == m_sheets.end())
            return Fail("no sheet " + sheet);
        if (found->NextRow() >= LXW_ROW_MAX)
            return Fail("too many rows");
        PutRow(*found, values);
        return true;
    }

    bool Close() override
    {
        if (m_path.empty())
            return Fail("the workbook is not open");
        std::filesystem::path target(m_path);
        std::error_code folderError;
        if (!std::filesystem::is_directory(target.parent_path().empty() ? "." : target.parent_path(), folderError))
            return Fail("the folder of " + m_path + " does not exist");
        std::filesystem::path temporary = target;
        temporary += ".tmp" + std::to_string(::getpid());
        bool written = Write(temporary.string());
        std::error_code error;
        if (written) {
            std::filesystem::rename(temporary, target, error);
            if (error)
                Fail("cannot rename to " + m_path + ": " + error.message());
        }
        if (!written || error) {
            std::filesystem::remove(temporary, error);
            return false;
        }
        m_path.clear();
        return true;
    }

    std::string LastError() const override { return m_error; }

private:
    std::vector<Sheet>::const_iterator Find(const std::string& sheet) const
    {
        return std::find_if(m_sheets.begin(), m_sheets.end(), [&](const Sheet& s) { return s.name == sheet; });
    }

    // values as the cells of a new row below the sheet's last row.
    static void PutRow(Sheet& sheet, const std::vector<std::string>& values)
    {
        auto& row = sheet.cells[sheet.NextRow()];
        for (size_t c = 0; c < values.size(); ++c)
            row[static_cast<lxw_col_t>(c)] = values[c];
    }

    bool Fail(const std::string& error)
    {
        m_error = error;
        return false;
    }

    bool Write(const std::string& path)
    {
        lxw_workbook_options options = {};
        options.constant_memory = LXW_FALSE;
        lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
        if (book == nullptr)
            return Fail("cannot create " + path);
        bool ok = true;
        for (const Sheet& sheet : m_sheets) {
            lxw_worksheet* page = workbook_add_worksheet(book, sheet.name.c_str());
            if (page == nullptr) {
                ok = Fail("cannot add the sheet " + sheet.name);
                break;
            }
            for (auto row = sheet.cells.begin(); row != sheet.cells.end() && ok; ++row)
                for (auto cell = row->second.begin(); cell != row->second.end() && ok; ++cell) {
                    if (cell->second.empty())
                        continue;
                    if (worksheet_write_string(page, row->first, cell->first, cell->second.c_str(), nullptr) !=
                        LXW_NO_ERROR)
                        ok = Fail("cannot write a cell of " + sheet.name);
                }
        }
        lxw_error closed = workbook_close(book);
        if (ok && closed != LXW_NO_ERROR)
            ok = Fail(std::string("cannot write the workbook: ") + lxw_strerror(closed));
        return ok;
    }

    std::string m_path;
    std::vector<Sheet> m_sheets;
    std::string m_error;
};

class XlsxService : public IWorkbookService {
public:
    std::unique_ptr<IWorkbookWriter> MakeWriter() override { return std::make_unique<XlsxWriter>(); }
};

}  // namespace

std::shared_ptr<IWorkbookService> DefaultService<IWorkbookService>::Make()
{
    return std::make_shared<XlsxService>();
}

std::unique_ptr<IWorkbookWriter> MakeWorkbookWriter()
{
    return ServiceSlot<IWorkbookService>::Get()->MakeWriter();
}
