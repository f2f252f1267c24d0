// Spreadsheet workbooks (.xlsx): a writer with a typed interface, made by a replaceable service. The writer keeps
// the sheets in memory and writes the whole file at Close, to a temporary file that is then renamed over the
// target, so a failed write leaves no half-written workbook.
#pragma once

#include "platform/Services.h"

#include <memory>
#include <string>
#include <vector>

class IWorkbookWriter {
public:
    virtual ~IWorkbookWriter() = default;
    // Starts a workbook for path; no file is touched until Close.
    virtual bool Open(const std::string& path) = 0;
    virtual bool SheetExists(const std::string& sheet) const = 0;
    virtual bool DropSheet(const std::string& sheet) = 0;
    // A new sheet whose first row holds the column names; false for an invalid or existing sheet name.
    virtual bool CreateSheet(const std::string& sheet, const std::vector<std::string>& columns) = 0;
    // A row of texts below the last row of the sheet.
    virtual bool AppendRow(const std::string& sheet, const std::vector<std::string>& values) = 0;
    // Writes the workbook; false when it could not be written (the target is then left as it was).
    virtual bool Close() = 0;
    // What went wrong in the last failed call, for the operator.
    virtual std::string LastError() const = 0;
};

class IWorkbookService {
public:
    virtual ~IWorkbookService() = default;
    virtual std::unique_ptr<IWorkbookWriter> MakeWriter() = 0;
};

template <> struct DefaultService<IWorkbookService> {
    static std::shared_ptr<IWorkbookService> Make();  // the xlsx writer
};

std::unique_ptr<IWorkbookWriter> MakeWorkbookWriter();
