// The OMC's system-parameters versions (group 17) as the system-load dialogs use them: the version list, a
// version's details into a held record, installing the held record as a new version, and the answers to those.
#pragma once

#include "config/SystemParams.h"
#include "database/SystemParamsRecord.h"
#include "sysload/SystemLoadDlg.h"

#include <cstdint>
#include <string>

constexpr BYTE INSTALL_OMC_SYSTEM_PARAMS = 0;
constexpr BYTE GET_OMC_SYSTEM_PARAMS_LIST = 2;
constexpr BYTE GET_OMC_SYSTEM_PARAMS_DETAILS = 3;
constexpr BYTE SET_ACTIVE_OMC_SYSTEM_PARAMS = 6;
constexpr int SYSTEM_PARAMS_DETAILS_SIZE = 2256;
constexpr int SYSTEM_PARAMS_LIST_ENTRY_SIZE = 7;
constexpr const char* SELECT_SYSTEM_PARAMS_TEXT = "Please select a System Parameters Version from the list!";

class CSystemParamsVersions {
public:
    explicit CSystemParamsVersions(CSystemLoadDlg& dialog) : m_dialog(dialog) {}

    BOOL GetVersionList();
    // FALSE (with the selection text) when no version is selected.
    BOOL ViewVersionDetails(std::uint16_t versionId);
    // Sends the held record (host order) as a new version.
    BOOL InstallSystemParamsVersion();

    // The answers, each read within its received length: an answer too short for what it says is logged and
    // dropped. The list returns the row to select (-1 when the list was not taken); `selectId` (0 = none) names a
    // version whose row is preferred.
    int OnListAnswer(const BYTE* message, int length, std::uint16_t selectId);
    void OnInstallAnswer(const BYTE* message, int length);
    // TRUE when the details arrived and the held record (host order) holds them.
    BOOL OnDetailsAnswer(const BYTE* message, int length);
    // Shows the held record in the "System Parameters" sheet; IDOK when the operator left it with OK.
    INT_PTR ShowRecord(BOOL viewOnly);
    // After a missing install answer: the offer to keep the record in the temporary file.
    void OfferTempFileSave();
    void CloseSheet() { m_holder.CloseDialog(); }

    sSystemParamsRecord& Record() { return m_record; }
    std::uint16_t m_lastInstalledId = 0;

private:
    BOOL Send(BYTE id, BYTE* message, int length);

    CSystemLoadDlg& m_dialog;
    CSystemParams m_holder;
    sSystemParamsRecord m_record{};
    sSystemParamsRecord m_sentRecord{};
};

// Releases a sender waiting on the dialog's answer handler.
void ReleaseSender();
