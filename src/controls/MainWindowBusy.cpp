/*
 * Looks the service up in its slot on each read or write, so no pointer to it is kept here; the
 * default implementation merely stores the number.
 */
#include "controls/MainWindowBusy.h"

namespace {

class PlainBusyField : public IMainWindowBusy {
public:
    void SetBusy(int value) override { m_value = value; }
    int GetBusy() const override { return m_value; }

private:
    int m_value = 0;
};

}  // namespace

std::shared_ptr<IMainWindowBusy> DefaultService<IMainWindowBusy>::Make()
{
    return std::make_shared<PlainBusyField>();
}

void SetMainWindowBusy(int value)
{
    ServiceSlot<IMainWindowBusy>::Get()->SetBusy(value);
}

int GetMainWindowBusy()
{
    return ServiceSlot<IMainWindowBusy>::Get()->GetBusy();
}
