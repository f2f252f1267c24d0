/*
 * Holds the constant id and name tables and the lookups over them. A combo box is filled with a
 * row's name and its id as item data, and a stored id is turned back into a row and then a name.
 * All lookups take the usable row count from one helper, which keeps them inside the table.
 */
#include "config/IdNameTable.h"

#include "platform/ComboBox.h"

// The leading number is the row count; a row added without raising it is neither shown nor found.
const IdNameTable RadioTypes{9,
                             {{0, "4 Wire E&M"},
                              {1, "ARVEL"},
                              {2, "QX4100"},
                              {3, "NEVIK"},
                              {4, "TRC Console"},
                              {5, "TRC BIM"},
                              {6, "KRD"},
                              {7, "SP1: VYX+Ctrl Head Ver05"},
                              {8, "SP2"}}};
const IdNameTable RfModes{2, {{0, "CONVENTIONAL"}, {1, "TRUNKED"}}};
const IdNameTable ControlProtocols{3, {{0, "No Protocol"}, {1, "ZQ4471"}, {2, "RALP"}}};
const IdNameTable PttModes{4, {{0, "Direct"}, {1, "Protocol Based"}, {2, "TRC"}, {3, "No PTT"}}};
const IdNameTable CorModes{5, {{0, "Direct COR"}, {1, "VAD"}, {2, "Protocol Based"}, {3, "TRC"}, {4, "Free"}}};
// Ids are not row positions: here id 4 is in row 1, so an id must go through FindIdNameTableRow
// before a name is read.
const IdNameTable AudioDetectionModes{2, {{1, "VAD"}, {4, "Continuous"}}};
const IdNameTable EncodingTypeNames{3, {{0, "G711 ULAW 64 KBPS"}, {8, "G711 ALAW 64 KBPS"}, {18, "G729 8 KBPS"}}};
const IdNameTable TalkPathEncodings{2, {{0, "G711 64 KBPS"}, {18, "G729 8 KBPS"}}};
const IdNameTable FrameDurations{4, {{10, "10"}, {20, "20"}, {30, "30"}, {40, "40"}}};
const IdNameTable IkeEncryptionAlgorithms{1, {{0, "3DES"}}};
const IdNameTable IpsecEncryptionAlgorithms{1, {{1, "DES"}}};
const IdNameTable IntegrityAlgorithms{1, {{0, "MD5"}}};
const IdNameTable SecurityProtocols{1, {{0, "ESP"}}};

namespace {

// The rows a table really holds: its count, kept within the room of the table.
int UsableRows(const IdNameTable* table)
{
    // A missing table or a negative count acts as an empty table.
    if (table == nullptr || table->rowCount < 0)
        return 0;
    return table->rowCount < IdNameTable::kMaxRows ? table->rowCount : IdNameTable::kMaxRows;
}

}  // namespace

void FillComboFromIdNameTable(CComboBox& comboBox, const IdNameTable* table)
{
    const int rows = UsableRows(table);
    for (int row = 0; row < rows; ++row) {
        const int index = comboBox.AddString(IdNameTableRowName(table, row));
        // Going through 32 unsigned bits avoids sign extension on a 64-bit platform: an id of -1
        // is stored as 4294967295, not as a 64-bit value with all bits set.
        if (index >= 0)
            comboBox.SetItemData(index, static_cast<DWORD_PTR>(static_cast<std::uint32_t>(table->rows[row].id)));
    }
}

BYTE FindIdNameTableRow(int id, const IdNameTable* table)
{
    const int rows = UsableRows(table);
    for (int row = 0; row < rows; ++row) {
        // The row fits a BYTE and cannot be mistaken for ID_NAME_NO_ROW, since a table has at most
        // ten rows.
        if (static_cast<std::uint32_t>(table->rows[row].id) == static_cast<std::uint32_t>(id))
            return static_cast<BYTE>(row);
    }
    return ID_NAME_NO_ROW;
}

const char* IdNameTableRowName(const IdNameTable* table, int row)
{
    if (row < 0 || row >= UsableRows(table))
        return nullptr;
    return table->rows[row].name;
}

BYTE CRadioTypeTable::FindRow(BYTE radioType)
{
    return FindIdNameTableRow(radioType, &RadioTypes);
}

std::string CRadioTypeTable::RowName(int row)
{
    const char* name = IdNameTableRowName(&RadioTypes, row);
    // A row of 255 from a failed FindRow ends here as an empty string; building a std::string from
    // a null pointer would be undefined.
    return std::string(name != nullptr ? name : "");
}
