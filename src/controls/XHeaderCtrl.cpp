/*
 * Paints a header control completely, from the background to the frame round the items. OnPaint
 * passes either an off-screen or the direct device context to Paint, which goes through the items
 * in display order and sends each to one of the two DrawItem overloads. The overload for normal
 * items lets image, bitmap and text share one rectangle, which gets narrower after each part. The
 * system colours are held in members, so they have to be read again when the system changes them.
 */
#include "controls/XHeaderCtrl.h"

#include "controls/MemDC.h"
#include "platform/WindowMessages.h"

#include <algorithm>
#include <vector>

BEGIN_MESSAGE_MAP(CXHeaderCtrl, CHeaderCtrl)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SYSCOLORCHANGE()
END_MESSAGE_MAP()

CXHeaderCtrl::CXHeaderCtrl()
{
    ReadColours();
}

CXHeaderCtrl::~CXHeaderCtrl() = default;

void CXHeaderCtrl::ReadColours()
{
    m_cr3DHighLight = GetSysColor(COLOR_BTNHIGHLIGHT);
    m_cr3DShadow = GetSysColor(COLOR_BTNSHADOW);
    m_cr3DFace = GetSysColor(COLOR_BTNFACE);
    m_crBtnText = GetSysColor(COLOR_BTNTEXT);
}

void CXHeaderCtrl::OnSysColorChange()
{
    CHeaderCtrl::OnSysColorChange();
    // Paint uses only the stored colours and would otherwise go on with the old ones.
    ReadColours();
}

BOOL CXHeaderCtrl::SetProperty(int which, int value)
{
    switch (which) {
    case 1:
        m_nSpace = value;
        break;
    case 3:
        m_bStaticBorder = value;
        break;
    case 2:
    case 4:
        break;
    default:
        return FALSE;
    }
    // Spacing goes into the item rectangles at painting time, so a new value shows only after a
    // repaint.
    Invalidate();
    return TRUE;
}

CImageList* CXHeaderCtrl::SetImageList(CImageList* imageList)
{
    m_sizeImage = SIZE{0, 0};
    if (imageList != nullptr) {
        int cx = 0;
        int cy = 0;
        imageList->GetIconSize(&cx, &cy);
        m_sizeImage = SIZE{cx, cy};
    }
    return CHeaderCtrl::SetImageList(imageList);
}

BOOL CXHeaderCtrl::OnEraseBkgnd(CDC*)
{
    // TRUE tells Windows that the background is done. Paint fills the area itself, and erasing it
    // beforehand would cause flicker.
    return TRUE;
}

void CXHeaderCtrl::OnPaint()
{
    CPaintDC dc(this);
    if (m_bDoubleBuffer) {
        CMemDC memory(&dc);
        Paint(memory.Target());
    } else {
        Paint(&dc);
    }
}

void CXHeaderCtrl::Paint(CDC* dc)
{
    RECT clip;
    if (dc->GetClipBox(&clip) == RGN_ERROR)
        return;
    dc->FillSolidRect(&clip, m_cr3DFace);
    CPen highlight(PS_SOLID, 1, m_cr3DHighLight);
    CPen shadow(PS_SOLID, 1, m_cr3DShadow);
    CPen* previousPen = dc->SelectObject(&shadow);
    CFont* previousFont = dc->SelectObject(GetFont());
    dc->SetBkColor(m_cr3DFace);
    dc->SetTextColor(m_crBtnText);
    int count = GetItemCount();
    // Holds the item index for each display position. After the user has dragged columns, {2, 0,
    // 1} means that item 2 is painted first. A count of zero or below gives an empty array and no
    // loop.
    std::vector<int> order(static_cast<size_t>(std::max(0, count)));
    GetOrderArray(order.data(), count);
    int totalWidth = 0;
    for (int position = 0; position < count; ++position) {
        int index = order[static_cast<size_t>(position)];
        char text[81] = {};
        HDITEM item;
        item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_BITMAP | HDI_IMAGE | HDI_ORDER;
        // GetItem writes into this buffer, so item.pszText is valid only during this round of the
        // loop.
        item.pszText = text;
        item.cchTextMax = sizeof(text);
        GetItem(index, &item);
        RECT rect;
        GetItemRect(index, &rect);
        if (item.fmt & HDF_OWNERDRAW) {
            DRAWITEMSTRUCT draw;
            draw.CtlType = ODT_HEADER;
            draw.CtlID = static_cast<UINT>(GetDlgCtrlID());
            draw.itemID = static_cast<UINT>(index);
            draw.itemAction = ODA_DRAWENTIRE;
            draw.hwndItem = GetSafeHwnd();
            draw.hDC = dc;
            draw.rcItem = rect;
            DrawItem(&draw);
        } else {
            // Spacing is taken off both sides: with 6, an item from 0 to 100 draws its contents
            // between 6 and 94.
            RECT inner{rect.left + m_nSpace, rect.top, rect.right - m_nSpace, rect.bottom};
            DrawItem(dc, inner, &item);
        }
        // A dark line next to a light one looks like a groove. LineTo leaves out its end point, so
        // an item from 0 to 20 gets lines from 2 to 17. The last item has no divider, since the
        // frame ends there.
        if (position < count - 1) {
            dc->SelectObject(&shadow);
            dc->MoveTo(rect.right - 1, rect.top + 2);
            dc->LineTo(rect.right - 1, rect.bottom - 2);
            dc->SelectObject(&highlight);
            dc->MoveTo(rect.right, rect.top + 2);
            dc->LineTo(rect.right, rect.bottom - 2);
        }
        totalWidth += item.cxy;
    }
    if (totalWidth > 0) {
        RECT client;
        GetClientRect(&client);
        // The frame covers the summed item widths, not the whole client area, so empty space to
        // the right stays flat.
        client.right = client.left + totalWidth;
        dc->Draw3dRect(&client, m_cr3DHighLight, m_cr3DShadow);
    }
    if (previousFont != nullptr)
        dc->SelectObject(previousFont);
    // The previous pen must be back in the device context before the local pens are destroyed at
    // the end of the method.
    dc->SelectObject(previousPen);
}

void CXHeaderCtrl::DrawItem(DRAWITEMSTRUCT* draw)
{
    // Other control types are ignored, because itemID is used as a header item index below.
    if (draw == nullptr || draw->CtlType != ODT_HEADER)
        return;
    CDC* dc = CDC::FromHandle(draw->hDC);
    char text[256] = {};
    HDITEM item;
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    GetItem(static_cast<int>(draw->itemID), &item);
    CGdiObject* previous = dc->SelectStockObject(DEFAULT_GUI_FONT);
    RECT rect = draw->rcItem;
    dc->DrawFrameControl(&rect, DFC_BUTTON, DFCS_BUTTONPUSH);
    dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text, &rect, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    dc->SelectStockObject(SYSTEM_FONT);
    (void)previous;
}

// The rectangle is passed by value, so narrowing it here does not affect the divider that Paint
// draws afterwards. The order matters: the text is centred in what image and bitmap leave free.
void CXHeaderCtrl::DrawItem(CDC* dc, RECT rect, HDITEM* item)
{
    CBitmap* bitmap = (item->fmt & HDF_BITMAP) ? item->hbm : nullptr;
    BITMAP info{};
    if (bitmap != nullptr)
        bitmap->GetBitmap(&info);
    // An image 18 wide with spacing 6 moves the left edge by 24. A result of 0 means that nothing
    // was drawn, and no spacing is lost.
    if (int width = DrawItemImage(dc, rect, item, FALSE); width > 0)
        rect.left += width + m_nSpace;
    if (int width = DrawItemBitmap(dc, rect, item, bitmap, &info, TRUE); width > 0)
        rect.right -= width + m_nSpace;
    DrawItemText(dc, rect, item);
}

int CXHeaderCtrl::DrawItemImage(CDC* dc, RECT& rect, HDITEM* item, BOOL atRight)
{
    CImageList* images = GetImageList();
    int width = rect.right - rect.left;
    // Index 0 counts as no image, so the first picture of the image list is never drawn in an
    // item.
    if (item->iImage == 0 || images == nullptr || width <= 0)
        return 0;
    int cx = 0;
    int cy = 0;
    images->GetIconSize(&cx, &cy);
    int centre = rect.top + (rect.bottom - rect.top) / 2;
    POINT at{atRight ? rect.right - cx : rect.left, centre - cy / 2};
    int saved = dc->SaveDC();
    // In an item too narrow for the image, only the part that fits is drawn, but the full width is
    // still returned. With 10 left for an image of 18, the rectangle then has a negative width,
    // and the bitmap and text steps draw nothing.
    RECT clip{at.x, rect.top, at.x + std::min(cx, width), rect.bottom};
    dc->IntersectClipRect(&clip);
    COLORREF previous = images->SetBkColor(dc->GetBkColor());
    images->Draw(dc, item->iImage, at, ILD_NORMAL);
    // The image list belongs to the caller, so its background colour is put back after drawing.
    images->SetBkColor(previous);
    dc->RestoreDC(saved);
    return cx;
}

int CXHeaderCtrl::DrawItemBitmap(CDC* dc, RECT& rect, HDITEM*, CBitmap* bitmap, BITMAP* info, BOOL atRight)
{
    int width = rect.right - rect.left;
    // A bitmap wider than the space is left out altogether, not clipped as an image is.
    if (bitmap == nullptr || info == nullptr || width < info->bmWidth || width < 1)
        return 0;
    CDC memory;
    if (!memory.CreateCompatibleDC(dc))
        return 0;
    CBitmap* previous = memory.SelectObject(bitmap);
    // Centred in height: a bitmap 16 high in an item 20 high starts 2 below the top.
    int top = rect.top + ((rect.bottom - rect.top) - info->bmHeight) / 2;
    int left = atRight ? rect.right - info->bmWidth : rect.left;
    BOOL copied = dc->BitBlt(left, top, info->bmWidth, info->bmHeight, &memory, 0, 0, SRCCOPY);
    // The bitmap has to leave the memory context before that is destroyed, as it belongs to the
    // header item.
    memory.SelectObject(previous);
    return copied ? info->bmWidth : 0;
}

int CXHeaderCtrl::DrawItemText(CDC* dc, RECT& rect, HDITEM* item)
{
    int width = rect.right - rect.left;
    // Text is drawn only if it was asked for in the mask and the item's format marks it as a
    // string.
    if (width <= 0 || !(item->mask & HDI_TEXT) || !(item->fmt & HDF_STRING) || item->pszText == nullptr)
        return 0;
    std::string text = item->pszText;
    dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text, &rect, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    // The measured width is that of the full text, so it is limited to the space available when
    // the drawn text ends in an ellipsis.
    int extent = std::min(static_cast<int>(dc->GetTextExtent(text).cx), width);
    return extent < 1 ? 0 : extent;
}
