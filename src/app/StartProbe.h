// The start-up check that tests (and an installer) run against the real program: with KORLA_START_PROBE naming a
// folder, every modal window the program shows is recorded there (window-<template id>.png and a line
// "<template id><TAB><caption>" in windows.txt); once the main window shows, the OMC login runs as its command
// would, its dialog is recorded and cancelled, and the main window is closed. Without the variable nothing changes.
#pragma once

#include "platform/Dialog.h"

#include <memory>
#include <string>

constexpr const char* START_PROBE_VARIABLE = "KORLA_START_PROBE";

class CStartProbe {
public:
    // Null without the variable (or with an empty one).
    static std::unique_ptr<CStartProbe> FromEnvironment();

    explicit CStartProbe(std::string folder);
    ~CStartProbe();
    CStartProbe(const CStartProbe&) = delete;
    CStartProbe& operator=(const CStartProbe&) = delete;

private:
    void OnModalShown(CDialog& dialog);
    void Record(CDialog& dialog);

    std::string m_folder;
    ModalDialogObserver m_previous;
};
