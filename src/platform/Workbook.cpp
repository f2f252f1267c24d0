#include "platform/Workbook.h"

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

struct Sheet {
    std::string name;
    std::vector<std::vector<std::string>> rows;
};

class XlsxWriter : public IWorkbookWriter {
public:
    bool Open(const std::string& path) override
    {
        if (path.empty())
            return Fail("no file name");
        m_path = path;
        m_sheets.clear();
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
