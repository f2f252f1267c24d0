// Scripted answers to the upward services of database/UpwardServices.h for tests that have no real answerer at hand:
// each operation runs the function a test sets, and an unset one does what the default does. Install them with
// ScopedService; where the real answerer exists (the main window, the unit links, the settings table and the profile
// manager) a test installs that instead.
#pragma once

#include "database/UpwardServices.h"

#include <functional>
#include <memory>
#include <string>

// Each call tests its std::function before using it, because calling an empty one throws
// std::bad_function_call. A test can therefore script one operation and leave the other two to the
// default service.
class ScriptedUnitLinks : public IUnitLinks {
public:
    // The socket comes by reference, so a script can change the caller's variable, for example to
    // mark it closed.
    std::function<int(int& socket, bool taskOwnsSocket)> close;
    std::function<int(WORD guIdNet, const BYTE* message, std::size_t length)> send;
    std::function<BOOL(DWORD ipNet)> start;

    int CloseGUSocket(int& socket, bool taskOwnsSocket) override
    {
        return close ? close(socket, taskOwnsSocket) : m_default->CloseGUSocket(socket, taskOwnsSocket);
    }
    int SendMessageToGU(WORD guIdNet, const BYTE* message, std::size_t length) override
    {
        return send ? send(guIdNet, message, length) : m_default->SendMessageToGU(guIdNet, message, length);
    }
    BOOL StartGULink(DWORD ipNet) override { return start ? start(ipNet) : m_default->StartGULink(ipNet); }

private:
    // Made with the double and kept for its life, so calls without a script all reach the same
    // object.
    std::shared_ptr<IUnitLinks> m_default = DefaultService<IUnitLinks>::Make();
};

// Unset notifications are dropped and unset queries answer 0 or FALSE, so a test sets just the
// functions it looks at. They are looked up at the time of the call, so a test may set or replace
// them after the double is installed.
class ScriptedMainWindowState : public IMainWindowState {
public:
    std::function<void()> resourcesChanged;
    std::function<void()> counterRefreshed;
    std::function<DWORD()> selectedUnitIp;
    std::function<void(DWORD ipNet)> localConnectionUnitIp;
    std::function<BOOL()> showInfo;
    std::function<void(TerritoryViewOwner owner, ResourceDBIter resource, WORD resIdNet)> resourceRemoved;
    // The result goes back to the sender of the notice, so a test can script a refusal as well as
    // watch the call.
    std::function<LRESULT(UINT message, WPARAM wParam, LPARAM lParam)> dataFileNotice;

    void RaiseResourcesChangedFlag() override
    {
        if (resourcesChanged)
            resourcesChanged();
    }
    void RefreshResourceCounter() override
    {
        if (counterRefreshed)
            counterRefreshed();
    }
    DWORD ReadSelectedUnitIp() override { return selectedUnitIp ? selectedUnitIp() : 0; }
    void StoreLocalConnectionUnitIp(DWORD ipNet) override
    {
        if (localConnectionUnitIp)
            localConnectionUnitIp(ipNet);
    }
    BOOL GetShowInfoFlag() override { return showInfo ? showInfo() : FALSE; }
    void NotifyResourceRemoved(TerritoryViewOwner owner, ResourceDBIter resource, WORD resIdNet) override
    {
        if (resourceRemoved)
            resourceRemoved(owner, resource, resIdNet);
    }
    LRESULT SendDataFileNotice(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        return dataFileNotice ? dataFileNotice(message, wParam, lParam) : 0;
    }
};

// Both readers give an empty string while unset, and setting one does not affect the other.
class ScriptedSettingsReaders : public ISettingsReaders {
public:
    std::function<std::string()> stateName;
    std::function<std::string()> mapPreferencePath;

    std::string ReadStateName() override { return stateName ? stateName() : std::string(); }
    std::string ReadMapPreferencePath() override { return mapPreferencePath ? mapPreferencePath() : std::string(); }
};

// Takes both functions at construction and keeps them private, so unlike the other doubles here it
// cannot be rescripted later. Either may be empty.
class ScriptedRadioTypeTable : public IRadioTypeTable {
public:
    // The functions are stored for the double's life, so whatever their lambdas capture by
    // reference must live at least as long.
    ScriptedRadioTypeTable(std::function<BYTE(BYTE radioType)> findRow, std::function<std::string(int row)> rowName)
        : m_findRow(std::move(findRow)), m_rowName(std::move(rowName))
    {
    }
    // An unset lookup answers RADIO_TYPE_NO_ROW and not 0, since 0 could be taken for a row
    // number.
    BYTE FindRow(BYTE radioType) override { return m_findRow ? m_findRow(radioType) : RADIO_TYPE_NO_ROW; }
    std::string RowName(int row) override { return m_rowName ? m_rowName(row) : std::string(); }

private:
    std::function<BYTE(BYTE)> m_findRow;
    std::function<std::string(int)> m_rowName;
};
