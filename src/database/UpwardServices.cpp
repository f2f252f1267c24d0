/*
 * Gives the neutral answers used until the application installs its own services, plus one lookup
 * that joins two radio-type calls. Each Make() hands out a new default object as a shared pointer
 * to its interface, so the classes can stay private here. Only the unit-link default acts on
 * anything real, the sockets it closes; none of the defaults keeps state.
 */
#include "database/UpwardServices.h"

#include "baselib/log_core.h"
#include "platform/Socket.h"

namespace {

class DefaultUnitLinks : public IUnitLinks {
public:
    int CloseGUSocket(int& socket, bool taskOwnsSocket) override
    {
        // The caller's own variable comes in by reference, so the -1 stored below makes a repeated
        // call stop here without touching a descriptor.
        if (socket == -1) {
            return -1;
        }
        // The shutdown wakes a receive task that is blocked on the socket, so that it ends.
        ShutdownSocket(socket);
        if (taskOwnsSocket) {
            // The task closes the descriptor itself once it has ended its last receive.
            log_message(2, "CloseServerSock: Socket %u shut down; its receive task closes it.",
                        static_cast<unsigned>(socket));
            socket = -1;
            return 0;
        }
        if (closesocket(socket) == 0) {
            log_message(2, "CloseServerSock: Socket %u closed.", static_cast<unsigned>(socket));
            socket = -1;
        } else {
            // The result is still 0 after a failed close; the caller can tell it only by the
            // number left in socket.
            log_error("Close socket %u failed. Error: %d.", static_cast<unsigned>(socket), WSAGetLastError());
        }
        return 0;
    }

    int SendMessageToGU(WORD guIdNet, const BYTE*, std::size_t) override
    {
        log_error("SendMessageToGU: unit links are not available, message to unit %d not sent", NetToHost16(guIdNet));
        return 1;
    }

    BOOL StartGULink(DWORD) override
    {
        log_error("StartGULink: unit links are not available, no link started");
        return FALSE;
    }
};

class DefaultMainWindowState : public IMainWindowState {
public:
    void RaiseResourcesChangedFlag() override {}
    void RefreshResourceCounter() override {}
    DWORD ReadSelectedUnitIp() override { return 0; }
    void StoreLocalConnectionUnitIp(DWORD) override
    {
        log_message(2, "StoreLocalConnectionUnitIp: main window is not available");
    }
    BOOL GetShowInfoFlag() override { return FALSE; }
    void NotifyResourceRemoved(TerritoryViewOwner, ResourceDBIter, WORD) override {}
    LRESULT SendDataFileNotice(UINT, WPARAM, LPARAM) override { return 0; }
};

class DefaultSettingsReaders : public ISettingsReaders {
public:
    std::string ReadStateName() override { return std::string(); }
    std::string ReadMapPreferencePath() override { return std::string(); }
};

class EmptyRadioTypeTable : public IRadioTypeTable {
public:
    // Under this default ReadRadioTypeName returns false before it would ask for a row name.
    BYTE FindRow(BYTE) override { return RADIO_TYPE_NO_ROW; }
    std::string RowName(int) override { return std::string(); }
};

}  // namespace

std::shared_ptr<IUnitLinks> DefaultService<IUnitLinks>::Make()
{
    return std::make_shared<DefaultUnitLinks>();
}

std::shared_ptr<IMainWindowState> DefaultService<IMainWindowState>::Make()
{
    return std::make_shared<DefaultMainWindowState>();
}

std::shared_ptr<ISettingsReaders> DefaultService<ISettingsReaders>::Make()
{
    return std::make_shared<DefaultSettingsReaders>();
}

std::shared_ptr<IRadioTypeTable> DefaultService<IRadioTypeTable>::Make()
{
    return std::make_shared<EmptyRadioTypeTable>();
}

bool ReadRadioTypeName(BYTE radioType, std::string& name)
{
    // Cleared first, so a false result leaves an empty name, not the caller's previous text.
    name.clear();
    // Holding the shared pointer keeps one table alive for both calls, so the row number is used
    // with the table that gave it.
    std::shared_ptr<IRadioTypeTable> table = ServiceSlot<IRadioTypeTable>::Get();
    BYTE row = table->FindRow(radioType);
    if (row == RADIO_TYPE_NO_ROW)
        return false;
    name = table->RowName(row);
    return true;
}
