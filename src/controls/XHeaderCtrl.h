// CXHeaderCtrl: a header that paints all of its items itself: a flat face, the item's image at the left, its
// bitmap at the right and its text centred with an ellipsis, dividers between items and a 3-D frame around the
// used width, drawn off-screen through CMemDC. Owner-drawn items are painted as push buttons. It paints a header
// window it has taken over (AttachHandle of a list's header).
#pragma once

#include "platform/DC.h"
#include "platform/ImageList.h"
#include "platform/ListCtrl.h"

class CXHeaderCtrl : public CHeaderCtrl {
public:
    CXHeaderCtrl();
    ~CXHeaderCtrl() override;

    int GetSpacing() const { return m_nSpace; }
    // 1: spacing; 3: static border; 2 and 4 accepted and change nothing drawn; others FALSE.
    BOOL SetProperty(int which, int value);
    // Remembers the size of image 0, then gives the list to the header.
    CImageList* SetImageList(CImageList* imageList);
    int DrawItemImage(CDC* dc, RECT& rect, HDITEM* item, BOOL atRight);
    int DrawItemBitmap(CDC* dc, RECT& rect, HDITEM* item, CBitmap* bitmap, BITMAP* info, BOOL atRight);
    int DrawItemText(CDC* dc, RECT& rect, HDITEM* item);
    virtual void DrawItem(DRAWITEMSTRUCT* draw);
    virtual void DrawItem(CDC* dc, RECT rect, HDITEM* item);

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnSysColorChange();
    void ReadColours();
    void Paint(CDC* dc);

    DECLARE_MESSAGE_MAP()

    BOOL m_bDoubleBuffer = TRUE;
    int m_nSpace = 6;
    SIZE m_sizeImage{0, 0};
    BOOL m_bStaticBorder = FALSE;
    COLORREF m_cr3DHighLight = 0;
    COLORREF m_cr3DShadow = 0;
    COLORREF m_cr3DFace = 0;
    COLORREF m_crBtnText = 0;
};
