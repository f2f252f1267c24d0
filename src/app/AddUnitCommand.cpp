/*
 * Runs the steps from the menu command to the first connection of a new unit. The checks go from
 * cheap to specific: table present, room left, dialog confirmed, address not yet known, not the
 * locally connected unit. Only then is the request stamped and the link started.
 */
#include "app/AddUnitCommand.h"

#include "app/UnitViewLinks.h"
#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "baselib/omc_errors.h"
#include "comm/DeviceTCPClient.h"
#include "config/ManageCardConfig.h"
#include "database/RoutingTblIterator.h"
#include "platform/Format.h"

namespace {

constexpr std::size_t kMaxGatewayUnits = 4;
constexpr int kErrorUnitExists = -67;
constexpr int kAddUnitRequest = 2;

// The callback is optional; calling an empty std::function would throw.
void EnableCommand(const AddUnitCommandContext& context, BOOL enable)
{
    if (context.enableCommand)
        context.enableCommand(enable);
}

}  // namespace

BOOL RunAddGatewayUnitCommand(CAddNewResDlg& dialog, const AddUnitCommandContext& context)
{
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr)
        return FALSE;
    if (db->GetGUDBSize() >= kMaxGatewayUnits) {
        show_message_box(context.owner, "Add Gateway Unit", MB_ICONSTOP,
                         "Maximum Gateway Units \nin VELDRAN Korla CT is reached!");
        return FALSE;
    }
    // Greyed before the modal dialog opens, so the command cannot be started a second time
    // meanwhile. Each refusal below must enable it again; the path that starts the link leaves it
    // greyed.
    EnableCommand(context, FALSE);
    if (dialog.DoModal() != IDOK) {
        EnableCommand(context, TRUE);
        return FALSE;
    }
    DWORD ipNet = dialog.m_ipNet;
    std::string ipText = UnitIpText(ipNet);
    if (db->FindGUByIp(ipNet).second) {
        std::string refused = Format("GU with IP %s can not be added!", ipText.c_str());
        show_message_box(context.owner, "Add Gateway Unit", MB_ICONSTOP, "%s\n%s", refused.c_str(),
                         GetOMCErrorString(kErrorUnitExists).c_str());
        EnableCommand(context, TRUE);
        return FALSE;
    }
    // 0 stands for no local connection and must not match an address.
    if (context.localConnectionUnitIpNet != 0 && ipNet == context.localConnectionUnitIpNet) {
        show_message_box(context.owner, "Add Gateway Unit", MB_ICONSTOP,
                         "GU with ip %s cannot be added. \n It is already connected through local connection "
                         "(10.0.0.1).\nIn order to connect the GU through network ip (%s),\nplease remove its local "
                         "connection. ",
                         ipText.c_str(), ipText.c_str());
        EnableCommand(context, TRUE);
        return FALSE;
    }
    CManageCardConfig* manager = GetManageCardConfig();
    if (manager != nullptr)
        manager->ResetGUConfigExtras();
    // The add flag holds the request's stamp until the unit answered or its first connection failed.
    SetGUConfigAddFlag(InitGURequest(manager, ipNet, kAddUnitRequest));
    return InitTcpConnToNewGU(ipNet);
}
