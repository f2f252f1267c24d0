// COpenAppDlg: the splash window shown at start-up, a borderless pop-up holding one picture. The main window
// ends it with a timer.
#pragma once

#include "platform/Dialog.h"
#include "platform/GdiObjects.h"
#include "platform/Static.h"
#include "platform/WindowMessages.h"

constexpr UINT IDD_OPEN_APP = 350;
constexpr int IDC_OPEN_APP_PICTURE = 2230;
constexpr UINT IDB_SPLASH = 396;

class COpenAppDlg : public CDialog {
public:
    static constexpr UINT IDD = IDD_OPEN_APP;

    explicit COpenAppDlg(CWnd* parent = nullptr);
    ~COpenAppDlg() override;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnPaint();

    CStatic m_picture;
    CBitmap m_bitmap;

    DECLARE_MESSAGE_MAP()
};
