/*
 * Creates a slider over a dialog's placeholder control, which serves only as a source of position
 * and size and is neither hidden nor destroyed. CreateAtControl sets range, page size and ticks
 * once the window exists, and ValidatePos later checks values against that range.
 */
#include "controls/MySliderCtrl.h"

#include "platform/Geometry.h"
#include "platform/WindowMessages.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CMySliderCtrl, CSliderCtrl)
ON_WM_CREATE()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CMySliderCtrl::CMySliderCtrl() = default;

CMySliderCtrl::~CMySliderCtrl() = default;

BOOL CMySliderCtrl::CreateAtControl(CWnd* dialog, int placeholderId, int minimum, int maximum, int tickCount,
                                    UINT newId, int pageSize)
{
    CWnd* placeholder = dialog ? dialog->GetDlgItem(placeholderId) : nullptr;
    if (placeholder == nullptr)
        return FALSE;
    CRect rect;
    placeholder->GetWindowRect(&rect);
    // GetWindowRect gives screen coordinates, while a child window is placed in its parent's
    // client coordinates.
    dialog->ScreenToClient(&rect);
    if (!Create(TRACKBAR_CLASS, "", WS_CHILD | WS_VISIBLE | TBS_TOOLTIPS | TBS_AUTOTICKS, rect, dialog, newId))
        return FALSE;
    m_ownerDialog = dialog;
    SetLineSize(m_lineSize);
    SetPageSize(pageSize != 0 ? pageSize : m_defaultPageSize);
    SetRange(minimum, maximum, TRUE);
    // Whole-number division: 0 to 100 with 10 ticks gives 101 / 10, a tick every 10 positions.
    SetTicFreq((maximum - minimum + 1) / std::max(tickCount, 1));
    return TRUE;
}

int CMySliderCtrl::ValidatePos(int value) const
{
    int minimum = 0;
    int maximum = 0;
    GetRange(minimum, maximum);
    return value >= minimum && value <= maximum ? value : -1;
}

BOOL CMySliderCtrl::PreTranslateMessage(MSG* msg)
{
    return CSliderCtrl::PreTranslateMessage(msg);
}

int CMySliderCtrl::OnCreate(CREATESTRUCT* createStruct)
{
    if (CSliderCtrl::OnCreate(createStruct) == -1)
        return -1;
    return 0;
}
