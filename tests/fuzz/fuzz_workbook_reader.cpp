// An existing workbook as the report export reads it before adding its sheet: whatever the file holds, the reader
// either takes its sheets or refuses the file, and never reads past what it unpacked.
#include "FuzzSupport.h"

#include "platform/Workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::InitOnce();
    const std::string path = fuzz::WorkPath("existing.xlsx");
    fuzz::WriteBytes(path, std::string(reinterpret_cast<const char*>(data), size));
    std::unique_ptr<IWorkbookWriter> writer = MakeWorkbookWriter();
    if (writer && writer->Open(path))
        writer->SheetExists("Sheet1");
    return 0;
}
