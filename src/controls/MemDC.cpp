/*
 * Sends drawing to a bitmap the size of the clip box and copies it out in the destructor, so the
 * target must outlive this object.
 */
#include "controls/MemDC.h"

CMemDC::CMemDC(CDC* target) : m_target(target)
{
    m_memDC = target->IsPrinting() ? FALSE : TRUE;
    if (!m_memDC)
        return;
    target->GetClipBox(&m_rect);
    if (!CreateCompatibleDC(target) ||
        !m_bitmap.CreateCompatibleBitmap(target, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top)) {
        m_memDC = FALSE;
        return;
    }
    m_oldBitmap = SelectObject(&m_bitmap);
    // With a clip box starting at (100, 50), that point lands on bitmap pixel (0, 0).
    SetWindowOrg(m_rect.left, m_rect.top);
}

CMemDC::~CMemDC()
{
    if (!m_memDC)
        return;
    m_target->BitBlt(m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top, this, m_rect.left,
                     m_rect.top, SRCCOPY);
    SelectObject(m_oldBitmap);
}
