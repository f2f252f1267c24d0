// A message-box answerer for tests: answers from a queue (then with a default answer), or holds a box open
// first, and records every box asked for, with the thread it was shown on. Installs itself for its scope.
#pragma once

#include "platform/Prompts.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct RecordedMessageBox {
    MessageBoxRequest request;
    DWORD threadId = 0;
    bool onGuiThread = false;
    // Held open (HoldOpen), and whether it was still open when its release condition came true.
    bool heldOpen = false;
    bool releasedWhileOpen = false;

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
    // The next box whose text holds textPart (any box when empty) stays open like a box nobody answers: its modal
    // loop runs the GUI thread's messages, timers and queued calls until released() is true or maxMs passed, and
    // only then is it answered as usual (the queue, else the default).
    void HoldOpen(const std::string& textPart, std::function<bool()> released, int maxMs = 30000);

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
