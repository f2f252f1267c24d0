// The steps that the dialogs asking the OMC to act on many gateway units share: the request with one entry per
// checked unit, its portions of at most 20 units every 2000 ms, the OMC's acknowledgement of a portion and the
// units' answers relayed by the OMC.
#pragma once

#include "baselib/config_helpers.h"
#include "comm/OmcMessages.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class CSystemLoadDlg;
class CUnitRequestPortions;

constexpr int SL_MAX_UNITS = 1100;
constexpr int SL_MAX_REQUEST_ENTRIES = 1500;
constexpr UINT_PTR SL_PORTION_TIMER = 17;

// Where a request keeps its unit count and entries, how it is sent and what is logged while it goes out.
struct UnitRequestLayout {
    int countOffset;  // 32-bit entry count; the entries follow it
    int entrySize;    // unit id (16 bits, network order), then the rest of the entry
    BYTE messageId;
    int (*send)(BYTE id, BYTE* message, int length);
    const char* portionLog;    // "... Already sent to %d GUs out of %d GUs."
    const char* completedLog;  // "... Total proceeded %d GUs out of %d GUs."
    int resultOffset = 8;      // in an acknowledgement: the OMC's result for the whole request

    int EntriesOffset() const { return countOffset + 4; }
    int SizeFor(int entries) const { return EntriesOffset() + entrySize * entries; }
};

// Asks whether to go on with the first 1100 of more checked units. FALSE: the operator said No; count is then
// unchanged. Fewer units pass without a question.
BOOL ConfirmUnitLimit(int& count);

// The start of a request over the checked units: "Please Select a Gateway Unit" without one, the 1100 question,
// the units' ids written into `request` (the rest of it filled by the caller, sized for the portions), and with the
// via-OMC flag set the first portion due at once; then state 9. FALSE when nothing was started.
BOOL StartUnitRequest(CSystemLoadDlg& dialog, CUnitRequestPortions& portions, std::vector<BYTE>& request);

// Writes the ids of the checked rows from the top, up to count, into the request's entries and marks each of
// those units as sent (status 9). Returns the number written; the count field is left to the caller.
int AddCheckedUnits(CSystemLoadDlg& dialog, BYTE* request, const UnitRequestLayout& layout, int count);

// The whole request and the portion being sent.
class CUnitRequestPortions {
public:
    explicit CUnitRequestPortions(const UnitRequestLayout& layout);

    const UnitRequestLayout& Layout() const { return m_layout; }
    BYTE* List() { return m_list.data(); }
    int Capacity() const { return static_cast<int>(m_list.size()); }
    void Clear();

    // Takes the request (count in host order) as the whole list and copies it into the portion.
    void Start(const BYTE* request);
    // Sends the next portion and logs it; FALSE when the send failed (the position is then 0). `more` tells
    // whether a further portion is due.
    BOOL SendNext(int& position, bool& more);

private:
    UnitRequestLayout m_layout;
    std::vector<BYTE> m_list;
    std::vector<BYTE> m_portion;
};

// Runs the portion timer step of a dialog: kill, send, re-arm for 2000 ms while more is due; a send failure ends
// the operation with "Communication Error.".
void OnPortionTimer(CSystemLoadDlg& dialog, CUnitRequestPortions& portions);

// The reply a group handler sent with its received length (lParam of the answer messages); null when none came.
const sReceivedMsg* ReceivedReply(LPARAM lParam);
// The received message of an OMC reply handed to a dialog; null when it carries none.
const sReceivedMsg* ReceivedReply(const OmcDialogReply& reply);

// True when the reply holds at least `need` bytes; otherwise "<handler>: message of n bytes is shorter than
// need bytes, dropped" is logged.
bool ReplyHolds(const char* handler, int length, int need);

// The OMC's acknowledgement of a portion, laid out as the request: the OMC's result (byte 8 unless the layout
// says otherwise) and the entries it accepted. Units in status 9 fail with a negative entry status or move to 10.
// AllDone when no unit is left in 9 or 10 (the caller then reports the final result); otherwise a dialog in state 9
// has gone to state 10. Nothing happens outside states 9 and 10; a negative result ends the operation in state 12
// with the OMC's text. An acknowledgement shorter than its fixed part, or whose entries pass its length, is logged
// under `handler` and dropped (Ignored).
enum class OmcAckOutcome { Ignored, Failed, Waiting, AllDone };
OmcAckOutcome HandleUnitsOmcAck(CSystemLoadDlg& dialog, const BYTE* message, int length,
                                const UnitRequestLayout& layout, const char* handler);

// A unit's answer relayed by the OMC: the first entry names the unit. In state 10 a unit in status 10 fails with
// a negative status or succeeds with `what` (then `succeeded`, when given, is set). AllDone when no unit is left
// in 9 or 10. Outside state 10 the answer is logged as a state mismatch under `handler` and changes nothing; an
// answer without its first entry is logged under `handler` and dropped (Mismatch).
enum class UnitAnswerOutcome { Mismatch, Waiting, AllDone };
UnitAnswerOutcome HandleUnitAnswer(CSystemLoadDlg& dialog, const BYTE* message, int length, int entriesOffset,
                                   const char* handler, const char* what, bool* succeeded = nullptr);

// Number of units still waited for: status 9 or 10.
int CountGUsWaited(CSystemLoadDlg& dialog);

// 16- and 32-bit fields in network order.
std::uint16_t ReadNet16(const BYTE* at);
std::uint32_t ReadNet32(const BYTE* at);
void WriteNet16(BYTE* at, std::uint16_t value);
void WriteNet32(BYTE* at, std::uint32_t value);
std::uint32_t ReadHost32(const BYTE* at);
void WriteHost32(BYTE* at, std::uint32_t value);

// A network-order IPv4 address as dotted text.
std::string DottedIp(std::uint32_t ipNet);
