// The main window's busy field: a progress control writes its busy value into it while it runs and clears it
// when it stops or ends; while the field is 1 the main window shows the wait cursor on every message.
// The progress controls reach the field through this service; the main window installs itself as the
// service when it is made. Until then the default is a plain field.
#pragma once

#include "platform/Services.h"

#include <memory>

class IMainWindowBusy {
public:
    virtual ~IMainWindowBusy() = default;
    virtual void SetBusy(int value) = 0;
    virtual int GetBusy() const = 0;
};

template <> struct DefaultService<IMainWindowBusy> {
    static std::shared_ptr<IMainWindowBusy> Make();
};

void SetMainWindowBusy(int value);
int GetMainWindowBusy();
