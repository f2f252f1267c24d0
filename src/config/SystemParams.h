// CSystemParams: one holder of the system parameters that all gateway units share. It keeps the record as the OMC
// last sent it (or as the OMC last accepted it), asks the OMC for it, shows it in the system-parameters sheet, sends
// the edited parameters back and keeps the two files SystemParameters.txt and TempSystemParameters.txt in
// <profile>/AllUserProfile. The main window owns one holder (the Load System Parameters command and the record sent
// after login); the configuration manager owns another (the unit configuration sheet).
//
// Byte order: the holder's record is always kept in network order, as received and as stored in the files. Whatever
// is shown is a host-order copy; the sheet edits that copy, and the holder's record changes only when the OMC sent a
// record or accepted a set.
//
// Waits: a get and a set each arm a window-less 5000 ms timer of this holder; an answer that comes after its
// time-out is ignored. Everything runs on the GUI thread.
#pragma once

#include "config/ConfigMessages.h"
#include "database/DBConfigUpdate.h"
#include "database/SystemParamsRecord.h"
#include "platform/WinTypes.h"
#include "platform/WindowMessages.h"

#include <string>

class CWnd;
class CSystemParamsDlg;

// Who asked for the record: byte 9 of the get request, echoed by the OMC.
constexpr BYTE SYSTEM_PARAMS_REQUESTER_LOAD = 0;           // Load System Parameters
constexpr BYTE SYSTEM_PARAMS_REQUESTER_MANAGER_SHEET = 1;  // the configuration manager's open sheet
constexpr BYTE SYSTEM_PARAMS_REQUESTER_LOGIN = 3;          // after login
constexpr BYTE SYSTEM_PARAMS_REQUESTER_UNIT_SHEET = 4;     // the unit configuration sheet

constexpr std::size_t SYSTEM_PARAMS_MESSAGE_BYTES = sizeof(sSystemParamsMsg);  // 2256
constexpr int SYSTEM_PARAMS_GET_ID = 21;
constexpr int SYSTEM_PARAMS_SET_ID = 20;

// ShowDialog's answer for GU mode without a unit part.
constexpr INT_PTR SYSTEM_PARAMS_E_INVALIDARG = static_cast<INT_PTR>(0x80070057);

constexpr const char* SYSTEM_PARAMS_FILE_NAME = "SystemParameters.txt";
constexpr const char* TEMP_SYSTEM_PARAMS_FILE_NAME = "TempSystemParameters.txt";

class CSystemParams {
public:
    CSystemParams();
    virtual ~CSystemParams();
    CSystemParams(const CSystemParams&) = delete;
    CSystemParams& operator=(const CSystemParams&) = delete;

    // Shows the sheet on a host-order record that the sheet edits in place. IDCANCEL when it was not shown (another
    // sheet of this holder is open: that one takes the record's values), IDOK when checkFirst found the record
    // valid, SYSTEM_PARAMS_E_INVALIDARG for GU mode without a unit part.
    INT_PTR ShowDialog(sSystemParamsRecord* record, BOOL viewOnly, BOOL guMode, const DBConfigUpdate* unitPart,
                       BOOL checkFirst, CWnd* parent, BOOL force);
    // The record the OMC sends after login (requester 3).
    void HandleSystemParamsOnConnect(const BYTE* message, LPARAM length);
    // A requested record (message 21) or a set acknowledge (message 20); show: open the sheet on a record.
    void HandleSystemParamsMsg(const BYTE* message, LPARAM length, int show);
    // Sends the get request with the requester; 1.
    int RequestSystemParams(int requester);
    // Sends the edited host-order record to the OMC (the holder's record stays as it is until the OMC accepts it).
    void SetSystemParamsOnOMC(const sSystemParamsRecord& edited);
    // The Load System Parameters command.
    void LoadFromOMC();
    // Kills both waits and ends an open sheet with IDCANCEL.
    void CloseDialog();
    CSystemParamsDlg* GetOpenDialog() const { return m_openSheet; }
    // TRUE while a sheet of this holder has a visible window.
    BOOL HasVisibleDialog() const;
    // After a failed set: offers to keep the sent (network-order) record in TempSystemParameters.txt.
    void OfferTempFileSave(const sSystemParamsRecord& sentRecord);
    // Reads SystemParameters.txt (or the file given) into record; on failure record keeps what it held.
    bool ReadSystemParamsFile(bool quiet, sSystemParamsRecord& record, const char* path = nullptr);

    static void MoveSiteToFront(sSystemParamsRecord& record, WORD regionIdNet);
    static void ConvertByteOrder(sSystemParamsRecord& record, int direction);
    // TRUE when one of the used regional sites (at most 20) of the network-order record has the region id.
    static bool HasRegionSite(const sSystemParamsRecord& record, WORD regionIdNet);

    // The holder's record, network order.
    const sSystemParamsRecord& GetRecord() const { return m_lastMessage.record; }
    BOOL IsGetPending() const { return m_getPending; }
    BOOL IsSetPending() const { return m_setPending; }
    std::string SystemParamsFilePath() const;
    std::string TempFilePath() const;

    // The time-outs, called by this holder's wait timers.
    void OnGetTimeout();
    void OnSetTimeout();

    // The wait of a get or a set (5000 ms; tests shorten it).
    static void SetWaitInterval(UINT milliseconds);

private:
    enum class Wait { Get, Set };

    void ArmTimer(Wait wait);
    void KillWaitTimer(Wait wait);
    static void WaitTimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD tick);

    void StoreMessage(const BYTE* message);
    void OnGetFailed();
    void ShowAndSet(sSystemParamsRecord hostRecord);
    void ReportActiveSite();
    bool WriteRecordFile(const std::string& path, const sSystemParamsRecord& record);
    bool ReadRecordFile(bool quiet, const std::string& path, sSystemParamsRecord& record);
    bool LoadTempFile(sSystemParamsRecord& hostRecord);

    sSystemParamsMsg m_lastMessage{};
    sSystemParamsRecord m_sentRecord{};  // the record of the pending set, network order
    CSystemParamsDlg* m_openSheet = nullptr;
    BYTE m_getPending = 0;
    BYTE m_unitSheetRequest = 0;
    BYTE m_setPending = 0;
    BOOL m_openSheetGuMode = FALSE;
    WORD m_openSheetRegionIdNet = 0;
    std::string m_folder;
    UINT_PTR m_getTimer = 0;
    UINT_PTR m_setTimer = 0;
};
