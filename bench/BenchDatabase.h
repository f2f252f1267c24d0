// A system database for the view benchmarks: regions of counties of PSAPs, each PSAP with its resources and one unit
// of its own (in the GU DB), the first resource of each PSAP a workstation, the others radio ports.
#pragma once

#include "database/RoutingTblIterator.h"

#include <memory>
#include <string>

namespace bench {

struct DatabaseShape {
    int regions;
    int countiesPerRegion;
    int psapsPerCounty;
    int resourcesPerPsap;
    int addressByte;  // unit n (PSAP n) at 127.<addressByte>.<n / 256>.<n % 256>
};

// Territory ids are 1-based per kind, resource ids 1 to the number of resources; names "Region n", "County n",
// "PSAP n" and "res-nnnnn". Each PSAP's unit is passed to onUnit (PSAP number, dotted address) when given.
std::unique_ptr<CRoutingTblIterator> MakeDatabase(const DatabaseShape& shape,
                                                  void (*onUnit)(int psap, const std::string& ip) = nullptr);

}  // namespace bench
