#include "platform/Workbook.h"

#include <QString>
#include <QXmlStreamReader>
#include <unzip.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <filesystem>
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
    // The bytes of a member; false when it is missing or unreadable.
    bool Read(const std::string& name, QByteArray& bytes)
    {
        bytes.clear();
        if (m_zip == nullptr || unzLocateFile(m_zip, name.c_str(), 1) != UNZ_OK || unzOpenCurrentFile(m_zip) != UNZ_OK)
            return false;
        char buffer[16384];
        int got = 0;
        while ((got = unzReadCurrentFile(m_zip, buffer, sizeof(buffer))) > 0)
            bytes.append(buffer, got);
        bool closed = unzCloseCurrentFile(m_zip) == UNZ_OK;
        return got == 0 && closed;
    }

private:
    unzFile m_zip;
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

// "BC12" -> column 54 (0-based); the letters of a cell reference.
int ColumnOfReference(const QString& reference)
{
    int column = 0;
    for (QChar c : reference) {
        if (!c.isLetter())
            break;
        column = column * 26 + (c.toUpper().unicode() - 'A' + 1);
    }
    return column - 1;
}

bool ReadSheetRows(ZipArchive& zip, const std::string& part, const std::vector<std::string>& shared,
                   std::vector<std::vector<std::string>>& rows)
{
    QByteArray bytes;
    if (!zip.Read(part, bytes))
        return false;
    QXmlStreamReader xml(bytes);
    int row = -1;
    int column = -1;
    QString type;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            bool ok = false;
            int number = AttributeNamed(xml, "r").toInt(&ok);
            row = ok && number > 0 ? number - 1 : row + 1;
            column = -1;
        } else if (xml.name() == QLatin1String("c")) {
            QString reference = AttributeNamed(xml, "r");
            column = reference.isEmpty() ? column + 1 : ColumnOfReference(reference);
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
            if (rows.size() <= static_cast<size_t>(row))
                rows.resize(static_cast<size_t>(row) + 1);
            auto& cells = rows[static_cast<size_t>(row)];
            if (cells.size() <= static_cast<size_t>(column))
                cells.resize(static_cast<size_t>(column) + 1);
            cells[static_cast<size_t>(column)] = text;
        }
    }
    return !xml.hasError();
}

struct Sheet {
    std::string name;
    std::vector<std::vector<std::string>> rows;
};

// The sheets of the workbook at path, in order; false when the file is not a workbook that can be read.
bool ReadWorkbookSheets(const std::string& path, std::vector<Sheet>& sheets)
{
    ZipArchive zip(path);
    QByteArray workbook;
    QByteArray relations;
    if (!zip.IsOpen() || !zip.Read("xl/workbook.xml", workbook) || !zip.Read("xl/_rels/workbook.xml.rels", relations))
        return false;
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
        return false;
    std::vector<std::string> shared = SharedStrings(zip);
    for (const auto& [name, id] : named) {
        const auto& relationId = id;  // a structured binding cannot be captured in C++20 as clang reads it
        auto target =
            std::find_if(targets.begin(), targets.end(), [&](const auto& t) { return t.first == relationId; });
        if (target == targets.end())
            return false;
        QString part = target->second;
        part = part.startsWith('/') ? part.mid(1) : "xl/" + part;
        Sheet sheet{name, {}};
        if (!ReadSheetRows(zip, part.toStdString(), shared, sheet.rows))
            return false;
        sheets.push_back(std::move(sheet));
    }
    return true;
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
        if (std::filesystem::exists(path, error) && !ReadWorkbookSheets(path, m_sheets)) {
            m_path.clear();
            m_sheets.clear();
            return Fail("the existing file " + path + " is not a workbook that can be read");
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
        m_sheets.push_back(Sheet{sheet, {columns}});
        return true;
    }

    bool AppendRow(const std::string& sheet, const std::vector<std::string>& values) override
    {
        auto found = std::find_if(m_sheets.begin(), m_sheets.end(), [&](const Sheet& s) { return s.name == sheet; });
        if (found == m_sheets.end())
            return Fail("no sheet " + sheet);
        if (found->rows.size() >= LXW_ROW_MAX)
            return Fail("too many rows");
        found->rows.push_back(values);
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
            for (size_t r = 0; r < sheet.rows.size() && ok; ++r)
                for (size_t c = 0; c < sheet.rows[r].size() && ok; ++c) {
                    const std::string& text = sheet.rows[r][c];
                    if (text.empty())
                        continue;
                    if (worksheet_write_string(page, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), text.c_str(),
                                               nullptr) != LXW_NO_ERROR)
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

std::shared_ptr<IWorkbookService> SetWorkbookService(std::shared_ptr<IWorkbookService> service)
{
    return ServiceSlot<IWorkbookService>::Install(std::move(service));
}

std::unique_ptr<IWorkbookWriter> MakeWorkbookWriter()
{
    return ServiceSlot<IWorkbookService>::Get()->MakeWriter();
}
