// CAboutDlg: the about box: the program's name and version, how long it has run, and when it was built.
#pragma once

#include "platform/Dialog.h"
#include "platform/GdiObjects.h"
#include "platform/Static.h"
#include "platform/WindowMessages.h"

#include <ctime>
#include <string>

constexpr UINT IDD_ABOUTBOX = 100;
constexpr int IDC_ABOUT_ICON = 2231;
constexpr int IDC_ABOUT_TEXT = 4014;
constexpr int IDC_ABOUT_EXECUTION_TIME = 1000;
constexpr int IDC_ABOUT_CREATION_TIME = 1001;
constexpr UINT IDI_ABOUT = 394;

constexpr const char* APPLICATION_TITLE = "VELDRAN Korla CT";
constexpr const char* APPLICATION_VERSION_TEXT = "Version 4.3.53";

// "DD day, HH hour, MM min, SS sec" for a number of seconds (negative counts as 0).
std::string FormatExecutionTime(long long seconds);

class CAboutDlg : public CDialog {
public:
    static constexpr UINT IDD = IDD_ABOUTBOX;

    // startTime: when the main window started.
    explicit CAboutDlg(std::time_t startTime, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnPaint();

    CStatic m_icon;
    CBitmap m_bitmap;
    std::string m_executionTime;
    std::string m_creationTime;
    std::time_t m_startTime;

    DECLARE_MESSAGE_MAP()
};
