// A unit tree for the manager's tests: it records each call by name with the data and sender it was handed, keeps
// the records it was given to show and answers the selected resource it is told. Installed for the life of the
// object.
#pragma once

#include "config/ManageCardConfig.h"
#include "platform/Services.h"

#include <memory>
#include <string>
#include <vector>

class RecordingUnitTree : public IUnitTree {
public:
    void ShowConnectAllProgress(const char*, const char*) override { calls.push_back("connect-all progress"); }
    void RebuildRows() override { calls.push_back("rows"); }
    void HandleGUConnected(DWORD, int) override { calls.push_back("connected"); }
    HWND Window() override { return NULL_HWND; }
    void RefreshUnit(WORD, const DBConfigUpdate*) override { calls.push_back("refresh unit"); }
    void RebuildTree(WORD) override { calls.push_back("rebuild tree"); }
    int RemoveSelectedGU() override
    {
        calls.push_back("remove");
        return -1;
    }
    WORD SelectedUnitId() override { return 0xFFFF; }
    int SelectedResource() override { return selectedResource; }
    void ShowRadioCmdButtons(const BYTE* reply) override
    {
        calls.push_back("radio command");
        lastData = reply;
    }
    void RadioProgButtonsReply(BYTE* report) override
    {
        calls.push_back(report != nullptr ? "report" : "no report");
        lastData = report;
    }
    int DynamicButtonsInactive(const BYTE* report) override
    {
        calls.push_back("inactive");
        lastData = report;
        return 1;
    }
    int DetectRadioCmdMode(BYTE* data, DWORD senderNet) override
    {
        calls.push_back("detect");
        lastData = data;
        lastSender = senderNet;
        return 1;
    }
    int UpdateDisplayRadio(BYTE* data, DWORD senderNet) override
    {
        calls.push_back("display");
        lastData = data;
        lastSender = senderNet;
        return 1;
    }
    int EnableProgramButtonsKeys() override
    {
        calls.push_back("keys");
        return 1;
    }
    void SendShortRoutingData() override { calls.push_back("short routing data"); }
    void SetGUConfiguration(const DBConfigUpdate& record) override
    {
        calls.push_back("configuration");
        shownRecords.push_back(record);
    }
    void ClearView() override { calls.push_back("clear view"); }

    std::vector<std::string> calls;
    const BYTE* lastData = nullptr;
    DWORD lastSender = 0;
    int selectedResource = -1;  // network order, -1: none
    std::vector<DBConfigUpdate> shownRecords;
};

// Installs a recording unit tree for a scope; the default (no tree) comes back afterwards.
class ScopedRecordingUnitTree {
public:
    ScopedRecordingUnitTree() : m_tree(std::make_shared<RecordingUnitTree>()), m_scope(m_tree) {}
    RecordingUnitTree& operator*() { return *m_tree; }
    RecordingUnitTree* operator->() { return m_tree.get(); }

private:
    std::shared_ptr<RecordingUnitTree> m_tree;
    ScopedService<IUnitTree> m_scope;
};
