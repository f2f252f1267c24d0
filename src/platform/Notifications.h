// Notification records and codes of the list, tree, header and tooltip controls, custom and owner drawing,
// and the virtual-key codes. The common header (NMHDR) and the NM_ codes are in WinTypes.h.
#pragma once

#include "platform/Gdi.h"
#include "platform/WinTypes.h"

// --- Virtual keys ------------------------------------------------------------------------------------
// Letters and digits are their upper-case ASCII codes ('A' .. 'Z', '0' .. '9').
constexpr UINT VK_LBUTTON = 0x01;
constexpr UINT VK_RBUTTON = 0x02;
constexpr UINT VK_CANCEL = 0x03;
constexpr UINT VK_MBUTTON = 0x04;
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_CLEAR = 0x0C;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_PAUSE = 0x13;
constexpr UINT VK_CAPITAL = 0x14;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_SNAPSHOT = 0x2C;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_HELP = 0x2F;
// The digits between the two named ends have no names of their own, since the codes run without a
// gap: keypad digit n is VK_NUMPAD0 + n, so 5 is 0x65. A range test from VK_NUMPAD0 to VK_NUMPAD9
// covers all ten.
constexpr UINT VK_NUMPAD0 = 0x60;
constexpr UINT VK_NUMPAD9 = 0x69;
constexpr UINT VK_MULTIPLY = 0x6A;
constexpr UINT VK_ADD = 0x6B;
constexpr UINT VK_SEPARATOR = 0x6C;
constexpr UINT VK_SUBTRACT = 0x6D;
constexpr UINT VK_DECIMAL = 0x6E;
constexpr UINT VK_DIVIDE = 0x6F;
// F2 to F11 are reached by offset from here: Fn is VK_F1 + n - 1, so F5 is 0x70 + 4 = 0x74.
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F12 = 0x7B;
constexpr UINT VK_NUMLOCK = 0x90;
constexpr UINT VK_SCROLL = 0x91;
// The characters beside these codes are those of a US keyboard; on another layout the same code
// can carry a different character.
constexpr UINT VK_OEM_1 = 0xBA;       // ';' ':'
constexpr UINT VK_OEM_PLUS = 0xBB;    // '=' '+'
constexpr UINT VK_OEM_COMMA = 0xBC;   // ',' '<'
constexpr UINT VK_OEM_MINUS = 0xBD;   // '-' '_'
constexpr UINT VK_OEM_PERIOD = 0xBE;  // '.' '>'
constexpr UINT VK_OEM_2 = 0xBF;       // '/' '?'
constexpr UINT VK_OEM_3 = 0xC0;       // '`' '~'
constexpr UINT VK_OEM_4 = 0xDB;       // '[' '{'
constexpr UINT VK_OEM_5 = 0xDC;       // '\' '|'
constexpr UINT VK_OEM_6 = 0xDD;       // ']' '}'
constexpr UINT VK_OEM_7 = 0xDE;       // ''' '"'

// The state of a key now: the high bit (0x8000) set while it is down. Keyboard modifiers (VK_SHIFT,
// VK_CONTROL, VK_MENU) and mouse buttons are known; other keys read as up.
SHORT GetKeyState(int vk);
// The mouse pointer in screen coordinates.
BOOL GetCursorPos(POINT* point);
SHORT GetAsyncKeyState(int vk);

// --- More common notification codes ------------------------------------------------------------------
constexpr UINT NM_OUTOFMEMORY = NM_FIRST - 1U;
constexpr UINT NM_HOVER = NM_FIRST - 13U;
constexpr UINT NM_KEYDOWN = NM_FIRST - 15U;

// --- Custom drawing ----------------------------------------------------------------------------------
constexpr DWORD CDDS_PREPAINT = 0x00000001;
// The four stage values are numbers to compare whole, not bits: 3 (CDDS_PREERASE) also contains 1
// and 2, so testing the CDDS_PREPAINT bit would match it too.
constexpr DWORD CDDS_POSTPAINT = 0x00000002;
constexpr DWORD CDDS_PREERASE = 0x00000003;
constexpr DWORD CDDS_POSTERASE = 0x00000004;
// Unlike the stages above, this is a flag added to a stage. An item about to be painted is
// 0x00010001, and a subitem of it adds CDDS_SUBITEM for 0x00030001, so the two cases need an exact
// comparison.
constexpr DWORD CDDS_ITEM = 0x00010000;
constexpr DWORD CDDS_SUBITEM = 0x00020000;
constexpr DWORD CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
constexpr DWORD CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT;
// The CDRF_ values are what a custom-draw handler returns, and the nonzero ones can be combined
// with OR. The default is zero, so it cannot be found by a bit test.
constexpr LRESULT CDRF_DODEFAULT = 0x00000000;
constexpr LRESULT CDRF_NEWFONT = 0x00000002;
constexpr LRESULT CDRF_SKIPDEFAULT = 0x00000004;
constexpr LRESULT CDRF_NOTIFYPOSTPAINT = 0x00000010;
constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x00000020;
// Shares its value with CDRF_NOTIFYITEMDRAW; the stage being answered tells them apart. Returned
// for the whole control it asks for item notifications, returned for an item it asks for subitem
// ones. The two cannot both be case labels of one switch.
constexpr LRESULT CDRF_NOTIFYSUBITEMDRAW = 0x00000020;
constexpr LRESULT CDRF_NOTIFYPOSTERASE = 0x00000040;
constexpr UINT CDIS_SELECTED = 0x0001;
constexpr UINT CDIS_GRAYED = 0x0002;
constexpr UINT CDIS_DISABLED = 0x0004;
constexpr UINT CDIS_CHECKED = 0x0008;
constexpr UINT CDIS_FOCUS = 0x0010;
constexpr UINT CDIS_DEFAULT = 0x0020;
constexpr UINT CDIS_HOT = 0x0040;

// The header comes first, so a handler given a pointer to the NMHDR can cast it to this record
// once the code is NM_CUSTOMDRAW. The list and tree records below embed this one as their first
// member for the same reason.
struct NMCUSTOMDRAW {
    NMHDR hdr;
    DWORD dwDrawStage = 0;
    HDC hdc = nullptr;
    RECT rc;
    // Identifies the item being drawn: by Win32 convention the row index for a list view and the
    // HTREEITEM for a tree. That is why it has pointer width.
    DWORD_PTR dwItemSpec = 0;
    UINT uItemState = 0;
    LPARAM lItemlParam = 0;
};
using LPNMCUSTOMDRAW = NMCUSTOMDRAW*;

// --- Owner drawing -----------------------------------------------------------------------------------
constexpr UINT ODT_MENU = 1;
constexpr UINT ODT_LISTBOX = 2;
constexpr UINT ODT_COMBOBOX = 3;
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODT_STATIC = 5;
constexpr UINT ODT_HEADER = 100;
constexpr UINT ODT_LISTVIEW = 102;
// ODA_ bits say why drawing is asked for, ODS_ bits say what state the item is in. Both sets use
// 0x0001 for something about selection, so itemAction and itemState must not be tested with each
// other's names.
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODA_SELECT = 0x0002;
constexpr UINT ODA_FOCUS = 0x0004;
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_GRAYED = 0x0002;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_CHECKED = 0x0008;
constexpr UINT ODS_FOCUS = 0x0010;

// CtlType takes an ODT_ value, itemAction ODA_ bits and itemState ODS_ bits. rcItem is the area to
// draw in on hDC, and itemData is the value the program attached to the item.
struct DRAWITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemAction = 0;
    UINT itemState = 0;
    HWND hwndItem = NULL_HWND;
    HDC hDC = nullptr;
    RECT rcItem;
    DWORD_PTR itemData = 0;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

// Works in both directions: the sender fills in the identifying members, and the handler answers
// by writing itemWidth and itemHeight.
struct MEASUREITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemWidth = 0;
    UINT itemHeight = 0;
    DWORD_PTR itemData = 0;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;

// --- List view ---------------------------------------------------------------------------------------
constexpr UINT LVN_FIRST = 0U - 100U;
// Codes count down from their base in unsigned arithmetic, where wrapping below zero is well
// defined: LVN_ITEMCHANGED is 0U - 101U, or 0xFFFFFF9B. The bases (100 for lists, 300 for headers,
// 400 for trees, 520 for tooltips) keep the families apart, so a new code must stay inside its own
// range.
constexpr UINT LVN_ITEMCHANGING = LVN_FIRST - 0U;
constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1U;
constexpr UINT LVN_INSERTITEM = LVN_FIRST - 2U;
constexpr UINT LVN_DELETEITEM = LVN_FIRST - 3U;
constexpr UINT LVN_DELETEALLITEMS = LVN_FIRST - 4U;
constexpr UINT LVN_BEGINLABELEDIT = LVN_FIRST - 5U;
constexpr UINT LVN_ENDLABELEDIT = LVN_FIRST - 6U;
constexpr UINT LVN_COLUMNCLICK = LVN_FIRST - 8U;
constexpr UINT LVN_BEGINDRAG = LVN_FIRST - 9U;
constexpr UINT LVN_BEGINRDRAG = LVN_FIRST - 11U;
constexpr UINT LVN_ITEMACTIVATE = LVN_FIRST - 14U;
constexpr UINT LVN_GETDISPINFO = LVN_FIRST - 50U;
constexpr UINT LVN_SETDISPINFO = LVN_FIRST - 51U;
constexpr UINT LVN_KEYDOWN = LVN_FIRST - 55U;
constexpr UINT LVN_GETINFOTIP = LVN_FIRST - 57U;

// The view kind is a two-bit number, not a set of flags. LVS_ICON is zero and LVS_LIST (3)
// contains the LVS_REPORT bit, so compare (style & LVS_TYPEMASK) with the wanted kind.
constexpr DWORD LVS_ICON = 0x0000;
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SMALLICON = 0x0002;
constexpr DWORD LVS_LIST = 0x0003;
constexpr DWORD LVS_TYPEMASK = 0x0003;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr DWORD LVS_SORTASCENDING = 0x0010;
constexpr DWORD LVS_SORTDESCENDING = 0x0020;
constexpr DWORD LVS_SHAREIMAGELISTS = 0x0040;
constexpr DWORD LVS_NOLABELWRAP = 0x0080;
constexpr DWORD LVS_AUTOARRANGE = 0x0100;
constexpr DWORD LVS_EDITLABELS = 0x0200;
constexpr DWORD LVS_OWNERDRAWFIXED = 0x0400;
constexpr DWORD LVS_OWNERDATA = 0x1000;
constexpr DWORD LVS_NOSCROLL = 0x2000;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
constexpr DWORD LVS_NOSORTHEADER = 0x8000;
// Extended styles are a separate set whose values overlap the ordinary ones: LVS_EX_CHECKBOXES and
// LVS_SINGLESEL are both 0x0004. Mixing them into one style word changes their meaning.
constexpr DWORD LVS_EX_GRIDLINES = 0x00000001;
constexpr DWORD LVS_EX_SUBITEMIMAGES = 0x00000002;
constexpr DWORD LVS_EX_CHECKBOXES = 0x00000004;
constexpr DWORD LVS_EX_TRACKSELECT = 0x00000008;
constexpr DWORD LVS_EX_HEADERDRAGDROP = 0x00000010;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x00000020;
constexpr DWORD LVS_EX_ONECLICKACTIVATE = 0x00000040;
constexpr DWORD LVS_EX_INFOTIP = 0x00000400;
constexpr DWORD LVS_EX_LABELTIP = 0x00004000;

// LVIF_ bits go into LVITEM::mask and name the members that count; a member whose bit is missing
// is ignored when setting and not filled when reading.
constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;
constexpr UINT LVIF_INDENT = 0x0010;
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVIS_CUT = 0x0004;
constexpr UINT LVIS_DROPHILITED = 0x0008;
// Bits 12 to 15 hold a state image number, not flags. The number is one-based and zero means no
// image: state 0x2000 gives (0x2000 & 0xF000) >> 12 = 2, which is the checked box in a list with
// check boxes.
constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
constexpr int LVIR_BOUNDS = 0;
constexpr int LVIR_ICON = 1;
constexpr int LVIR_LABEL = 2;
constexpr int LVIR_SELECTBOUNDS = 3;
constexpr UINT LVNI_ALL = 0x0000;
constexpr UINT LVNI_FOCUSED = 0x0001;
constexpr UINT LVNI_SELECTED = 0x0002;
constexpr UINT LVHT_NOWHERE = 0x0001;
constexpr UINT LVHT_ONITEMICON = 0x0002;
constexpr UINT LVHT_ONITEMLABEL = 0x0004;
constexpr UINT LVHT_ONITEMSTATEICON = 0x0008;
// Comes to 0x000E. A hit test matches when flags & LVHT_ONITEM is nonzero, whichever part of the
// item was hit.
constexpr UINT LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON;
// Widths of CListCtrl::SetColumnWidth that size the column to its content, or to content and title.
constexpr int LVSCW_AUTOSIZE = -1;
constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;
// Alignment is a two-bit number with left as zero, so mask with LVCFMT_JUSTIFYMASK before
// comparing. The image bits above it can be added freely.
constexpr int LVCFMT_LEFT = 0x0000;
constexpr int LVCFMT_RIGHT = 0x0001;
constexpr int LVCFMT_CENTER = 0x0002;
constexpr int LVCFMT_JUSTIFYMASK = 0x0003;
constexpr int LVCFMT_IMAGE = 0x0800;
constexpr int LVCFMT_BITMAP_ON_RIGHT = 0x1000;
constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
constexpr UINT LVCF_TEXT = 0x0004;
constexpr UINT LVCF_SUBITEM = 0x0008;
constexpr UINT LVCF_IMAGE = 0x0010;
constexpr UINT LVCF_ORDER = 0x0020;
constexpr int LVSIL_NORMAL = 0;
constexpr int LVSIL_SMALL = 1;
constexpr int LVSIL_STATE = 2;

// One record serves for setting and for reading an item; mask decides which members take part,
// while iItem and iSubItem say which cell is meant.
struct LVITEM {
    UINT mask = 0;
    int iItem = 0;
    int iSubItem = 0;
    UINT state = 0;
    // Names the state bits that state speaks for. To select an item, set LVIS_SELECTED in both; to
    // deselect it, keep the bit here and leave it out of state. Bits outside this mask stay as
    // they are.
    UINT stateMask = 0;
    // Not const because reading writes through it: the caller then supplies the buffer and gives
    // its size, terminating zero included, in cchTextMax.
    char* pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    LPARAM lParam = 0;
    int iIndent = 0;
};
using LV_ITEM = LVITEM;

struct LVCOLUMN {
    UINT mask = 0;
    int fmt = LVCFMT_LEFT;
    int cx = 0;
    char* pszText = nullptr;
    int cchTextMax = 0;
    int iSubItem = 0;
    int iImage = 0;
    int iOrder = 0;
};
using LV_COLUMN = LVCOLUMN;

// The state members are compared to find what changed: an item has just become selected when
// uNewState has LVIS_SELECTED and uOldState does not. uChanged holds LVIF_ bits, so check for
// LVIF_STATE first.
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
    POINT ptAction;
    LPARAM lParam = 0;
};
using NM_LISTVIEW = NMLISTVIEW;
using LPNMLISTVIEW = NMLISTVIEW*;

// Repeats the members of NMLISTVIEW in the same order and adds the modifier keys held at the
// click. An iItem of -1 means that the click met no item.
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
    POINT ptAction;
    LPARAM lParam = 0;
    UINT uKeyFlags = 0;
};
using LPNMITEMACTIVATE = NMITEMACTIVATE*;

struct NMLVKEYDOWN {
    NMHDR hdr;
    WORD wVKey = 0;
    UINT flags = 0;
};
using LV_KEYDOWN = NMLVKEYDOWN;
using LPNMLVKEYDOWN = NMLVKEYDOWN*;

struct NMLVDISPINFO {
    NMHDR hdr;
    LVITEM item;
};
using LV_DISPINFO = NMLVDISPINFO;

struct NMLVCUSTOMDRAW {
    NMCUSTOMDRAW nmcd;
    COLORREF clrText = 0;
    COLORREF clrTextBk = 0;
    int iSubItem = 0;
};
using LPNMLVCUSTOMDRAW = NMLVCUSTOMDRAW*;

// The caller sets pt; the test answers in the other members. iItem starts at -1 because 0 is a
// valid row.
struct LVHITTESTINFO {
    POINT pt;
    UINT flags = 0;
    int iItem = -1;
    int iSubItem = 0;
};

// --- Tree view ---------------------------------------------------------------------------------------
struct TreeItemHandle;  // what a tree control's item handle points at; only the tree control knows it
using HTREEITEM = TreeItemHandle*;
// These four are marker values, not addresses of items, and must not be dereferenced. They are
// inline const rather than constexpr because reinterpret_cast is not allowed in a constant
// expression. Going through intptr_t extends the sign to pointer width, so all four lie at the
// very top of the address range.
inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000));
// By Win32 convention TVI_ROOT stands for the parent of top-level items, while this and the next
// two say where among its siblings a new item goes.
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFF));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFE));
inline HTREEITEM const TVI_SORT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFD));

constexpr UINT TVN_FIRST = 0U - 400U;
constexpr UINT TVN_SELCHANGING = TVN_FIRST - 1U;
constexpr UINT TVN_SELCHANGED = TVN_FIRST - 2U;
constexpr UINT TVN_GETDISPINFO = TVN_FIRST - 3U;
constexpr UINT TVN_SETDISPINFO = TVN_FIRST - 4U;
constexpr UINT TVN_ITEMEXPANDING = TVN_FIRST - 5U;
constexpr UINT TVN_ITEMEXPANDED = TVN_FIRST - 6U;
constexpr UINT TVN_BEGINDRAG = TVN_FIRST - 7U;
constexpr UINT TVN_BEGINRDRAG = TVN_FIRST - 8U;
constexpr UINT TVN_DELETEITEM = TVN_FIRST - 9U;
constexpr UINT TVN_BEGINLABELEDIT = TVN_FIRST - 10U;
constexpr UINT TVN_ENDLABELEDIT = TVN_FIRST - 11U;
constexpr UINT TVN_KEYDOWN = TVN_FIRST - 12U;

constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_EDITLABELS = 0x0008;
constexpr DWORD TVS_DISABLEDRAGDROP = 0x0010;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
constexpr DWORD TVS_CHECKBOXES = 0x0100;
constexpr DWORD TVS_TRACKSELECT = 0x0200;
constexpr DWORD TVS_FULLROWSELECT = 0x1000;

// The first four bits agree with the LVIF_ ones, but 0x0010 means the handle here and the indent
// there, so the two sets are not interchangeable.
constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_IMAGE = 0x0002;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_HANDLE = 0x0010;
constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
constexpr UINT TVIF_CHILDREN = 0x0040;
constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_CUT = 0x0004;
constexpr UINT TVIS_DROPHILITED = 0x0008;
constexpr UINT TVIS_BOLD = 0x0010;
constexpr UINT TVIS_EXPANDED = 0x0020;
constexpr UINT TVIS_EXPANDEDONCE = 0x0040;
constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;
// Actions to compare whole: TVE_TOGGLE is 3, which contains both of the others as bits.
constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;
constexpr UINT TVE_TOGGLE = 0x0003;
// TVGN_ values are a plain sequence that picks one relation, not flags to combine. TVGN_CARET
// stands for the selected item.
constexpr UINT TVGN_ROOT = 0x0000;
constexpr UINT TVGN_NEXT = 0x0001;
constexpr UINT TVGN_PREVIOUS = 0x0002;
constexpr UINT TVGN_PARENT = 0x0003;
constexpr UINT TVGN_CHILD = 0x0004;
constexpr UINT TVGN_FIRSTVISIBLE = 0x0005;
constexpr UINT TVGN_NEXTVISIBLE = 0x0006;
constexpr UINT TVGN_PREVIOUSVISIBLE = 0x0007;
constexpr UINT TVGN_DROPHILITE = 0x0008;
constexpr UINT TVGN_CARET = 0x0009;
constexpr UINT TVHT_NOWHERE = 0x0001;
constexpr UINT TVHT_ONITEMICON = 0x0002;
constexpr UINT TVHT_ONITEMLABEL = 0x0004;
constexpr UINT TVHT_ONITEMINDENT = 0x0008;
constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
constexpr UINT TVHT_ONITEMSTATEICON = 0x0040;
// Comes to 0x0046, not the 0x000E of the list view: in a tree 0x0008 is the indent and the state
// icon is 0x0040. Use the names that belong to the control being tested.
constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
constexpr UINT TVC_UNKNOWN = 0x0000;
constexpr UINT TVC_BYMOUSE = 0x0001;
constexpr UINT TVC_BYKEYBOARD = 0x0002;
constexpr int TVSIL_NORMAL = 0;
constexpr int TVSIL_STATE = 2;

struct TVITEM {
    UINT mask = 0;
    HTREEITEM hItem = nullptr;
    UINT state = 0;
    UINT stateMask = 0;
    char* pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    int iSelectedImage = 0;
    int cChildren = 0;
    LPARAM lParam = 0;
};
using TV_ITEM = TVITEM;

// The code in hdr decides how to read action: a TVC_ cause for selection changes, a TVE_ action
// for expanding. The value 1 is thus a mouse selection in one and a collapse in the other.
// Selection changes use both items; expanding describes its item in itemNew.
struct NMTREEVIEW {
    NMHDR hdr;
    UINT action = 0;
    TVITEM itemOld;
    TVITEM itemNew;
    POINT ptDrag;
};
using NM_TREEVIEW = NMTREEVIEW;
using LPNMTREEVIEW = NMTREEVIEW*;

struct NMTVKEYDOWN {
    NMHDR hdr;
    WORD wVKey = 0;
    UINT flags = 0;
};
using TV_KEYDOWN = NMTVKEYDOWN;

struct NMTVDISPINFO {
    NMHDR hdr;
    TVITEM item;
};
using TV_DISPINFO = NMTVDISPINFO;

// Differs from the list's record in its last member, which is the depth of the item instead of a
// column, so the two casts must not be swapped.
struct NMTVCUSTOMDRAW {
    NMCUSTOMDRAW nmcd;
    COLORREF clrText = 0;
    COLORREF clrTextBk = 0;
    int iLevel = 0;
};

struct TVHITTESTINFO {
    POINT pt;
    UINT flags = 0;
    HTREEITEM hItem = nullptr;
};

// --- Header ------------------------------------------------------------------------------------------
constexpr UINT HDN_FIRST = 0U - 300U;
constexpr UINT HDN_ITEMCHANGING = HDN_FIRST - 0U;
constexpr UINT HDN_ITEMCHANGED = HDN_FIRST - 1U;
constexpr UINT HDN_ITEMCLICK = HDN_FIRST - 2U;
constexpr UINT HDN_ITEMDBLCLICK = HDN_FIRST - 3U;
constexpr UINT HDN_DIVIDERDBLCLICK = HDN_FIRST - 5U;
constexpr UINT HDN_BEGINTRACK = HDN_FIRST - 6U;
constexpr UINT HDN_ENDTRACK = HDN_FIRST - 7U;
constexpr UINT HDN_TRACK = HDN_FIRST - 8U;
constexpr UINT HDN_BEGINDRAG = HDN_FIRST - 10U;
constexpr UINT HDN_ENDDRAG = HDN_FIRST - 11U;
// The wide-character forms some senders use (a handler of the change notification watches both).
constexpr UINT HDN_ITEMCHANGINGW = HDN_FIRST - 20U;
// Twenty below its narrow form: 0U - 321U against 0U - 301U. A handler that watches one value does
// not see the other.
constexpr UINT HDN_ITEMCHANGEDW = HDN_FIRST - 21U;
constexpr UINT HDN_ITEMCLICKW = HDN_FIRST - 22U;

constexpr UINT HDI_WIDTH = 0x0001;
// The same bit as the width because HDITEM::cxy holds either one, depending on the direction of
// the header.
constexpr UINT HDI_HEIGHT = HDI_WIDTH;
constexpr UINT HDI_TEXT = 0x0002;
constexpr UINT HDI_FORMAT = 0x0004;
constexpr UINT HDI_LPARAM = 0x0008;
constexpr UINT HDI_BITMAP = 0x0010;
constexpr UINT HDI_IMAGE = 0x0020;
constexpr UINT HDI_ORDER = 0x0080;
constexpr int HDF_LEFT = 0x0000;
constexpr int HDF_RIGHT = 0x0001;
constexpr int HDF_CENTER = 0x0002;
constexpr int HDF_JUSTIFYMASK = 0x0003;
constexpr int HDF_SORTDOWN = 0x0200;
constexpr int HDF_SORTUP = 0x0400;
constexpr int HDF_IMAGE = 0x0800;
constexpr int HDF_BITMAP_ON_RIGHT = 0x1000;
constexpr int HDF_BITMAP = 0x2000;
constexpr int HDF_STRING = 0x4000;
constexpr int HDF_OWNERDRAW = 0x8000;

// As with the list records, mask names the members that count, here with HDI_ bits; fmt combines
// one HDF_ alignment with the HDF_ content and sort-arrow bits.
struct HDITEM {
    UINT mask = 0;
    int cxy = 0;
    char* pszText = nullptr;
    HBITMAP hbm = nullptr;
    int cchTextMax = 0;
    int fmt = 0;
    LPARAM lParam = 0;
    int iImage = 0;
    int iOrder = 0;
};
using HD_ITEM = HDITEM;

struct NMHEADER {
    NMHDR hdr;
    int iItem = 0;
    int iButton = 0;
    // Null unless the sender supplies item data, so test it, and then the bits of its mask, before
    // reading a width or text through it.
    HDITEM* pitem = nullptr;
};
using HD_NOTIFY = NMHEADER;
using LPNMHEADER = NMHEADER*;

// --- Tooltips ----------------------------------------------------------------------------------------
constexpr UINT TTN_FIRST = 0U - 520U;
constexpr UINT TTN_GETDISPINFO = TTN_FIRST - 0U;
constexpr UINT TTN_SHOW = TTN_FIRST - 1U;
constexpr UINT TTN_POP = TTN_FIRST - 2U;
constexpr UINT TTN_GETDISPINFOW = TTN_FIRST - 10U;
// The older names are aliases of the same numbers, so a switch can list just one name per value.
// The wide form is a different code, ten lower.
constexpr UINT TTN_NEEDTEXT = TTN_GETDISPINFO;
constexpr UINT TTN_NEEDTEXTA = TTN_GETDISPINFO;
constexpr UINT TTN_NEEDTEXTW = TTN_GETDISPINFOW;
// With this flag the tool is identified by its window handle, so idFrom in the header holds a
// handle and not a control ID.
constexpr UINT TTF_IDISHWND = 0x0001;
constexpr UINT TTF_CENTERTIP = 0x0002;
constexpr UINT TTF_SUBCLASS = 0x0010;

// The text of a tooltip: point lpszText at a text that outlives the notification, or copy it into szText.
struct NMTTDISPINFO {
    NMHDR hdr;
    char* lpszText = nullptr;
    // Room for 79 characters and the terminating zero; longer text has to go through lpszText.
    char szText[80] = {};
    void* hinst = nullptr;
    UINT uFlags = 0;
    LPARAM lParam = 0;
};
using TOOLTIPTEXT = NMTTDISPINFO;
using LPNMTTDISPINFO = NMTTDISPINFO*;
