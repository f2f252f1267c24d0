// A message-box answerer for tests: answers from a queue (then with a default answer) and records every
// box asked for, with the thread it was shown on. Installs itself for its scope.
#pragma once

#include "platform/Prompts.h"

#include <memory>
#include <vector>

struct RecordedMessageBox {
    MessageBoxRequest request;
    DWORD threadId = 0;
    bool onGuiThread = false;

    UINT Icon() const { return request.type & MB_ICONMASK; }
    UINT Buttons() const { return request.type & MB_TYPEMASK; }
};

class ScriptedMessageBoxes {
public:
    // defaultAnswer 0: the box's first button (IDOK, IDYES, IDABORT or IDRETRY).
    explicit ScriptedMessageBoxes(int defaultAnswer = 0);
    ~ScriptedMessageBoxes();
    ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
    ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

    // Answers the next boxes, in order.
    void Answer(int id);
    void SetDefaultAnswer(int id);

    std::vector<RecordedMessageBox> Requests() const;
    size_t Count() const;
    RecordedMessageBox Last() const;  // an empty record when there was none
    void Clear();

    class Service;

private:
    std::shared_ptr<Service> m_service;
    std::shared_ptr<IMessageBoxService> m_previous;
};

// The answerer outside any test's own: a box that no test expects fails the running test (its text and caption
// are reported) and is answered with its first button. test_main installs it for the whole run.
class UnexpectedMessageBoxes {
public:
    UnexpectedMessageBoxes();
    ~UnexpectedMessageBoxes();
    UnexpectedMessageBoxes(const UnexpectedMessageBoxes&) = delete;
    UnexpectedMessageBoxes& operator=(const UnexpectedMessageBoxes&) = delete;

private:
    std::shared_ptr<IMessageBoxService> m_previous;
};
