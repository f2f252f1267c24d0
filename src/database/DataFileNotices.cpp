/*
 * Forwards notices to one replaceable sender kept under a lock.
 */
#include "database/DataFileNotices.h"

#include <mutex>
#include <utility>

namespace {

std::mutex g_lock;
DataFileNoticeSender g_sender;

}  // namespace

void SetDataFileNoticeSender(DataFileNoticeSender sender)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_sender = std::move(sender);
}

LRESULT SendDataFileNotice(UINT message, WPARAM wParam, LPARAM lParam)
{
    DataFileNoticeSender sender;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // Copied so the call runs unlocked: a sender that calls back in here would otherwise
        // deadlock.
        sender = g_sender;
    }
    return sender ? sender(message, wParam, lParam) : 0;
}
