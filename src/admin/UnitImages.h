// What the unit lists of the administration windows share: their 18 x 18 unit images (four unit bitmaps, then the
// mark of a unit without a resource) and the clearing of their sort marks when they are shown again.
#pragma once

#include "platform/ImageList.h"

#include <initializer_list>
#include <memory>

class CListCtrl;

// The bitmaps in order (white is transparent), then icon 382; a missing picture keeps its index with a stand-in.
std::unique_ptr<CImageList> MakeUnitImageList(std::initializer_list<UINT> bitmaps, int initial, int grow);
void ClearSortMarks(CListCtrl& list, int columns);
