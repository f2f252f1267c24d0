// CImageList: a row of same-sized images with transparent parts, drawn into a drawing context.
#pragma once

#include "platform/Gdi.h"
#include "platform/GdiObjects.h"
#include "platform/Geometry.h"

#include <memory>

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR = 0x0000;
constexpr UINT ILC_COLORDDB = 0x00FE;
constexpr UINT ILC_COLOR4 = 0x0004;
constexpr UINT ILC_COLOR8 = 0x0008;
constexpr UINT ILC_COLOR16 = 0x0010;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;

constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;
constexpr UINT ILD_BLEND25 = 0x0002;
constexpr UINT ILD_FOCUS = ILD_BLEND25;
constexpr UINT ILD_BLEND50 = 0x0004;
constexpr UINT ILD_SELECTED = ILD_BLEND50;

struct IMAGEINFO {
    HBITMAP hbmImage = nullptr;
    HBITMAP hbmMask = nullptr;
    int Unused1 = 0;
    int Unused2 = 0;
    RECT rcImage;  // the image's place in the list's strip
};

struct ImageListData;

class CImageList {
public:
    CImageList();
    ~CImageList();
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    // An empty list of cx x cy images; with ILC_MASK, added images keep their transparent parts.
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // A list made from a bitmap resource holding a strip of cx-wide images; mask is the transparent colour.
    BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
    const void* GetSafeHandle() const { return m_data ? this : nullptr; }

    // Adds the images of a strip (its width cut into cx-wide images); pixels of the mask colour are
    // transparent. Returns the index of the first image added, -1 on failure.
    int Add(CBitmap* bitmap, COLORREF mask);
    // The same with a monochrome mask bitmap: its white pixels are transparent.
    int Add(CBitmap* bitmap, CBitmap* mask);
    int Add(HICON icon);
    BOOL Remove(int image);  // -1 removes every image
    int GetImageCount() const;
    BOOL GetIconSize(int* cx, int* cy) const;

    // The colour drawn under transparent parts by ILD_NORMAL; CLR_NONE (the start) draws nothing there.
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const;

    // ILD_TRANSPARENT leaves the transparent parts as they are; ILD_NORMAL fills them with the background
    // colour when there is one; ILD_SELECTED / ILD_FOCUS blend the image with the highlight colour.
    BOOL Draw(CDC* dc, int image, POINT point, UINT style);

private:
    std::shared_ptr<ImageListData> m_data;
};
