// The names of the report workbooks written under the installation's Reports folder.
#pragma once

#include <string>

// The state name comes from the OMC: within the proposed file name its path separators, ".." and control
// characters become '_', so the name stays one file inside the reports folder.
std::string ReportFileNamePart(const std::string& text);
// <install folder>/Reports
std::string ReportsFolder();
// stem + the state name setting (cleaned) + ".xlsx"
std::string ReportFileName(const char* stem);
