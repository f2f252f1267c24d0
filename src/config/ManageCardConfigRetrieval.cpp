// The retrieval of a unit's configuration as the unit's replies come back through the main window: the tone-remote
// block, then (when the unit supports them, or a configuration is cloned or copied) the programmable-buttons block,
// then the unit request for the record, and the record itself, which is validated or opened in the sheet. A reply
// that its wait gave up on moves the retrieval on without that block.
//
// The replies are sent by the unit's receive task, which waits in SendMessage: its buffer is copied and the task
// answered before anything else is sent to the unit.
#include "comm/DeviceTCPClient.h"
#include "comm/OmcConnection.h"
#include "comm/UnitLinkState.h"
#include "config/ManageCardConfig.h"
#include "config/RadioDBConfigData.h"
#include "config/TerritoryView.h"
#include "database/ByteOrder.h"

#include "baselib/log_core.h"
#include "platform/GuiWait.h"
#include "platform/Messages.h"
#include "platform/Sync.h"

namespace {

constexpr std::size_t kDeviceRequestIdOffset = 1;
constexpr BYTE kPlainDataRequestId = 22;
constexpr std::size_t kRequestStampOffset = 8;
constexpr std::size_t kRecordOffset = 12;
constexpr std::size_t kTRCConfigOffset = 12;
constexpr std::size_t kSeq2Offset = 116;

// A wait of the GUI thread in which messages keep flowing.
void PauseWithMessages(DWORD milliseconds)
{
    HANDLE never = CreateEvent(TRUE, FALSE);
    WaitWithMessages(never, milliseconds);
    CloseHandle(never);
}

// The bytes of a carried block from offset on (0 when it ends before).
std::size_t From(std::size_t size, std::size_t offset)
{
    return size > offset ? size - offset : 0;
}

void AnswerSender()
{
    if (InSendMessage())
        ReplyMessage(1);
}

}  // namespace

void CManageCardConfig::HandleTRCConfigReply(const UnitReply& reply)
{
    SetEvent(GetUnitReplyEvent());
    // A reply too short for its block counts as no tone-remote data.
    BOOL kept = FALSE;
    if (reply.stage == UnitReply::Stage::Reply)
        kept = SetTRCConfigBlock(reply.bytes.data + kTRCConfigOffset, From(reply.bytes.size, kTRCConfigOffset));
    AnswerSender();
    if (kept && m_guRequest[kDeviceRequestIdOffset] != kPlainDataRequestId)
        SetTRCConfigReceived();
    PauseWithMessages(100);
    // A unit whose tone-remote block announces programmable-buttons support is asked for its buttons block, as
    // is every unit being cloned or copied.
    if (IsCloningOrCopying() || (kept && HasButtonsSupport(m_trcConfig))) {
        m_tcpClient.SendGetDBConfigMsgSeq2(LoadRaw32(m_guRequest + kRequestStampOffset));
        return;
    }
    if (m_guRequest[kDeviceRequestIdOffset] != kPlainDataRequestId)
        ResetProgButtonsFlag();
    PauseWithMessages(100);
    SendGURequest();
}

void CManageCardConfig::HandleTRCConfigNotReceived()
{
    AnswerSender();
    KillDeviceTCPClientTask(0);
    ResetTRCConfigFlag();
    PauseWithMessages(100);
    m_tcpClient.SendGetDBConfigMsgSeq2(LoadRaw32(m_guRequest + kRequestStampOffset));
}

void CManageCardConfig::HandleCloneDataNotReceived()
{
    AnswerSender();
    RestoreTRCConfig();
    RestoreProgButtons();
}

void CManageCardConfig::HandleProgButtonsReply(const UnitReply& reply)
{
    SetEvent(GetUnitReplyEvent());
    BOOL kept = FALSE;
    if (reply.stage == UnitReply::Stage::Reply)
        kept = SetProgButtonsBlock(reply.bytes.data + kSeq2Offset, From(reply.bytes.size, kSeq2Offset));
    AnswerSender();
    if (kept && m_guRequest[kDeviceRequestIdOffset] != kPlainDataRequestId)
        SetProgButtonsReceived();
    PauseWithMessages(100);
    SendGURequest();
}

void CManageCardConfig::HandleProgButtonsNotReceived()
{
    AnswerSender();
    KillDeviceTCPClientTask(0);
    ResetProgButtonsFlag();
    PauseWithMessages(100);
    SendGURequest();
}

void CManageCardConfig::HandleDBConfigUpdateReply(const UnitReply& reply)
{
    SetEvent(GetUnitReplyEvent());
    if (reply.stage == UnitReply::Stage::Reply) {
        // Sent without its length, the message is the whole update its sender guarantees.
        const std::size_t length = reply.bytes.size != 0 ? reply.bytes.size : kRecordOffset + GU_CONFIG_RECORD_SIZE;
        SetGUConfigRecord(reply.bytes.data + kRecordOffset, From(length, kRecordOffset));
        ReplyMessage(1);
    }
    SetPendingGUConfigRequestTime(0);
    ValidateReceivedConfig();
}

LRESULT CManageCardConfig::HandleConfigRecordReply(const BYTE* message, std::size_t length, BOOL addMode)
{
    SetEvent(GetUnitReplyEvent());
    if (message == nullptr)
        return 0;
    if (length < kRecordOffset + GU_CONFIG_RECORD_SIZE) {
        log_error("%s: message of %d bytes is shorter than %d", "HandleConfigRecordReply", static_cast<int>(length),
                  static_cast<int>(kRecordOffset + GU_CONFIG_RECORD_SIZE));
        return 1;
    }
    GURequestAnswered(LoadRaw32(message + kRequestStampOffset));
    SetGUConfigRecord(message + kRecordOffset, From(length, kRecordOffset));
    if (!addMode) {
        ConfigCard(1, 0, 0, 0);
        return 1;
    }
    const SelectedPsap psap = ServiceSlot<IConfigMainWindow>::Get()->GetSelectedPsap();
    ConfigCard(0, psap.psapIdNet, psap.countyIdNet, psap.regionIdNet);
    return 1;
}
