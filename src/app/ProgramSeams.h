// The program's composition root: the services through which the libraries below the application reach it
// (database/UpwardServices.h and the controls' services) and the registrations of the main window's long-lived
// objects, installed in one place when the main window is made and removed at its shutdown. Which seams still wait
// for their answerer is listed in app/README.md. GUI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CAdminpnlDlg;
class CProfileManager;
class IActivityStatWindow;
class IniParser;
class ITerritoryFilterPreferenceSource;

// The main window's objects that answer the seams; every one lives until RemoveProgramSeams.
struct ProgramSeamParts {
    CAdminpnlDlg* mainWindow = nullptr;
    IniParser* settings = nullptr;
    CProfileManager* profiles = nullptr;
    std::shared_ptr<ITerritoryFilterPreferenceSource> filterPreference;
    IActivityStatWindow* activityStat = nullptr;
};

void InstallProgramSeams(const ProgramSeamParts& parts);
// Every seam back on its default.
void RemoveProgramSeams();

struct SeamState {
    std::string name;
    bool installed = false;
    // Nothing in the program answers it yet: it stays on its default.
    bool dormant = false;
};
// Every seam of the program, with its state now.
std::vector<SeamState> ProgramSeamStates();
// The seams on their default although the program answers them: empty once the main window is up.
std::vector<std::string> SeamsLeftOnDefault();
// Logs each seam that is on its default: an error when something in the program answers it (its installation is
// missing), a detail line for a dormant one.
void LogSeamsOnDefault();
// Debug builds: LogSeamsOnDefault once per run (the main window calls it when it is up).
void ReportSeamsOnDefault();
