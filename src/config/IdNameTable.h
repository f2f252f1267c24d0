// Id/name tables: constant tables that map a numeric id to the name a combo box or list shows, and the
// configuration's tables of radio types, port modes and system-parameters codes.
#pragma once

#include "database/UpwardServices.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <string>

class CComboBox;

// A row count, then room for exactly ten rows of an id and a 32-byte NUL-terminated name.
struct IdNameTable {
    static constexpr int kMaxRows = 10;
    static constexpr int kNameSize = 32;
    struct Row {
        std::int32_t id;
        char name[kNameSize];
    };
    std::int32_t rowCount;
    Row rows[kMaxRows];
};
static_assert(sizeof(IdNameTable) == 364);

// FindIdNameTableRow's answer when no row holds the id.
constexpr BYTE ID_NAME_NO_ROW = 255;

// Appends every row's name to the combo box in table order, with the row's id as the item's data.
void FillComboFromIdNameTable(CComboBox& comboBox, const IdNameTable* table);
// The index of the first row whose id equals id (compared as unsigned 32-bit numbers); ID_NAME_NO_ROW when none.
BYTE FindIdNameTableRow(int id, const IdNameTable* table);
// The name of a row; nullptr for a row outside the table.
const char* IdNameTableRowName(const IdNameTable* table, int row);

// Radio ports.
extern const IdNameTable RadioTypes;
extern const IdNameTable RfModes;
extern const IdNameTable ControlProtocols;
extern const IdNameTable PttModes;
extern const IdNameTable CorModes;
// Workstation resource.
extern const IdNameTable AudioDetectionModes;
// System parameters.
extern const IdNameTable EncodingTypeNames;
extern const IdNameTable TalkPathEncodings;
extern const IdNameTable FrameDurations;
extern const IdNameTable IkeEncryptionAlgorithms;
extern const IdNameTable IpsecEncryptionAlgorithms;
extern const IdNameTable IntegrityAlgorithms;
extern const IdNameTable SecurityProtocols;

// The radio-type lookups over RadioTypes, in the shape the system database asks for: the row of a
// resource's radio-type byte and a row's name. The program installs it at start-up.
class CRadioTypeTable : public IRadioTypeTable {
public:
    BYTE FindRow(BYTE radioType) override;
    std::string RowName(int row) override;
};
