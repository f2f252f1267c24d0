// CMemDC: a drawing context that collects drawing in a memory bitmap of the target's clip box and copies it to
// the target in one step when it goes, so a window paints without flicker. Drawing uses the target's
// coordinates. A printing target is drawn into directly.
#pragma once

#include "platform/DC.h"
#include "platform/GdiObjects.h"

class CMemDC : public CDC {
public:
    explicit CMemDC(CDC* target);
    ~CMemDC() override;
    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;

    // The context to draw into: this one, or the target when it prints.
    CDC* Target() { return m_memDC ? this : m_target; }

private:
    CBitmap m_bitmap;
    CBitmap* m_oldBitmap = nullptr;
    CDC* m_target;
    RECT m_rect{0, 0, 0, 0};
    BOOL m_memDC = FALSE;
};
