// Test support for the OMC link: a main window that records what the link posts and sends to it, a bounded
// wait that keeps the GUI thread's messages flowing, and the link's start state.
#pragma once

#include "comm/OmcClient.h"
#include "comm/OmcConnection.h"
#include "comm/OmcGroups.h"
#include "comm/OmcMainWindow.h"
#include "comm/OmcMessages.h"
#include "platform/GuiWait.h"
#include "platform/Sync.h"
#include "platform/Wnd.h"
#include "support/DialogDriver.h"
#include "support/PlainWindow.h"

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace omctest {

// Runs the GUI thread's events until pred holds or timeoutMs has passed (the shared test helper). Returns pred().
using ::PumpUntil;

// Runs the GUI thread's events for a while (to let anything that should not come show up).
inline void PumpFor(int ms)
{
    DWORD start = GetTickCount();
    while (GetTickCount() - start < static_cast<DWORD>(ms)) {
        PumpWaitingMessages();
        Sleep(1);
    }
}

struct RecordedMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::string data;  // the bytes wParam pointed at, for messages whose data size the test named
};

// The main window as the OMC link sees it.
class RecordingWindow : public CWnd {
public:
    RecordingWindow() { AttachPlainWidget(*this); }

    // Bytes to copy from wParam (data messages) or lParam (dialog messages) when message arrives.
    std::map<UINT, std::size_t> wParamDataSize;
    std::map<UINT, std::size_t> lParamDataSize;
    // Messages whose wParam is a received message (const sReceivedMsg*): its bytes, as far as its length, are kept.
    std::set<UINT> wParamReceived;
    // Called for WM_TCP_TASK_EXIT (after it was recorded).
    std::function<void(int reason)> onTaskExit;

    std::vector<RecordedMessage> Messages() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_messages;
    }
    std::vector<RecordedMessage> Of(UINT message) const
    {
        std::vector<RecordedMessage> found;
        for (const auto& each : Messages())
            if (each.message == message)
                found.push_back(each);
        return found;
    }
    int Count(UINT message) const { return static_cast<int>(Of(message).size()); }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_messages.clear();
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message < WM_USER)
            return CWnd::WindowProc(message, wParam, lParam);
        RecordedMessage recorded{message, wParam, lParam, {}};
        if (auto size = wParamDataSize.find(message); size != wParamDataSize.end())
            recorded.data.assign(reinterpret_cast<const char*>(wParam), size->second);
        if (auto size = lParamDataSize.find(message); size != lParamDataSize.end())
            recorded.data.assign(reinterpret_cast<const char*>(lParam), size->second);
        if (wParamReceived.count(message) != 0 && wParam != 0) {
            const auto* received = reinterpret_cast<const sReceivedMsg*>(wParam);
            recorded.data.assign(received->data, static_cast<std::size_t>(received->length));
        }
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_messages.push_back(recorded);
        }
        if (message == WM_TCP_TASK_EXIT && onTaskExit)
            onTaskExit(static_cast<int>(static_cast<LPARAM>(wParam)));
        return 0;
    }

private:
    mutable std::mutex m_lock;
    std::vector<RecordedMessage> m_messages;
};

inline std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values)
        bytes += static_cast<char>(value);
    return bytes;
}

// A message of the group and id: the 8-byte header (version 3), then body, padded with zeros to size.
inline std::string Message(int group, int id, std::size_t size, const std::string& body = "")
{
    std::string message = Bytes({group, id, 3, 0, 0, 0, 0, 0}) + body;
    if (message.size() < size)
        message.resize(size, '\0');
    return message;
}

inline std::string FixedText(const std::string& text, std::size_t size)
{
    std::string field = text;
    field.resize(size, '\0');
    return field;
}

}  // namespace omctest
