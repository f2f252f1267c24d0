/*
 * Builds the image list of the unit lists, where a bitmap that fails to load still fills its slot,
 * and clears the sort marks of a list.
 */
#include "admin/UnitImages.h"

#include "controls/SortListCtrl.h"
#include "platform/GdiObjects.h"
#include "platform/ListCtrl.h"

std::unique_ptr<CImageList> MakeUnitImageList(std::initializer_list<UINT> bitmaps, int initial, int grow)
{
    auto images = std::make_unique<CImageList>();
    images->Create(18, 18, ILC_COLOR32 | ILC_MASK, initial, grow);
    for (UINT id : bitmaps) {
        CBitmap bitmap;
        if (bitmap.LoadBitmap(id))
            images->Add(&bitmap, RGB(255, 255, 255));
        else
            images->Add(LoadStandardIcon(IDI_INFORMATION));
    }
    // Added last, so its index equals the number of bitmaps passed: with four bitmaps it is 4.
    HICON noResource = LoadIconResource(382);
    images->Add(noResource != nullptr ? noResource : LoadStandardIcon(IDI_QUESTION));
    return images;
}

void ClearSortMarks(CListCtrl& list, int columns)
{
    if (list.GetSafeHwnd() == NULL_HWND)
        return;
    CSortListCtrl marks;
    for (int column = 0; column < columns; ++column)
        marks.ClearSortMark(&list, column);
}
