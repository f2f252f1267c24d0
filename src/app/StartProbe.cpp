/*
 * Watches modal dialogs through an observer: each is recorded, and all but the main window are
 * cancelled at once, so a start-up runs through without a user.
 */
#include "app/StartProbe.h"

#include "comm/OmcConnection.h"
#include "platform/App.h"
#include "platform/Format.h"
#include "platform/Messages.h"
#include "platform/WindowPicture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

std::unique_ptr<CStartProbe> CStartProbe::FromEnvironment()
{
    const char* folder = std::getenv(START_PROBE_VARIABLE);
    if (folder == nullptr || *folder == '\0')
        return nullptr;
    return std::make_unique<CStartProbe>(folder);
}

CStartProbe::CStartProbe(std::string folder) : m_folder(std::move(folder))
{
    // With an error code, a folder that can't be made raises no exception.
    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    m_previous = SetModalDialogObserver([this](CDialog& dialog) { OnModalShown(dialog); });
}

// The observer captures this object, so the previous one must be back before it goes.
CStartProbe::~CStartProbe()
{
    SetModalDialogObserver(m_previous);
}

// The list is appended to, but a dialog shown twice overwrites its picture.
void CStartProbe::Record(CDialog& dialog)
{
    std::string name = Format("window-%u.png", dialog.GetTemplateId());
    SaveWindowPicture(&dialog, (std::filesystem::path(m_folder) / name).string());
    std::string list = (std::filesystem::path(m_folder) / "windows.txt").string();
    if (std::FILE* file = std::fopen(list.c_str(), "a")) {
        std::fprintf(file, "%u\t%s\n", dialog.GetTemplateId(), dialog.GetWindowText().c_str());
        std::fclose(file);
    }
}

void CStartProbe::OnModalShown(CDialog& dialog)
{
    Record(dialog);
    if (&dialog != static_cast<CWnd*>(AfxGetMainWnd())) {
        dialog.EndDialog(IDCANCEL);
        return;
    }
    // After the main window's own start-up messages: the login as its command runs it, then the window closes.
    PostWindowCall(dialog.GetSafeHwnd(), [](CWnd& main) {
        ConnectToOMC();
        main.PostMessage(WM_CLOSE);
    });
}
