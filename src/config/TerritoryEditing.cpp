// The territory-editing commands of the territory view: each asks for the details, sends one request to the OMC
// and, unless the request was refused, waits for the reply.
#include "config/TerritoryView.h"

#include "baselib/log_core.h"
#include "comm/OmcGroups.h"
#include "comm/TerritoryRequests.h"
#include "database/BaseRoutingTbl.h"
#include "database/RoutingTblIterator.h"
#include "platform/Format.h"
#include "platform/Prompts.h"

#include <cstring>

namespace {

WORD ItemId(const CTreeCtrl& tree, HTREEITEM item)
{
    return static_cast<WORD>(tree.GetItemData(item) & 0xFFFF);
}

void PutName(sTerritoryHead& head, const std::string& name)
{
    std::memset(head.name, 0, sizeof head.name);
    std::memcpy(head.name, name.data(), std::min(name.size(), sizeof head.name - 1));
}

std::string RegionName(WORD idNet)
{
    std::string name;
    if (CRoutingTblIterator* db = GetRoutingTblIterator())
        db->GetRegionName(idNet, name);
    return name;
}

std::string CountyName(WORD idNet)
{
    std::string name;
    if (CRoutingTblIterator* db = GetRoutingTblIterator())
        db->GetCountyName(idNet, name);
    return name;
}

std::string PsapName(WORD idNet)
{
    CRoutingTblIterator* db = GetRoutingTblIterator();
    const char* name = db != nullptr ? db->GetPsapName(idNet) : nullptr;
    return name != nullptr ? name : "";
}

// The sequence number the sender just made pending.
void StartWaitUnlessRefused(BOOL refused)
{
    if (!refused)
        StartTerrConfigReplyWait(GetTerrConfigReplySeqNum());
}

}  // namespace

void CTerritoryView::RemoveEntity(BYTE code, const char* operation, const char* kind, const char* childText)
{
    if (m_currentItem == nullptr)
        return;
    CRoutingTblIterator* db = GetRoutingTblIterator();
    if (db == nullptr)
        return;
    WORD idNet = ItemId(m_tree, m_currentItem);
    std::string name;
    BOOL hasChildren = FALSE;
    switch (code) {
    case TERR_REMOVE_REGION:
        name = RegionName(idNet);
        hasChildren = db->RegionHasCounties(idNet);
        break;
    case TERR_REMOVE_COUNTY:
        name = CountyName(idNet);
        hasChildren = db->CountyHasPsaps(idNet);
        break;
    default:
        name = PsapName(idNet);
        hasChildren = db->PsapHasResources(idNet);
        break;
    }
    if (hasChildren) {
        show_message_box(nullptr, operation, MB_ICONSTOP, "Can't remove %s %s - the %s has %s", name.c_str(), kind,
                         kind, childText);
        return;
    }
    std::string question = Format("Are you sure you want to remove %s %s?", name.c_str(), kind);
    if (::MessageBox(GetSafeHwnd(), question.c_str(), operation, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    sTerritoryHead record{};
    record.idNet = idNet;
    PutName(record, name);
    if (code != TERR_REMOVE_REGION) {
        if (HTREEITEM parent = m_tree.GetParentItem(m_currentItem))
            record.parentIdNet = ItemId(m_tree, parent);
    }
    StartWaitUnlessRefused(SendAddModifyTerrConfigMsgToOmc(code, record, operation, 0));
}

void CTerritoryView::RunAddModify(BYTE code, const char* operation, int action, int level, sTerritoryHead record,
                                  const std::string& parentName, BOOL withOwnerView)
{
    m_addModifyDlg.SetParams(action, level, &record, FROM_TREE, parentName, withOwnerView ? this : nullptr);
    if (m_addModifyDlg.DoModal() != IDOK)
        return;
    BYTE extra = code == TERR_ADD_PSAP ? static_cast<BYTE>((m_newPsapBandwidth / 64) & 0xFF) : 0;
    StartWaitUnlessRefused(SendAddModifyTerrConfigMsgToOmc(code, record, operation, extra));
}

void CTerritoryView::OnRemoveRegion()
{
    RemoveEntity(TERR_REMOVE_REGION, "Remove region", "region", "counties");
}

void CTerritoryView::OnRemoveCounty()
{
    RemoveEntity(TERR_REMOVE_COUNTY, "Remove county", "county", "PSAPs");
}

void CTerritoryView::OnRemovePsap()
{
    RemoveEntity(TERR_REMOVE_PSAP, "Remove PSAP", "PSAP", "resources");
}

void CTerritoryView::OnAddCounty()
{
    if (m_currentItem == nullptr)
        return;
    sTerritoryHead record{};
    record.parentIdNet = ItemId(m_tree, m_currentItem);
    RunAddModify(TERR_ADD_COUNTY, "Add county", TERR_ACTION_ADD, TERR_LEVEL_COUNTY, record,
                 RegionName(record.parentIdNet), FALSE);
}

void CTerritoryView::OnAddPsap()
{
    if (m_currentItem == nullptr)
        return;
    sTerritoryHead record{};
    record.parentIdNet = ItemId(m_tree, m_currentItem);
    RunAddModify(TERR_ADD_PSAP, "Add PSAP", TERR_ACTION_ADD, TERR_LEVEL_PSAP, record, CountyName(record.parentIdNet),
                 TRUE);
}

sTerritoryHead CTerritoryView::RecordOfCurrentItem(std::string (*nameOf)(WORD), BOOL withParent, std::string& name)
{
    sTerritoryHead record{};
    record.idNet = ItemId(m_tree, m_currentItem);
    if (HTREEITEM parent = m_tree.GetParentItem(m_currentItem); parent != nullptr && withParent)
        record.parentIdNet = ItemId(m_tree, parent);
    name = nameOf(record.idNet);
    PutName(record, name);
    return record;
}

void CTerritoryView::OnModifyCounty()
{
    if (m_currentItem == nullptr)
        return;
    std::string name;
    sTerritoryHead record = RecordOfCurrentItem(CountyName, TRUE, name);
    RunAddModify(TERR_MODIFY_COUNTY, "Modify county", TERR_ACTION_MODIFY, TERR_LEVEL_COUNTY, record, name, FALSE);
}

void CTerritoryView::OnModifyRegion()
{
    if (m_currentItem == nullptr)
        return;
    std::string name;
    sTerritoryHead record = RecordOfCurrentItem(RegionName, FALSE, name);
    RunAddModify(TERR_MODIFY_REGION, "Modify region", TERR_ACTION_MODIFY, TERR_LEVEL_REGION, record, name, FALSE);
}

void CTerritoryView::OnModifyPsap()
{
    if (m_currentItem == nullptr)
        return;
    std::string name;
    sTerritoryHead record = RecordOfCurrentItem(PsapName, TRUE, name);
    if (CRoutingTblIterator* db = GetRoutingTblIterator())
        record.bandwidth = db->GetPsapBandwidth(record.idNet);
    RunAddModify(TERR_MODIFY_PSAP, "Modify PSAP", TERR_ACTION_MODIFY, TERR_LEVEL_PSAP, record, name, FALSE);
}

void CTerritoryView::OnMoveCounty()
{
    if (m_currentItem == nullptr)
        return;
    std::string name;
    sTerritoryHead record = RecordOfCurrentItem(CountyName, TRUE, name);
    WORD oldRegionIdNet = record.parentIdNet;
    m_addModifyDlg.SetParams(TERR_ACTION_MOVE, TERR_LEVEL_COUNTY, &record, FROM_TREE, name);
    if (m_addModifyDlg.DoModal() != IDOK)
        return;
    if (ServiceSlot<IMoveCountyDialog>::Get()->OpenMoveTerrDlg() == 0)
        return;
    StartWaitUnlessRefused(SendMoveTerrConfMsgToOmc(TERR_MOVE_COUNTY, record, "Move county", oldRegionIdNet));
}

void CTerritoryView::OnAddRegion()
{
    SendAddRegionDataMsgToOmc();
}

void CTerritoryView::SendAddRegionDataMsgToOmc()
{
    if (m_addRegionDlg.DoModal() != IDOK)
        return;
    StartWaitUnlessRefused(SendAddRegionRequestToOmc(m_addRegionDlg.Values()));
}
