// CReleaseLoadDlg ("GU SW Release Load"): downloads a release the OMC holds to many gateway units, activates it on
// them at a chosen time and cancels a running download. Through the OMC the unit ids go out in portions of 20 on
// the portion timers; directly, each unit gets its own datagram with the FTP site it fetches the release from. The
// answers come back as WM_USER+30 and move each unit through the per-unit states to the final report.
#pragma once

#include "comm/CommMessages.h"
#include "sysload/ReleaseLoadMessages.h"
#include "sysload/SystemLoadDlg.h"

#include <deque>
#include <string>
#include <vector>

struct LoadAnswer;
struct LoadAnswerEntry;
enum class OmcDialog;

// Portion timers.
constexpr UINT_PTR SL_TIMER_ACTIVATE_PORTION = 17;
constexpr UINT_PTR SL_TIMER_DOWNLOAD_PORTION = 18;
constexpr UINT_PTR SL_TIMER_CANCEL_PORTION = 19;
constexpr int SL_DOWNLOAD_PORTION_GAP_MS = 180000;
constexpr int SL_PORTION_GAP_MS = 2000;
// A completion with this result counts as success.
constexpr signed char SL_RESULT_ALREADY_LOADED = -53;

class CReleaseLoadDlg : public CSystemLoadDlg {
public:
    CReleaseLoadDlg();
    ~CReleaseLoadDlg() override;

    BOOL OnInitDialog() override;
    BOOL GetVersionList() override;
    BOOL OnDownload() override;
    BOOL OnActivate() override;
    BOOL OnCancelOperation() override;
    BOOL RemoveVersion() override;
    BOOL ViewVersionDetails() override { return FALSE; }
    // Sends one download portion to the OMC: 0, or -1 on a send failure.
    virtual int SendDownloadPortion(BYTE* portion, int length);

    // WM_USER+30: an answer of the OMC or a unit, with its received length.
    LRESULT OnGuReleaseLoadMsg(const OmcDialogReply& reply);
    // Dispatches an answer by its message id.
    virtual void HandleLoadAnswer(int id, const BYTE* message, int length);
    void OnTimer(UINT_PTR id);

    // The units the OMC has not been sent yet, in blocks after the one being sent.
    std::size_t QueuedBlocks() const;

protected:
    // The window the OMC link hands group-14 answers to.
    virtual OmcDialog AnswerSlot() const;
    // An answer to parse into, with the room of the entries of the answers before it; hand it back to
    // m_spareAnswer when handled.
    LoadAnswer TakeSpareAnswer();
    LoadAnswer m_spareAnswer;
    void OnReleaseList(const BYTE* message, int length);
    void HandleGuRelDnldOmcAckMsg(const LoadAnswer& answer);
    void HandleGuRelDnldMsg(const LoadAnswer& answer);
    void HandleGuRelDnldCompleteMsg(const LoadAnswer& answer);
    void HandleGuRelActivateOmcAckMsg(const LoadAnswer& answer);
    void HandleGuRelActivateMsg(const LoadAnswer& answer);
    void HandleGuRelCancelMsg(const LoadAnswer& answer);
    void UpdateLoadProgress();

    DECLARE_MESSAGE_MAP()

private:
    // One request kind: where its count and items sit, and how its portions go out.
    struct PortionJob {
        UINT_PTR timerId;
        int itemsAt;
        int countAt;
        int itemSize;
        int gapMs;
        std::vector<BYTE> list;
        std::vector<BYTE> portion;
        std::deque<std::vector<BYTE>> queued;
    };

    // Builds the requests for the checked units in blocks of at most RELEASE_LOAD_MAX_UNITS; each unit gets the
    // status. Returns the blocks (empty when nothing is checked).
    std::vector<std::vector<BYTE>> BuildBlocks(const PortionJob& job, const std::vector<BYTE>& head, int status,
                                               bool cancel);
    void QueueBlocks(PortionJob& job, std::vector<std::vector<BYTE>> blocks);
    void SendNextPortion(PortionJob& job);
    int SendPortion(const PortionJob& job, int length);
    void StopPortions();
    void StartPortionTimer(const PortionJob& job, int delayMs);
    // Direct mode: one request per unit, naming only that unit, to the unit's address.
    void SendToEachUnit(const PortionJob& job, const std::vector<BYTE>& head, int status,
                        int (*send)(DWORD ipNet, BYTE* message, int length));
    // A unit in status `from` fails with its negative result or moves to `to` (true).
    bool AdvanceOrFail(const LoadAnswerEntry& entry, int from, int to);
    void FinishOrContinue();
    // A version is chosen and units are checked; otherwise the status says which is missing (false).
    bool HasVersionAndUnits(const char* noVersionText);
    // Seconds from now to the activation the operator chose (0 in script mode or for a time past); `chosen` false
    // when the operator did not choose one.
    int AskActivationDelay(bool& chosen);
    const char* DownloadWhat() const;
    const std::string& DownloadSuccessText(const std::string& releaseName);

    PortionJob m_download;
    PortionJob m_activation;
    PortionJob m_cancel;
    UINT_PTR m_portionTimer = 0;
    // The finished share (percent) the progress bar was last moved to.
    int m_shownPercent = 0;
    // The text a unit's download success is logged with, and the release it names.
    std::string m_successText;
    std::string m_successRelease;
};

BOOL OpenReleaseLoadDlg(CRoutingTblIterator* db, BOOL scriptMode, BOOL scriptActivates,
                        const sSystemLoadScriptCmd* scriptCmd, ResourceDBIter resource, BOOL preselect);
CReleaseLoadDlg* GetReleaseLoadDlgInstance();
void CloseReleaseLoadDlg();
