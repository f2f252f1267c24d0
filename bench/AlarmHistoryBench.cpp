// Paging an alarm history result into the history list, against a bare fill of the same rows.
//   BM_AlarmHistoryPaging/N: N alarm records (1,000, 3,000 and the list's capacity of 10,000) in reply packets of
//                            20 records, each packet decoded and inserted by CAlarmsListCtrl::InsertAlarmsPacket,
//                            the newest row on top, as the history sheet does.
//   BM_BareAlarmRowsFill/N:  the same rows, already decoded and in the order the history list ends up with (newest
//                            first), appended to a plain report list: CListCtrl::InsertItem behind the last row,
//                            SetItemText of its seven other cells and SetItemData. What the rows cost a list that
//                            never moves a row.
// Both lists are made in a hidden window. The figure is the microseconds per record of one fill, so that the
// figure at 10,000 records against the one at 1,000 shows whether the paging grows linearly. A fill is work of the
// calling thread alone that never waits, timed on that thread's processor clock: other work on the machine does
// not count.
#include "BenchFigures.h"
#include "BenchWindows.h"

#include "admin/AlarmsListCtrl.h"
#include "database/ByteOrder.h"
#include "platform/ListCtrl.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kRecords = 10000;
constexpr int kPerPacket = 20;

// Stores the figure: the microseconds per record of one fill, from the seconds of all the iterations.
void SetMicrosecondsPerRecordFigure(benchmark::State& state, double totalSeconds, int records)
{
    state.counters[bench::FIGURE_COUNTER] =
        totalSeconds / static_cast<double>(state.iterations()) / static_cast<double>(records) * 1e6;
}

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
    const int records = static_cast<int>(state.range(0));
    const auto& packets = Packets();
    const auto end = packets.begin() + records / kPerPacket;
    double total = 0;
    for (auto _ : state) {
        bench::HiddenParent parent;
        CAlarmsListCtrl list;
        parent.CreateReportList(list, IDC_ALARMS_LIST);
        list.InitColumns();
        bench::ThreadCpuStopwatch clock;
        for (auto packet = packets.begin(); packet != end; ++packet)
            list.InsertAlarmsPacket(packet->data(), packet->size());
        total += clock.Seconds();
        benchmark::DoNotOptimize(list.GetItemText(0, 0));
        parent.DestroyWindow();
    }
    SetMicrosecondsPerRecordFigure(state, total, records);
}

void BM_BareAlarmRowsFill(benchmark::State& state)
{
    bench::Application();
    const int records = static_cast<int>(state.range(0));
    const auto& packets = Packets();
    // The decoded rows with their item data, newest first.
    std::vector<std::pair<sAlarmListRow, DWORD>> rows;
    for (int n = 0; n < records; ++n) {
        const auto& packet = packets[static_cast<std::size_t>(n / kPerPacket)];
        sAlarmRecord record;
        std::memcpy(
            &record,
            &packet[ALARMS_PACKET_RECORDS_OFFSET + static_cast<std::size_t>(n % kPerPacket) * ALARM_RECORD_SIZE],
            sizeof record);
        sAlarmListRow row;
        DWORD itemData = DecodeAlarmRecord(record, std::time(nullptr), nullptr, row);
        rows.emplace_back(row, itemData);
    }
    std::reverse(rows.begin(), rows.end());
    double total = 0;
    for (auto _ : state) {
        bench::HiddenParent parent;
        CListCtrl list;
        parent.CreateReportList(list, 100);
        for (int column = 0; column < CAlarmsListCtrl::kColumnCount; ++column)
            list.InsertColumn(column, "Column", LVCFMT_LEFT, 90);
        bench::ThreadCpuStopwatch clock;
        for (const auto& [row, itemData] : rows) {
            int at = list.InsertItem(list.GetItemCount(), row.alarmName, row.image);
            const char* const cells[] = {row.level, row.resourceType, row.resourceName, row.guId,
                                         row.guIp,  row.time,         row.description};
            for (int column = 1; column < CAlarmsListCtrl::kColumnCount; ++column)
                list.SetItemText(at, column, cells[column - 1]);
            list.SetItemData(at, itemData);
        }
        total += clock.Seconds();
        benchmark::DoNotOptimize(list.GetItemText(0, 0));
        parent.DestroyWindow();
    }
    SetMicrosecondsPerRecordFigure(state, total, records);
}

// The fill sizes; a small fill is timed over more iterations, so that its figure is not one short, noisy run.
void Fill(benchmark::internal::Benchmark* fill, int records, int iterations)
{
    fill->Arg(records)->Iterations(iterations)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
}
void OneThousand(benchmark::internal::Benchmark* fill)
{
    Fill(fill, 1000, 20);
}
void ThreeThousand(benchmark::internal::Benchmark* fill)
{
    Fill(fill, 3000, 6);
}
void TenThousand(benchmark::internal::Benchmark* fill)
{
    Fill(fill, kRecords, 2);
}

}  // namespace

BENCHMARK(BM_AlarmHistoryPaging)->Apply(OneThousand);
BENCHMARK(BM_AlarmHistoryPaging)->Apply(ThreeThousand);
BENCHMARK(BM_AlarmHistoryPaging)->Apply(TenThousand);
BENCHMARK(BM_BareAlarmRowsFill)->Apply(OneThousand);
BENCHMARK(BM_BareAlarmRowsFill)->Apply(ThreeThousand);
BENCHMARK(BM_BareAlarmRowsFill)->Apply(TenThousand);
