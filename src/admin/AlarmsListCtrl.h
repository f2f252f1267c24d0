// CAlarmsListCtrl: the report list of system alarms. Each record becomes the new top row with a level image;
// the list keeps at most 10,000 rows, dropping the earliest. A right click opens the main window's resource menu
// for the unit of the alarm.
#pragma once

#include "admin/AlarmRecord.h"
#include "controls/ListCtrlManager.h"
#include "platform/ImageList.h"

#include <cstddef>
#include <memory>

constexpr int IDC_ALARMS_LIST = 2144;
constexpr UINT IDB_EMERGENCY_ALARM = 341;

class CAlarmsListCtrl : public CListCtrlManager {
public:
    static constexpr int kMaxRows = 10000;
    static constexpr int kColumnCount = 8;
    static constexpr int kTimeColumn = 6;
    static constexpr const char* kSearchingText = "Searching...";

    CAlarmsListCtrl();
    ~CAlarmsListCtrl() override;

    void InitColumns();
    void ClearList();
    // Decodes one record into the top row.
    void InsertAlarm(const sAlarmRecord* record);
    // A history reply of length bytes: its records in packet order, as many as the count says and the length
    // holds. Answers the number inserted.
    int InsertAlarmsPacket(const BYTE* message, std::size_t length);
    void InsertItemToList(const sAlarmListRow* row, DWORD itemData);
    void SetEmptyListText(const char* text);
    void RemoveEarliestRow();

    CImageList* Images() const { return m_images.get(); }

protected:
    void OnDestroy();
    void OnRclick(NMHDR* header, LRESULT* result);

    DECLARE_MESSAGE_MAP()

private:
    void CreateImages();

    std::unique_ptr<CImageList> m_images;
};

// The number of records a history reply of length bytes holds: its count, cut to what the length carries
// (0 for a message too short to hold the count).
int AlarmsPacketRecordCount(const BYTE* message, std::size_t length);
