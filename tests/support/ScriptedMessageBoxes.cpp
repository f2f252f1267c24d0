/*
 * Replaces the message-box service for a scope, so that code and not a user answers the boxes. The
 * scripted service records a request, may keep it open by pumping messages, and then picks a
 * queued, default or first-button answer; the failing one reports a test failure at once. Both put
 * back the service they displaced when destroyed, so nested instances must end in reverse order of
 * creation. One mutex guards the scripted state, so Show and the test's own calls may come from
 * different threads.
 */
#include "support/ScriptedMessageBoxes.h"

#include "platform/Messages.h"
#include "platform/Sync.h"
#include "support/DialogDriver.h"

#include <deque>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <utility>

class ScriptedMessageBoxes::Service : public IMessageBoxService {
public:
    int Show(const MessageBoxRequest& request) override
    {
        HeldBox held;
        std::size_t index = 0;
        {
            std::lock_guard<std::mutex> guard(lock);
            // The position is kept, not a reference: boxes shown during the hold append to the
            // vector and may move its elements.
            index = recorded.size();
            recorded.push_back(RecordedMessageBox{request, GetCurrentThreadId(), IsGuiThread()});
            if (hold && request.text.find(hold->textPart) != std::string::npos) {
                // Taking the hold out before pumping makes it work once, so a nested box with the
                // same text is not held too.
                held = std::move(*hold);
                hold.reset();
                recorded[index].heldOpen = true;
            }
        }
        if (held.released) {
            // Not under the lock: boxes asked for meanwhile are shown inside this one's loop.
            const bool released = PumpUntil(held.released, held.maxMs);
            std::lock_guard<std::mutex> guard(lock);
            recorded[index].releasedWhileOpen = released;
        }
        return Answer(request);
    }

    // Takes the lock itself, so Show must have let go of it: the mutex is not recursive. With IDNO
    // queued and default 0, a yes/no box gets IDNO and the next one IDYES.
    int Answer(const MessageBoxRequest& request)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!answers.empty()) {
            int answer = answers.front();
            answers.pop_front();
            return answer;
        }
        return defaultAnswer != 0 ? defaultAnswer : FirstButton(request.type);
    }

    static int FirstButton(UINT type)
    {
        // The mask drops the icon bits, so MB_YESNO | MB_ICONQUESTION still picks the yes/no case.
        switch (type & MB_TYPEMASK) {
        case MB_YESNO:
        case MB_YESNOCANCEL:
            return IDYES;
        case MB_ABORTRETRYIGNORE:
            return IDABORT;
        case MB_RETRYCANCEL:
            return IDRETRY;
        default:
            return IDOK;
        }
    }

    struct HeldBox {
        std::string textPart;
        std::function<bool()> released;
        int maxMs = 0;
    };

    mutable std::mutex lock;
    std::optional<HeldBox> hold;
    std::deque<int> answers;
    int defaultAnswer = 0;
    std::vector<RecordedMessageBox> recorded;
};

ScriptedMessageBoxes::ScriptedMessageBoxes(int defaultAnswer) : m_service(std::make_shared<Service>())
{
    m_service->defaultAnswer = defaultAnswer;
    m_previous = SetMessageBoxService(m_service);
}

ScriptedMessageBoxes::~ScriptedMessageBoxes()
{
    SetMessageBoxService(m_previous);
}

void ScriptedMessageBoxes::Answer(int id)
{
    std::lock_guard<std::mutex> guard(m_service->lock);
    m_service->answers.push_back(id);
}

void ScriptedMessageBoxes::SetDefaultAnswer(int id)
{
    std::lock_guard<std::mutex> guard(m_service->lock);
    m_service->defaultAnswer = id;
}

void ScriptedMessageBoxes::HoldOpen(const std::string& textPart, std::function<bool()> released, int maxMs)
{
    std::lock_guard<std::mutex> guard(m_service->lock);
    // A new hold replaces one still waiting; they do not queue up as answers do.
    m_service->hold = Service::HeldBox{textPart, std::move(released), maxMs};
}

std::vector<RecordedMessageBox> ScriptedMessageBoxes::Requests() const
{
    std::lock_guard<std::mutex> guard(m_service->lock);
    return m_service->recorded;
}

size_t ScriptedMessageBoxes::Count() const
{
    std::lock_guard<std::mutex> guard(m_service->lock);
    return m_service->recorded.size();
}

RecordedMessageBox ScriptedMessageBoxes::Last() const
{
    std::lock_guard<std::mutex> guard(m_service->lock);
    return m_service->recorded.empty() ? RecordedMessageBox{} : m_service->recorded.back();
}

void ScriptedMessageBoxes::Clear()
{
    std::lock_guard<std::mutex> guard(m_service->lock);
    // Only the record goes: queued answers, the default and a waiting hold stay.
    m_service->recorded.clear();
}

namespace {

class FailingMessageBoxes : public IMessageBoxService {
public:
    int Show(const MessageBoxRequest& request) override
    {
        ADD_FAILURE() << "Unexpected message box \"" << request.caption << "\": " << request.text;
        return ScriptedMessageBoxes::Service::FirstButton(request.type);
    }
};

}  // namespace

UnexpectedMessageBoxes::UnexpectedMessageBoxes()
{
    m_previous = SetMessageBoxService(std::make_shared<FailingMessageBoxes>());
}

UnexpectedMessageBoxes::~UnexpectedMessageBoxes()
{
    SetMessageBoxService(m_previous);
}
