/*
 * Builds, sends and follows up one request over many gateway units on behalf of the dialogs that
 * need it. A UnitRequestLayout supplies the offsets, message id and send function, so the steps
 * themselves are not tied to a particular message. StartUnitRequest fills the request and marks
 * its units as sent; the portion timer then sends it piece by piece, and the OMC's
 * acknowledgements and the units' answers move the units on through the statuses kept in the
 * dialog's control. Completion is read from those statuses alone, through CountGUsWaited.
 */
#include "sysload/UnitRequests.h"

#include "baselib/log_core.h"
#include "baselib/omc_errors.h"
#include "platform/Prompts.h"
#include "sysload/SystemLoadDlg.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

// A field may lie at an odd offset, such as a count at byte 13, so the value is copied out with
// memcpy instead of being read through a cast pointer.
std::uint16_t ReadNet16(const BYTE* at)
{
    std::uint16_t value;
    std::memcpy(&value, at, sizeof value);
    return ntohs(value);
}

std::uint32_t ReadNet32(const BYTE* at)
{
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return ntohl(value);
}

void WriteNet16(BYTE* at, std::uint16_t value)
{
    const std::uint16_t net = htons(value);
    std::memcpy(at, &net, sizeof net);
}

void WriteNet32(BYTE* at, std::uint32_t value)
{
    const std::uint32_t net = htonl(value);
    std::memcpy(at, &net, sizeof net);
}

std::uint32_t ReadHost32(const BYTE* at)
{
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Host order serves the count of the whole list, which SendNext reads back with ReadHost32; the
// count of a portion is written with WriteNet32.
void WriteHost32(BYTE* at, std::uint32_t value)
{
    std::memcpy(at, &value, sizeof value);
}

std::string DottedIp(std::uint32_t ipNet)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr address{};
    // s_addr is kept in network order, so the value goes in unswapped.
    address.s_addr = ipNet;
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

BOOL ConfirmUnitLimit(int& count)
{
    if (count <= SL_MAX_UNITS)
        return TRUE;
    char question[200];
    std::snprintf(question, sizeof question,
                  "The selection exceeds maximum of %d units!\nWill use first %d units selected.\nDo you wish to "
                  "continue?",
                  SL_MAX_UNITS, SL_MAX_UNITS);
    if (AfxMessageBox(question, MB_YESNO) != IDYES)
        return FALSE;
    count = SL_MAX_UNITS;
    return TRUE;
}

int AddCheckedUnits(CSystemLoadDlg& dialog, BYTE* request, const UnitRequestLayout& layout, int count)
{
    // Keeps the last entry inside a request sized for SL_MAX_REQUEST_ENTRIES, whatever count the
    // caller passes.
    count = std::min(count, SL_MAX_REQUEST_ENTRIES);
    int written = 0;
    for (const SystemLoadRow& row : dialog.Control().Rows()) {
        if (written >= count)
            break;
        if (!row.checked)
            continue;
        // With the count at byte 13 and 3-byte entries, the third unit's entry starts at 17 + 2 *
        // 3 = 23. Only the id is written; the rest of the entry keeps what the caller put there.
        BYTE* entry = request + layout.EntriesOffset() + written * layout.entrySize;
        std::memcpy(entry, &row.guIdNet, sizeof row.guIdNet);
        // The units of later portions are marked here too, before the first portion leaves. They
        // count as waited for from the start, so early answers cannot make the operation look
        // finished.
        dialog.Control().SetGUStatus(row.guIdNet, GU_STATUS_ACTIVATION_SENT);
        ++written;
    }
    return written;
}

// m_portion takes its size from m_list, so m_list has to stay declared before it in the class.
CUnitRequestPortions::CUnitRequestPortions(const UnitRequestLayout& layout)
    : m_layout(layout), m_list(static_cast<std::size_t>(layout.SizeFor(SL_MAX_REQUEST_ENTRIES)), 0),
      m_portion(m_list.size(), 0)
{
}

void CUnitRequestPortions::Clear()
{
    std::fill(m_list.begin(), m_list.end(), 0);
    std::fill(m_portion.begin(), m_portion.end(), 0);
}

// The request must hold at least Capacity() bytes. The copy into the portion supplies the fields
// in front of the count, which SendNext leaves as they are.
void CUnitRequestPortions::Start(const BYTE* request)
{
    std::memcpy(m_list.data(), request, m_list.size());
    std::memcpy(m_portion.data(), request, m_portion.size());
}

BOOL CUnitRequestPortions::SendNext(int& position, bool& more)
{
    const int offset = m_layout.EntriesOffset();
    // The count is limited while still unsigned, so a huge value can neither turn negative nor run
    // past the list.
    const int total = static_cast<int>(
        std::min<std::uint32_t>(ReadHost32(m_list.data() + m_layout.countOffset), SL_MAX_REQUEST_ENTRIES));
    int k = 0;
    const int next = CSystemLoadControl::GetNextPortion(position, total, m_portion.data() + offset, &k,
                                                        m_list.data() + offset, m_layout.entrySize);
    BOOL sent = TRUE;
    if (next != position) {
        position = next;
        WriteNet32(m_portion.data() + m_layout.countOffset, static_cast<std::uint32_t>(k));
        if (m_layout.send(m_layout.messageId, m_portion.data(), m_layout.SizeFor(k)) != 0) {
            // Position 0 makes `more` false below, so a failed send also drops the rest of the
            // list.
            position = 0;
            sent = FALSE;
        }
        log_message(3, m_layout.portionLog, position, total);
    }
    if (position == total)
        log_message(3, m_layout.completedLog, position, total);
    // With 45 entries in portions of 20 the position runs 20, 40, 45. `more` holds after the first
    // two; at 45 the position returns to 0 and both buffers are cleared for the next request.
    more = position != 0 && position != total;
    if (!more) {
        position = 0;
        Clear();
    }
    return sent;
}

BOOL StartUnitRequest(CSystemLoadDlg& dialog, CUnitRequestPortions& portions, std::vector<BYTE>& request)
{
    int count = dialog.Control().m_nSelected;
    if (count == 0) {
        dialog.SetState(0, "Please Select a Gateway Unit");
        return FALSE;
    }
    if (!ConfirmUnitLimit(count))
        return FALSE;
    const UnitRequestLayout& layout = portions.Layout();
    // resize keeps the bytes the caller filled in and zeroes only those it adds. Start copies the
    // full capacity, so the request must have that size by then.
    request.resize(static_cast<std::size_t>(portions.Capacity()), 0);
    const int written = AddCheckedUnits(dialog, request.data(), layout, count);
    // The count is the number of ids really written, which is lower than the selection when fewer
    // checked rows are found.
    WriteHost32(request.data() + layout.countOffset, static_cast<std::uint32_t>(written));
    if (dialog.Control().m_bViaOMC) {
        portions.Start(request.data());
        dialog.Control().m_nPortionPos = 0;
        dialog.SetTimer(SL_PORTION_TIMER, 0);
    }
    dialog.SetState(9, nullptr);
    return TRUE;
}

void OnPortionTimer(CSystemLoadDlg& dialog, CUnitRequestPortions& portions)
{
    // A timer repeats until it is killed; the first one, set with no delay, would otherwise go on
    // firing after the last portion.
    dialog.KillTimer(SL_PORTION_TIMER);
    bool more = false;
    if (!portions.SendNext(dialog.Control().m_nPortionPos, more)) {
        dialog.SetState(12, "Communication Error.");
        return;
    }
    if (more)
        dialog.SetTimer(SL_PORTION_TIMER, SL_PORTION_MS);
}

int CountGUsWaited(CSystemLoadDlg& dialog)
{
    return dialog.CountGUsInStatus(GU_STATUS_ACTIVATION_SENT) +
           dialog.CountGUsInStatus(GU_STATUS_ACTIVATION_ACKED_BY_OMC);
}

const sReceivedMsg* ReceivedReply(LPARAM lParam)
{
    return ReceivedReply(OmcDialogReply::FromParams(0, lParam));
}

const sReceivedMsg* ReceivedReply(const OmcDialogReply& reply)
{
    return reply.received != nullptr && reply.received->data != nullptr ? reply.received : nullptr;
}

bool ReplyHolds(const char* handler, int length, int need)
{
    if (length >= need)
        return true;
    log_error("%s: message of %d bytes is shorter than %d bytes, dropped", handler, length, need);
    return false;
}

OmcAckOutcome HandleUnitsOmcAck(CSystemLoadDlg& dialog, const BYTE* message, int length,
                                const UnitRequestLayout& layout, const char* handler)
{
    if (!ReplyHolds(handler, length, std::max(layout.resultOffset + 1, layout.EntriesOffset())))
        return OmcAckOutcome::Ignored;
    const std::uint32_t entries = ReadNet32(message + layout.countOffset);
    const int count = static_cast<int>(std::min<std::uint32_t>(entries, SL_MAX_REQUEST_ENTRIES));
    const auto result = static_cast<signed char>(message[layout.resultOffset]);
    // A refusal is accepted without its entries, so this check applies only to a result of 0 or
    // more. With the count at byte 13, 20 entries of 3 bytes need 17 + 60 = 77 bytes.
    if (result >= 0 && length < layout.SizeFor(count)) {
        log_error("%s: %u entries do not fit a message of %d bytes, dropped", handler, entries, length);
        return OmcAckOutcome::Ignored;
    }
    const int state = dialog.Control().m_nState;
    // State 10 is accepted as well, because the acknowledgement of the first portion moves the
    // dialog there while later portions are still to be acknowledged.
    if (state != 9 && state != 10)
        return OmcAckOutcome::Ignored;
    if (result < 0) {
        dialog.SetState(12, GetOMCErrorString(result).c_str());
        return OmcAckOutcome::Failed;
    }
    for (int i = 0; i < count; ++i) {
        const BYTE* entry = message + layout.EntriesOffset() + i * layout.entrySize;
        std::uint16_t guIdNet;
        std::memcpy(&guIdNet, entry, sizeof guIdNet);
        // Only units in status 9 are touched, so a repeated acknowledgement cannot take a unit
        // that has already answered back to status 10.
        if (dialog.Control().GetGUStatus(guIdNet) != GU_STATUS_ACTIVATION_SENT)
            continue;
        const auto status = static_cast<signed char>(entry[2]);
        if (status < 0)
            dialog.SetGUFailedWithError(guIdNet, static_cast<char>(status));
        else
            dialog.Control().SetGUStatus(guIdNet, GU_STATUS_ACTIVATION_ACKED_BY_OMC);
    }
    if (CountGUsWaited(dialog) == 0)
        return OmcAckOutcome::AllDone;
    if (dialog.Control().m_nState == 9)
        dialog.SetState(10, nullptr);
    return OmcAckOutcome::Waiting;
}

UnitAnswerOutcome HandleUnitAnswer(CSystemLoadDlg& dialog, const BYTE* message, int length, int entriesOffset,
                                   const char* handler, const char* what, bool* succeeded)
{
    // Two bytes of unit id and one of status are the least an answer must hold.
    if (!ReplyHolds(handler, length, entriesOffset + 3))
        return UnitAnswerOutcome::Mismatch;
    if (dialog.Control().m_nState != 10) {
        log_error("%s: state mismatch %d", handler, dialog.Control().m_nState);
        return UnitAnswerOutcome::Mismatch;
    }
    std::uint16_t guIdNet;
    std::memcpy(&guIdNet, message + entriesOffset, sizeof guIdNet);
    if (dialog.Control().GetGUStatus(guIdNet) == GU_STATUS_ACTIVATION_ACKED_BY_OMC) {
        const auto status = static_cast<signed char>(message[entriesOffset + 2]);
        if (status < 0) {
            dialog.SetGUFailedWithError(guIdNet, static_cast<char>(status));
        } else {
            if (succeeded != nullptr)
                *succeeded = true;
            dialog.SetGUSucceeded(guIdNet, what);
        }
    }
    // This is worked out even when the unit was in another status; such an answer changes no unit
    // but still gets a valid outcome.
    return CountGUsWaited(dialog) == 0 ? UnitAnswerOutcome::AllDone : UnitAnswerOutcome::Waiting;
}
