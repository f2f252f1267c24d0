// CSystemLoadControl: the window-free core of the system-load dialogs. It holds the gateway-unit rows, the per-unit
// status of the running operation, the sixteen operation states with their time-outs, and the field states that the
// dialog shows. The dialog drives it and renders what it holds; tests drive it directly.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Per-unit status of the running operation.
class CBaseRoutingTbl;
struct sResourceTerritory;

enum : int {
    GU_STATUS_SELECTED = 0,
    GU_STATUS_DOWNLOAD_SENT = 6,
    GU_STATUS_DOWNLOAD_ACKED_BY_OMC = 7,
    GU_STATUS_DOWNLOADING = 8,
    GU_STATUS_ACTIVATION_SENT = 9,
    GU_STATUS_ACTIVATION_ACKED_BY_OMC = 10,
    GU_STATUS_SUCCEEDED = 11,
    GU_STATUS_FAILED = 12,
};

// Images of the status image list; 66 stands for no image.
enum : int {
    SL_IMAGE_SUCCESS = 0,
    SL_IMAGE_FAILED = 1,
    SL_IMAGE_IN_PROGRESS = 2,
    SL_IMAGE_RADIO_ONLINE = 3,
    SL_IMAGE_WORKSTATION_ONLINE = 4,
    SL_IMAGE_RADIO_OFFLINE = 5,
    SL_IMAGE_WORKSTATION_OFFLINE = 6,
    SL_IMAGE_NONE = 66,
};

constexpr int SL_PORTION_SIZE = 20;
constexpr int SL_PORTION_MS = 2000;

// A script's choice of units: count 11 means every unit in the list, else up to ten dotted IP texts.
#pragma pack(push, 1)
struct sSystemLoadScriptCmd {
    unsigned char unitCount;
    char unitIp[10][20];
};
#pragma pack(pop)
static_assert(sizeof(sSystemLoadScriptCmd) == 201);
constexpr unsigned char SL_SCRIPT_ALL_UNITS = 11;

// One row of the gateway-unit list.
struct SystemLoadRow {
    std::uint16_t guIdNet = 0;  // network order, the row's data
    std::uint32_t ipNet = 0;
    std::string idText;
    std::string ipText;
    std::string psapProxy;
    std::string county;
    std::string region;
    int deviceImage = SL_IMAGE_RADIO_ONLINE;
    bool checked = false;
    bool selected = false;
    int statusImage = SL_IMAGE_NONE;
    std::string statusText;
    unsigned char lastError = 0;
};

// What the dialog's controls show; recomputed on every state change.
struct SystemLoadFields {
    bool versionListEnabled = true;
    bool guListEnabled = true;
    bool selectAllEnabled = true;
    bool forcedEnabled = true;
    bool installEnabled = true;
    bool removeEnabled = true;
    bool downloadEnabled = true;
    bool activateEnabled = true;
    bool setActiveEnabled = true;
    bool propertiesEnabled = true;
    bool clearStatusEnabled = true;
    bool resetFailedEnabled = false;
    bool saveEnabled = false;
    bool audioKeyEnabled = false;
    bool progressEnabled = false;
    bool headerEnabled = true;
    bool filterEnabled = true;
    bool downloadShown = true;
    bool cancelShown = false;
    bool cancelEnabled = false;
    bool resetFailedShown = false;
};

enum class SystemLoadProgress { Unchanged, Reset, Start, Stop };

class CSystemLoadControl {
public:
    // States.
    void SetState(int state, const char* text);
    void OnTimer(unsigned int id);
    void ReportFinalResult(const char* what, int succeeded);
    int CountGUsInStatus(int status) const;
    int FailGUsInStatus(int status, const char* reason);

    // Per-unit results.
    bool SetGUSucceeded(std::uint16_t guIdNet, const char* what);
    void SetGUFailed(std::uint16_t guIdNet, const char* reason);
    void SetGUFailedWithError(std::uint16_t guIdNet, char code);
    void SetGUStatus(std::uint16_t guIdNet, int status);
    int GetGUStatus(std::uint16_t guIdNet) const;
    void ClearGUStatus();
    bool HasGUStatus(std::uint16_t guIdNet) const { return m_guStatus[guIdNet] != kNoStatus; }

    // Rebuilds the rows from the unit index of the database: one row per unit in the filter and known to the unit
    // store; a unit that takes part in the operation, the preselected unit, or every unit with "Select all" comes
    // back checked.
    using TerritoryFilter = std::function<bool(const sResourceTerritory&)>;
    void FillRows(CBaseRoutingTbl& db, const TerritoryFilter& inFilter);

    // Selection.
    void CountSelectedGUs();
    void MarkSelectedInProgress();
    bool AcceptCheckChange(int row, bool checked);
    void PrepareResetFailed();
    void ClearStatusColumn();
    void SelectAll(bool on);
    int PortionTimeMs() const;
    int ProgressPercent() const;

    // Script mode: checks the units the command names (every unit for SL_SCRIPT_ALL_UNITS) and selects row 0.
    void SelectScriptUnits(const sSystemLoadScriptCmd& command);
    static bool IsScriptUnitIp(const sSystemLoadScriptCmd& command, const std::string& ipText);
    static void FormatMissingScriptUnits(const sSystemLoadScriptCmd& command, std::string& text);

    // Closing: the question to ask before the window goes, or null for none.
    const char* CloseQuestion() const;

    // Sends the next portion: copies up to SL_PORTION_SIZE items from item `sent` of `src` into `dest`.
    static int GetNextPortion(int sent, int total, void* dest, int* count, const void* src, int itemSize);

    std::vector<SystemLoadRow>& Rows() { return m_rows; }
    const std::vector<SystemLoadRow>& Rows() const { return m_rows; }
    int FindRow(std::uint16_t guIdNet) const;

    int m_nState = 0;
    unsigned int m_nTimerId = 0;
    int m_nTimerMs = 0;
    SystemLoadProgress m_progress = SystemLoadProgress::Reset;
    int m_nProgressMs = 0;
    std::string m_strStatus;
    SystemLoadFields m_fields;

    bool m_bViaOMC = false;
    bool m_bAuxFiles = false;
    bool m_bScriptMode = false;
    bool m_bAudioEncrypted = false;
    bool m_bSelectAll = false;
    bool m_bWorkstationsOnly = false;
    bool m_bInstalled = false;
    std::string m_strInstallText;
    std::uint16_t m_preselectedGUIdNet = 0xFFFF;
    int m_nActivationWaitMs = 0;
    int m_nDownloadWaitMs = 0;
    int m_nSelected = 0;
    int m_nCompleted = 0;
    int m_nFailed = 0;
    int m_nExcluded = 0;
    int m_nPortionPos = 0;
    std::vector<int> m_ids;

private:
    void EnableFieldsByNewState(int state);
    void SetRowFailedLook(SystemLoadRow& row, const char* reason);
    void ShowProgressStatus();
    void SortByStatusImage();

    std::vector<SystemLoadRow> m_rows;
    // Unit ids are 16 bits: the per-unit status and the row index are tables with a place for every id, so that
    // the answers of a many-unit operation look their unit up without a search.
    static constexpr std::size_t kUnitIds = 0x10000;
    static constexpr int kNoStatus = INT_MIN;
    // The status of each unit id (network order) taking part; kNoStatus for the others.
    std::vector<int> m_guStatus = std::vector<int>(kUnitIds, kNoStatus);
    // How many units hold each status value (values outside the table are counted by a walk).
    std::array<int, 16> m_statusCounts{};
    // Row of each unit id (-1: none); checked on every look-up and rebuilt when it no longer matches the rows.
    mutable std::vector<int> m_rowIndex = std::vector<int>(kUnitIds, -1);
};
