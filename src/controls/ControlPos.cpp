/*
 * Shifts and stretches registered child windows by the amount the parent's client area has changed
 * since they were last placed. SetParentWnd comes before adding controls, since it records the
 * initial size and AddControl refuses them while there is no parent. A control is kept as its
 * window handle and flags. MoveControls turns the difference between the current and the last size
 * into offsets, applies them, and has UpdateParentSize store the new size as the base for the next
 * call.
 */
#include "controls/ControlPos.h"

#include "platform/Geometry.h"
#include "platform/Wnd.h"

#include <algorithm>

CControlPos::CControlPos(CWnd* parent) : m_parent(parent) {}

CControlPos::~CControlPos()
{
    RemoveAllControls();
}

void CControlPos::SetParentWnd(CWnd* parent)
{
    m_parent = parent;
    if (m_parent != nullptr) {
        CRect client;
        m_parent->GetClientRect(&client);
        m_initialWidth = client.Width();
        m_initialHeight = client.Height();
    }
    UpdateParentSize();
}

BOOL CControlPos::AddControl(CWnd* control, DWORD flags)
{
    if (m_parent == nullptr || control == nullptr || control->GetSafeHwnd() == NULL_HWND)
        return FALSE;
    m_controls.push_back(ControlRecord{control->GetSafeHwnd(), flags});
    return TRUE;
}

BOOL CControlPos::AddControlById(int id, DWORD flags)
{
    return AddControl(m_parent ? m_parent->GetDlgItem(id) : nullptr, flags);
}

BOOL CControlPos::RemoveControl(CWnd* control)
{
    return control ? RemoveByHandle(control->GetSafeHwnd()) : FALSE;
}

BOOL CControlPos::RemoveControlById(int id)
{
    CWnd* control = m_parent ? m_parent->GetDlgItem(id) : nullptr;
    return RemoveControl(control);
}

BOOL CControlPos::RemoveByHandle(HWND hwnd)
{
    // Only the first matching record goes; a control that was added twice stays registered through
    // its second record.
    auto it = std::find_if(m_controls.begin(), m_controls.end(),
                           [hwnd](const ControlRecord& record) { return record.hwnd == hwnd; });
    if (it == m_controls.end())
        return FALSE;
    m_controls.erase(it);
    return TRUE;
}

void CControlPos::RemoveAllControls()
{
    m_controls.clear();
}

void CControlPos::MoveControls()
{
    if (m_parent == nullptr)
        return;
    CRect client;
    m_parent->GetClientRect(&client);
    int dx = 0;
    int dy = 0;
    if (m_shrinkBelowOriginal) {
        dx = client.Width() - m_lastWidth;
        dy = client.Height() - m_lastHeight;
    } else {
        // Sizes below the initial one count as the initial one, so changes within that range give
        // no offset. With an initial width of 400, going from 380 to 450 gives 450 - 400 = 50,
        // where the branch above would give 70.
        dx = std::max(client.Width(), m_initialWidth) - std::max(m_lastWidth, m_initialWidth);
        dy = std::max(client.Height(), m_initialHeight) - std::max(m_lastHeight, m_initialHeight);
    }
    for (const ControlRecord& record : m_controls) {
        CWnd* control = CWnd::FromHandle(record.hwnd);
        if (control == nullptr)
            continue;
        // GetWindowRect answers in screen coordinates, but MoveWindow takes a child's position in
        // the parent's client coordinates, hence the conversion before the move.
        CRect rect;
        control->GetWindowRect(&rect);
        if (record.flags & CP_MOVE_HORIZONTAL) {
            rect.left += dx;
            rect.right += dx;
        }
        if (record.flags & CP_MOVE_VERTICAL) {
            rect.top += dy;
            rect.bottom += dy;
        }
        if (record.flags & CP_RESIZE_HORIZONTAL)
            rect.right += dx;
        if (record.flags & CP_RESIZE_VERTICAL)
            rect.bottom += dy;
        m_parent->ScreenToClient(&rect);
        control->MoveWindow(rect, TRUE);
    }
    UpdateParentSize();
}

void CControlPos::UpdateParentSize()
{
    if (m_parent == nullptr)
        return;
    CRect client;
    m_parent->GetClientRect(&client);
    m_lastWidth = client.Width();
    m_lastHeight = client.Height();
}
