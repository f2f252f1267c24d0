// Alarm records and messages built byte by byte, as the OMC sends them.
#pragma once

#include "admin/AlarmRecord.h"
#include "database/ByteOrder.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace alarms {

// The fields of one record in host order. Each has a default, so a test spells out the leading
// ones it cares about.
struct Alarm {
    Alarm(WORD code_ = 38, BYTE type_ = 0, BYTE level_ = 2, DWORD time_ = 1700000000, WORD guId_ = 0, WORD resId_ = 0,
          std::string description_ = "", WORD descriptionLength_ = 0xFFFF)
        : code(code_), type(type_), level(level_), time(time_), guId(guId_), resId(resId_),
          description(std::move(description_)), descriptionLength(descriptionLength_)
    {
    }
    WORD code;
    BYTE type;
    BYTE level;
    DWORD time;
    WORD guId;
    WORD resId;
    std::string description;
    WORD descriptionLength;  // 0xFFFF: the description's own length
};

// Writes numbers in network order at fixed offsets, with the description from offset 14 and unused
// bytes zero.
inline std::vector<BYTE> Record(const Alarm& alarm)
{
    std::vector<BYTE> bytes(ALARM_RECORD_SIZE, 0);
    StoreNet16(&bytes[0], alarm.code);
    bytes[2] = alarm.type;
    bytes[3] = alarm.level;
    StoreNet32(&bytes[4], alarm.time);
    StoreNet16(&bytes[8], alarm.guId);
    StoreNet16(&bytes[10], alarm.resId);
    // An explicit length is written as given, so it can disagree with the text: "Fire" alone gives
    // 4, while "Fire" with 300 writes 300 over the same four characters.
    WORD length =
        alarm.descriptionLength == 0xFFFF ? static_cast<WORD>(alarm.description.size()) : alarm.descriptionLength;
    StoreNet16(&bytes[12], length);
    // At most 200 characters are copied, although the length field is not capped: a text of 250
    // still announces 250.
    std::memcpy(&bytes[14], alarm.description.data(), alarm.description.size() < 200 ? alarm.description.size() : 200);
    return bytes;
}

inline sAlarmRecord AsRecord(const Alarm& alarm)
{
    // Copies the raw bytes, so multi-byte fields stay in network order.
    sAlarmRecord record;
    std::vector<BYTE> bytes = Record(alarm);
    std::memcpy(&record, bytes.data(), sizeof record);
    return record;
}

// KTRN_SYSTEM_ALARM: group 11, message 14, the header and one record.
inline std::vector<BYTE> LiveAlarm(const Alarm& alarm)
{
    // An 8-byte header; the record starts at offset 8.
    std::vector<BYTE> message(8, 0);
    message[0] = 11;
    message[1] = 14;
    std::vector<BYTE> record = Record(alarm);
    message.insert(message.end(), record.begin(), record.end());
    return message;
}

// One packet of a history reply; count overrides the record count written at offset 31.
inline std::vector<BYTE> HistoryPacket(WORD sequence, DWORD packets, DWORD packet, const std::vector<Alarm>& records,
                                       int count = -1)
{
    std::vector<BYTE> message(ALARMS_PACKET_RECORDS_OFFSET, 0);
    message[0] = 11;
    message[1] = 15;
    // The sequence is stored without byte swapping, unlike the numbers after it.
    StoreRaw16(&message[6], sequence);
    StoreNet32(&message[10], packets);
    StoreNet32(&message[14], packet);
    // A negative count means the real number of records; 5 with two records announces five but
    // carries two.
    StoreNet16(&message[31], static_cast<WORD>(count < 0 ? records.size() : static_cast<std::size_t>(count)));
    for (const Alarm& alarm : records) {
        std::vector<BYTE> record = Record(alarm);
        message.insert(message.end(), record.begin(), record.end());
    }
    return message;
}

}  // namespace alarms
