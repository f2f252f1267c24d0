// CUserListCtrlManagment: fills and queries a report list whose rows are resources of the system database (radio
// ports and workstations), five columns and an on-line or off-line image per row. It holds no list of its own:
// every operation takes the list it works on. A resource row's item data is the position it was inserted at,
// which the fill operations make the resource id (network order); text rows have item data 0.
//
// The "Radio Type" column names a radio's type from the radio-type table of the database's hooks (until the unit
// views install the table no type is known, so the column stays empty).
#pragma once

#include "database/RoutingTblRecords.h"

#include <memory>
#include <string>
#include <utility>

class CImageList;
class CListCtrl;
struct LVITEM;

// Row images (18 x 18) of the resource list.
constexpr int RESOURCE_IMAGE_RADIO_ON_LINE = 0;
constexpr int RESOURCE_IMAGE_WS_ON_LINE = 1;
constexpr int RESOURCE_IMAGE_RADIO_OFF_LINE = 2;
constexpr int RESOURCE_IMAGE_WS_OFF_LINE = 3;
constexpr UINT IDB_RADIO_OFF_LINE = 275;
constexpr UINT IDB_RADIO_ON_LINE = 277;
constexpr UINT IDB_WS_OFF_LINE = 279;
constexpr UINT IDB_WS_ON_LINE = 281;

class CUserListCtrlManagment {
public:
    static constexpr int COLUMN_COUNT = 5;
    static constexpr int TEXT_SIZE = 40;  // each column text holds at most 39 characters
    using RowTexts = char[COLUMN_COUNT][TEXT_SIZE];

    CUserListCtrlManagment();
    virtual ~CUserListCtrlManagment();
    CUserListCtrlManagment(const CUserListCtrlManagment&) = delete;
    CUserListCtrlManagment& operator=(const CUserListCtrlManagment&) = delete;

    void InitColumns(CListCtrl& list);
    void InitImageList(CListCtrl& list);
    void AutoSizeColumns(CListCtrl& list);

    void FormatResourceRow(RowTexts& texts, const sResourceRecord& record);
    // The item of column 0: its text (in textBuffer, 256 bytes), image and item data = position.
    void BuildResourceItem(LVITEM& item, char* textBuffer, const RowTexts& texts, int position,
                           const sResourceRecord& record);
    // The row index; the row goes at position, or at the end when position is beyond it.
    int InsertResource(CListCtrl& list, int position, const sResourceRecord& record);
    // A row at the top without image and with item data 0: the texts in columns 0, 2 and 3, "N/A" in column 1.
    int InsertTextRow(CListCtrl& list, const char* column3Text, const char* column2Text, const char* column0Text);
    // The index the row had, or -1 when no row has the id as item data.
    int DeleteResource(CListCtrl& list, WORD resIdNet);
    int UpdateResource(CListCtrl& list, WORD resIdNet, const sResourceRecord& record);

    int GetSelectedIndex(CListCtrl& list);
    // The row an arrow key moves the selection to (VK_DOWN, VK_UP; other keys: the selected row), -1 without one.
    int GetNeighbourIndex(CListCtrl& list, UINT key);
    std::pair<ResourceDBIter, bool> GetResourceAtRow(CListCtrl& list, int row);
    std::pair<ResourceDBIter, bool> GetResourceByKey(CListCtrl& list, UINT key);
    std::pair<ResourceDBIter, bool> GetSelectedResource(CListCtrl& list);
    // Selects, focuses and scrolls to the row whose text is name; the number of rows.
    int SelectByName(CListCtrl& list, const std::string& name);

    // Fill operations: rows at the end, then the row of toSelect selected (when it is a resource).
    void FillAllResources(CListCtrl& list, ResourceDBIter toSelect);
    void FillResourcesOfKind(CListCtrl& list, ResourceDBIter toSelect);
    // The workstations that resource could be connected to: privilege 1, on line, not joined to it both ways.
    void FillConnectableResources(CListCtrl& list, ResourceDBIter resource);

private:
    static int RowImage(const sResourceRecord& record);
    static int FindRowByData(CListCtrl& list, WORD resIdNet);
    void SelectResourceName(CListCtrl& list, ResourceDBIter resource);

    std::unique_ptr<CImageList> m_imageList;
};
