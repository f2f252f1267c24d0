// CCommonMessageBox: a message dialog with a caption, a system icon and a read-only multi-line text, for notices
// that must not block the main window (it is usually shown modeless).
#pragma once

#include "platform/Dialog.h"
#include "platform/Static.h"

#include <string>

constexpr UINT IDD_COMMON_MESSAGE_BOX = 106;
constexpr int IDC_COMMON_MESSAGE_TEXT = 10009;
constexpr int IDC_COMMON_MESSAGE_ICON = 10010;

class CCommonMessageBox : public CDialog {
public:
    static constexpr UINT IDD = IDD_COMMON_MESSAGE_BOX;

    explicit CCommonMessageBox(CWnd* parent = nullptr);

    // Called before the window is made. iconId: one of the IDI_ system icons.
    void SetMessage(const char* caption, const char* text, UINT iconId);
    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    CStatic m_icon;
    std::string m_caption;
    std::string m_text;
    UINT m_iconId = 0;
};
