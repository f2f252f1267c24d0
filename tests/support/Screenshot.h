// Screenshots of windows for people to look at: PNG files under the test output folder
// ($KORLA_TEST_OUTPUT_DIR, else the build's test-output folder).
#pragma once

#include <string>

class CWnd;

std::string TestOutputDir();
// Saves the window as <output dir>/<name>.png; returns the path, empty when it could not be written.
std::string SaveScreenshot(CWnd& window, const std::string& name);
