#include "support/ScriptedMessageBoxes.h"

#include "platform/Messages.h"
#include "platform/Sync.h"

#include <deque>
#include <gtest/gtest.h>
#include <mutex>

class ScriptedMessageBoxes::Service : public IMessageBoxService {
public:
    int Show(const MessageBoxRequest& request) override
    {
        std::lock_guard<std::mutex> guard(lock);
        recorded.push_back(RecordedMessageBox{request, GetCurrentThreadId(), IsGuiThread()});
        if (!answers.empty()) {
            int answer = answers.front();
            answers.pop_front();
            return answer;
        }
        return defaultAnswer != 0 ? defaultAnswer : FirstButton(request.type);
    }

    static int FirstButton(UINT type)
    {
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

    mutable std::mutex lock;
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
