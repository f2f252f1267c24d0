// Toolbars: a row of command buttons registered as a table under the toolbar's resource id. A click sends
// WM_COMMAND (button id, BN_CLICKED) to the window that carries the bar. The bar sits in the window's
// frame above the client area (or under it with CBRS_ALIGN_BOTTOM), so client coordinates do not move.
// The bitmap of the toolbar's resource id, when there is one, holds the buttons' images side by side (white is
// transparent); without it the buttons show a neutral square. A button's tool tip asks the carrying window for its
// text first (WM_NOTIFY TTN_NEEDTEXT with the button's id in idFrom); without an answer the table's tip shows.
//
//   static const ToolBarTemplateRegistration reg{{349, 32, 32, {{42936, "Reconnect GU"}, {0, nullptr}, ...}}};
#pragma once

#include "platform/ControlBar.h"
#include "platform/Wnd.h"

#include <string>
#include <vector>

struct ToolBarButtonTemplate {
    UINT id = 0;                // ID_SEPARATOR (0) for a separator
    const char* tip = nullptr;  // tool tip, or none
};

struct ToolBarTemplate {
    UINT id = 0;
    int buttonWidth = 16;  // image size in pixels
    int buttonHeight = 15;
    std::vector<ToolBarButtonTemplate> buttons;
};

void RegisterToolBarTemplate(ToolBarTemplate toolBarTemplate);
const ToolBarTemplate* FindToolBarTemplate(UINT id);

class ToolBarTemplateRegistration {
public:
    explicit ToolBarTemplateRegistration(ToolBarTemplate toolBarTemplate)
    {
        RegisterToolBarTemplate(std::move(toolBarTemplate));
    }
};

class CToolBar;

// The button operations of a toolbar, reached through CToolBar::GetToolBarCtrl. Buttons are named by
// command id; FALSE when the bar has no such button.
class CToolBarCtrl {
public:
    explicit CToolBarCtrl(CToolBar& bar) : m_bar(bar) {}
    BOOL EnableButton(int id, BOOL enable = TRUE);
    BOOL HideButton(int id, BOOL hide = TRUE);
    BOOL IsButtonEnabled(int id) const;
    BOOL IsButtonHidden(int id) const;
    int GetButtonCount() const;

private:
    CToolBar& m_bar;
};

class CToolBar : public CWnd {
public:
    CToolBar();
    ~CToolBar() override;

    BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = TBSTYLE_FLAT, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP,
                  RECT borders = RECT{}, UINT id = AFX_IDW_TOOLBAR);
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_TOOLBAR);
    // Takes the buttons of a registered toolbar table; FALSE when the id names none.
    BOOL LoadToolBar(UINT resourceId);
    // Buttons by command id, ID_SEPARATOR for separators.
    BOOL SetButtons(const UINT* ids, int count);

    int CommandToIndex(UINT id) const;  // -1 when missing
    UINT GetItemID(int index) const;
    // The button's rectangle in the bar's client coordinates.
    void GetItemRect(int index, RECT* rect) const;
    CToolBarCtrl& GetToolBarCtrl() { return m_ctrl; }

private:
    CToolBarCtrl m_ctrl;
};
