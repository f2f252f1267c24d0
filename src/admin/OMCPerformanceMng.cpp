/*
 * Lets one performance reply through at a time and shows its body in a modal sheet of three pages.
 * SetReplyAwaited(true) has to come before the reply arrives; HandlePerformanceReply uses the flag
 * up, so a further reply is ignored until it is set again. The flag is shared by all instances,
 * and constructing one clears it.
 */
#include "admin/OMCPerformanceMng.h"

#include "admin/OMCPerformancePages.h"
#include "platform/PropertySheet.h"

#include <atomic>

namespace {

std::atomic<bool> g_replyAwaited{false};
constexpr std::size_t kHeaderSize = 8;
constexpr BYTE kPerformanceMessageId = 7;

}  // namespace

COMCPerformanceMng::COMCPerformanceMng()
{
    g_replyAwaited = false;
}

COMCPerformanceMng::~COMCPerformanceMng() = default;

void COMCPerformanceMng::SetReplyAwaited(bool awaited)
{
    g_replyAwaited = awaited;
}

bool COMCPerformanceMng::IsReplyAwaited()
{
    return g_replyAwaited;
}

void COMCPerformanceMng::HandlePerformanceReply(const BYTE* message, std::size_t length, CWnd* parent)
{
    // The length test precedes the read of message[1]. A rejected message leaves the flag set, so
    // the awaited reply can still come.
    if (message == nullptr || length < kHeaderSize || !g_replyAwaited || message[1] != kPerformanceMessageId)
        return;
    // Cleared before the sheet opens, because DoModal returns only after the user has closed it.
    g_replyAwaited = false;
    ShowPerformanceSheet(message + kHeaderSize, length - kHeaderSize, parent);
}

void COMCPerformanceMng::ShowPerformanceSheet(const BYTE* body, std::size_t length, CWnd* parent)
{
    CPropertySheet sheet("OMC Performance Management", parent);
    CConnectionsInfoPage connections;
    CConferenceInfoPage conferences;
    CSystemUsagePage usage;
    sheet.AddPage(&connections);
    sheet.AddPage(&conferences);
    sheet.AddPage(&usage);
    // The texts are stored before DoModal, since the pages' data exchange copies them into the
    // edits.
    connections.SetPerformanceData(body, length);
    conferences.SetPerformanceData(body, length);
    usage.SetPerformanceData(body, length);
    sheet.DoModal();
}
