// The rows of the unit tree from the system database: regions, counties and PSAPs with their counters
// {total/online}, and under each PSAP the resources whose unit is in the unit table. The counts take only the
// resources of known units; a resource is offline while the database says so.
#pragma once

#include "database/RoutingTblIterator.h"

class CTreeMultiColumnCtrl;

// All resources of known units; offline receives those that are offline.
int CountUnitResourcesAndOffline(CRoutingTblIterator& db, int* offline);
void CountPsapUnitResourcesAndOffline(CRoutingTblIterator& db, sPsapRecord& psap, int& total, int& offline);
// Appends the region, county, PSAP and resource rows below the row parentKey.
void FillUnitTreeRows(CRoutingTblIterator& db, CTreeMultiColumnCtrl& tree, int parentKey);
