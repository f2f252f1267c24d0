/*
 * Joins the install directory with "Reports" and builds a workbook name from a fixed stem and the
 * cleaned state name.
 */
#include "comm/ReportFileName.h"

#include "baselib/install_folders.h"
#include "comm/IniParser.h"

#include <filesystem>

std::string ReportFileNamePart(const std::string& text)
{
    std::string part;
    for (unsigned char c : text)
        part += (c < 0x20 || c == 0x7F || c == '/' || c == '\\') ? '_' : static_cast<char>(c);
    // Each pass turns two dots into underscores, so the loop ends: "a...b" becomes "a__.b", where
    // a single dot may stay.
    for (std::size_t at; (at = part.find("..")) != std::string::npos;)
        part.replace(at, 2, "__");
    return part;
}

std::string ReportsFolder()
{
    return (std::filesystem::path(GetInstallDirFromReg()) / "Reports").string();
}

std::string ReportFileName(const char* stem)
{
    IniParser* settings = GetIniParser();
    std::string state = settings ? settings->GetStateName() : std::string();
    return stem + ReportFileNamePart(state) + ".xlsx";
}
