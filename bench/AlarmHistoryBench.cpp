// Paging an alarm history result into the history list, against a bare fill of the same rows.
//   BM_AlarmHistoryPaging: 10,000 alarm records (the list's capacity: ten blocks of 1000) in reply packets of 20
//                          records, each packet decoded and inserted by CAlarmsListCtrl::InsertAlarmsPacket, the
//                          newest row on top, as the history sheet does.
//   BM_BareAlarmRowsFill:  the same rows, already decoded, inserted on top of a plain report list with its eight
//                          cells (CListCtrl::InsertItem and SetItemText).
// Both lists are made in a hidden window. The figure is the milliseconds of one fill.
#include "BenchFigures.h"
#include "BenchWindows.h"

#include "admin/AlarmsListCtrl.h"
#include "database/ByteOrder.h"
#include "platform/ListCtrl.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int kRecords = 10000;
constexpr int kPerPacket = 20;

// The reply packets: records in time order, with codes, levels and descriptions varying.
const std::vector<std::vector<BYTE>>& Packets()
{
    static const std::vector<std::vector<BYTE>> packets = [] {
        std::vector<std::vector<BYTE>> made;
        for (int first = 0; first < kRecords; first += kPerPacket) {
            std::vector<BYTE> packet(ALARMS_PACKET_RECORDS_OFFSET + kPerPacket * ALARM_RECORD_SIZE, 0);
            packet[0] = 11;
            packet[1] = 15;
            StoreNet16(&packet[ALARMS_PACKET_COUNT_OFFSET], kPerPacket);
            for (int i = 0; i < kPerPacket; ++i) {
                BYTE* record = &packet[ALARMS_PACKET_RECORDS_OFFSET + static_cast<std::size_t>(i) * ALARM_RECORD_SIZE];
                int n = first + i;
                StoreNet16(record, static_cast<WORD>(n % 106));
                record[2] = static_cast<BYTE>(n % 7);
                record[3] = static_cast<BYTE>(n % 3);
                StoreNet32(record + 4, 1700000000u + static_cast<DWORD>(n));
                std::string text = "alarm " + std::to_string(n);
                StoreNet16(record + 12, static_cast<WORD>(text.size()));
                std::memcpy(record + 14, text.data(), text.size());
            }
            made.push_back(std::move(packet));
        }
        return made;
    }();
    return packets;
}

void BM_AlarmHistoryPaging(benchmark::State& state)
{
    bench::Application();
    const auto& packets = Packets();
    double total = 0;
    for (auto _ : state) {
        bench::HiddenParent parent;
        CAlarmsListCtrl list;
        parent.CreateReportList(list, IDC_ALARMS_LIST);
        list.InitColumns();
        bench::Stopwatch clock;
        for (const auto& packet : packets)
            list.InsertAlarmsPacket(packet.data(), packet.size());
        total += clock.Seconds();
        benchmark::DoNotOptimize(list.GetItemText(0, 0));
        parent.DestroyWindow();
    }
    bench::SetMillisecondsFigure(state, total);
}

void BM_BareAlarmRowsFill(benchmark::State& state)
{
    bench::Application();
    const auto& packets = Packets();
    std::vector<sAlarmListRow> rows;
    for (const auto& packet : packets) {
        for (int i = 0; i < kPerPacket; ++i) {
            sAlarmRecord record;
            std::memcpy(&record,
                        &packet[ALARMS_PACKET_RECORDS_OFFSET + static_cast<std::size_t>(i) * ALARM_RECORD_SIZE],
                        sizeof record);
            sAlarmListRow row;
            DecodeAlarmRecord(record, std::time(nullptr), nullptr, row);
            rows.push_back(row);
        }
    }
    double total = 0;
    for (auto _ : state) {
        bench::HiddenParent parent;
        CListCtrl list;
        parent.CreateReportList(list, 100);
        for (int column = 0; column < CAlarmsListCtrl::kColumnCount; ++column)
            list.InsertColumn(column, "Column", LVCFMT_LEFT, 90);
        bench::Stopwatch clock;
        for (const sAlarmListRow& row : rows) {
            list.InsertItem(0, row.alarmName, row.image);
            const char* const cells[] = {row.level, row.resourceType, row.resourceName, row.guId,
                                         row.guIp,  row.time,         row.description};
            for (int column = 1; column < CAlarmsListCtrl::kColumnCount; ++column)
                list.SetItemText(0, column, cells[column - 1]);
        }
        total += clock.Seconds();
        benchmark::DoNotOptimize(list.GetItemText(0, 0));
        parent.DestroyWindow();
    }
    bench::SetMillisecondsFigure(state, total);
}

}  // namespace

BENCHMARK(BM_AlarmHistoryPaging)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_BareAlarmRowsFill)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
