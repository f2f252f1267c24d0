// CControlPos: keeps a resizable window's child controls anchored. Each registered control moves and/or
// stretches with the window's client area; the owner calls MoveControls from its WM_SIZE handler.
// Unless shrinking below the initial size is allowed, the controls stay where they were while the window is
// smaller than its initial size, and follow again from there once it is larger.
#pragma once

#include "platform/WinTypes.h"

#include <vector>

class CWnd;

// Anchor flags, combinable.
constexpr DWORD CP_MOVE_HORIZONTAL = 1;
constexpr DWORD CP_MOVE_VERTICAL = 2;
constexpr DWORD CP_RESIZE_HORIZONTAL = 4;
constexpr DWORD CP_RESIZE_VERTICAL = 8;

class CControlPos {
public:
    explicit CControlPos(CWnd* parent = nullptr);
    virtual ~CControlPos();
    CControlPos(const CControlPos&) = delete;
    CControlPos& operator=(const CControlPos&) = delete;

    // Records the window and its client size as the initial size.
    void SetParentWnd(CWnd* parent);
    BOOL AddControl(CWnd* control, DWORD flags);
    BOOL AddControlById(int id, DWORD flags);
    BOOL RemoveControl(CWnd* control);
    BOOL RemoveControlById(int id);
    void RemoveAllControls();
    void SetShrinkBelowOriginal(BOOL shrink) { m_shrinkBelowOriginal = shrink; }
    BOOL GetShrinkBelowOriginal() const { return m_shrinkBelowOriginal; }

    virtual void MoveControls();
    // Stores the parent's current client size as the size the controls were last placed for.
    virtual void UpdateParentSize();

private:
    struct ControlRecord {
        HWND hwnd = NULL_HWND;
        DWORD flags = 0;
    };

    BOOL RemoveByHandle(HWND hwnd);

    CWnd* m_parent = nullptr;
    int m_lastWidth = 0;
    int m_lastHeight = 0;
    int m_initialWidth = 0;
    int m_initialHeight = 0;
    BOOL m_shrinkBelowOriginal = FALSE;
    std::vector<ControlRecord> m_controls;
};
