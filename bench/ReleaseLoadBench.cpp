// The release-load window over 2,000 units.
//   BM_ReleaseLoadAnswers:  the acknowledges of a 2,000-unit download reach the window as the OMC link hands them
//                           over (WM_USER+30 sent to the window): 100 OMC acknowledges of 20 units, then each unit's
//                           own acknowledge and its completion, ending with the final report; the messages the
//                           window queued for itself meanwhile are handled within the figure. The answers are made
//                           before the clock starts.
//   BM_BareRowUpdates:      the same kind of list (the program's report list, 2,000 rows of 8 columns) updated by a
//                           bare loop that knows each unit's row: its status image and "Completed"; then the
//                           queued messages are handled, as above.
//   BM_ReleaseLoadRequest:  the 2,000-unit download request built and handed on in portions of 20 (in two blocks of
//                           at most 1,500); the run stops with an error when a unit is missing or sent twice.
//   BM_BareIdCopy:          the same 2,000 ids copied into portions of 20 by a bare loop.
// The figures are the milliseconds of one run: for the answers and the row updates, which run on this thread alone
// and never wait, the thread's processor time, so that other work on a loaded machine does not count.
#include "BenchFigures.h"
#include "BenchWindows.h"

#include "comm/OmcMessages.h"
#include "controls/ListCtrlManager.h"
#include "database/RoutingTblIterator.h"
#include "database/TerritoryFixture.h"
#include "platform/Notifications.h"
#include "sysload/ReleaseLoadDlg.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <arpa/inet.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kUnits = 2000;
constexpr WORD kFirstUnit = 2001;

// Hands the download portions on to a list instead of the OMC.
class RecordingReleaseLoad : public CReleaseLoadDlg {
public:
    int SendDownloadPortion(BYTE* portion, int length) override
    {
        portions.emplace_back(portion, portion + length);
        return 0;
    }
    std::vector<std::vector<BYTE>> portions;
};

CRoutingTblIterator& Database()
{
    static CRoutingTblIterator* db = [] {
        auto* made = new CRoutingTblIterator;
        fixture::BuildTerritory(*made);
        const sResourceTerritory aspen = Territory(fixture::kAspen, fixture::kAlpha, fixture::kNorth, fixture::kFire);
        for (int i = 0; i < kUnits; ++i) {
            const std::string ip = "10.7." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
            const WORD unit = static_cast<WORD>(kFirstUnit + i);
            fixture::AddTerritoryResource(*made, static_cast<WORD>(20000 + i), unit, ("B" + std::to_string(i)).c_str(),
                                          ip.c_str(), RESOURCE_TYPE_RADIO, aspen, RESOURCE_ON_LINE, RADIO_TYPE_NONE,
                                          fixture::kDispatchHost);
            made->InsertGuIntoGUDB(Unit(unit, ip.c_str()));
        }
        return made;
    }();
    return *db;
}

std::vector<BYTE> Answer(int id, const std::vector<std::uint16_t>& idsNet)
{
    std::vector<BYTE> message(41, 0);
    message[0] = 14;
    message[1] = static_cast<BYTE>(id);
    std::memcpy(message.data() + 8, "R5.0", 4);
    const std::uint32_t count = htonl(static_cast<std::uint32_t>(idsNet.size()));
    std::memcpy(message.data() + 37, &count, 4);
    for (std::uint16_t idNet : idsNet) {
        const BYTE* bytes = reinterpret_cast<const BYTE*>(&idNet);
        message.insert(message.end(), {bytes[0], bytes[1], 0});
    }
    return message;
}

// Opens the window over the 2,000 units with every unit checked and the download started; every portion handed on.
RecordingReleaseLoad* StartDownload()
{
    auto* dialog = new RecordingReleaseLoad;
    dialog->Control().m_bViaOMC = true;
    dialog->OpenDialog(&Database(), ResourceDBIter{}, FALSE);
    dialog->ShowWindow(SW_HIDE);
    dialog->AddVersionRow(0, "R5.0", 1);
    dialog->VersionList().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    dialog->Control().SelectAll(true);
    dialog->ShowControl();
    dialog->OnButtonDownload();
    for (int fired = 0; fired < 2 * kUnits / 20; ++fired) {
        const std::size_t before = dialog->portions.size();
        dialog->OnTimer(SL_TIMER_DOWNLOAD_PORTION);
        if (dialog->portions.size() == before && dialog->QueuedBlocks() == 0)
            break;
    }
    return dialog;
}

void Deliver(CReleaseLoadDlg& dialog, const std::vector<BYTE>& message)
{
    sReceivedMsg received{reinterpret_cast<const char*>(message.data()), static_cast<int>(message.size())};
    ::SendMessage(dialog.GetSafeHwnd(), WM_RELEASE_LOAD_REPLY, message[1], reinterpret_cast<LPARAM>(&received));
}

void BM_ReleaseLoadAnswers(benchmark::State& state)
{
    bench::Application();
    double total = 0;
    for (auto _ : state) {
        RecordingReleaseLoad* dialog = StartDownload();
        std::vector<std::vector<BYTE>> omcAcks;
        std::vector<std::vector<BYTE>> unitAcks;
        std::vector<std::vector<BYTE>> completions;
        for (const auto& portion : dialog->portions) {
            std::vector<std::uint16_t> ids;
            std::uint32_t count;
            std::memcpy(&count, portion.data() + 73, 4);
            for (std::uint32_t k = 0; k < ntohl(count); ++k) {
                std::uint16_t idNet;
                std::memcpy(&idNet, portion.data() + 77 + 2 * k, 2);
                ids.push_back(idNet);
                unitAcks.push_back(Answer(7, {idNet}));
                completions.push_back(Answer(9, {idNet}));
            }
            omcAcks.push_back(Answer(8, ids));
        }
        QApplication::processEvents();  // what opening the window left queued is not measured
        bench::ThreadCpuStopwatch clock;
        for (const auto& ack : omcAcks)
            Deliver(*dialog, ack);
        for (const auto& ack : unitAcks)
            Deliver(*dialog, ack);
        for (const auto& completion : completions)
            Deliver(*dialog, completion);
        // What the window left queued for itself (the status line of the burst) is part of the figure.
        QApplication::processEvents();
        total += clock.Seconds();
        if (dialog->Control().m_nState != 11 || dialog->Control().CountGUsInStatus(GU_STATUS_SUCCEEDED) != kUnits)
            state.SkipWithError("not every unit completed");
        dialog->CloseDialog();
    }
    bench::SetMillisecondsFigure(state, total);
}

void BM_BareRowUpdates(benchmark::State& state)
{
    bench::Application();
    double total = 0;
    for (auto _ : state) {
        bench::HiddenParent parent;
        CListCtrlManager list;
        parent.CreateReportList(list, 100);
        list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES | LVS_EX_SUBITEMIMAGES | LVS_EX_GRIDLINES);
        for (int column = 0; column < 8; ++column)
            list.InsertColumn(column, "", LVCFMT_LEFT, 80);
        for (int row = 0; row < kUnits; ++row) {
            list.InsertItem(row, "");
            list.SetItemData(row, htons(static_cast<WORD>(kFirstUnit + row)));
            list.SetItemText(row, 2, std::to_string(kFirstUnit + row).c_str());
        }
        QApplication::processEvents();
        bench::ThreadCpuStopwatch clock;
        for (int row = 0; row < kUnits; ++row) {
            LVITEM image{};
            image.mask = LVIF_IMAGE;
            image.iItem = row;
            image.iSubItem = 1;
            image.iImage = 0;
            list.SetItem(&image);
            list.SetItemText(row, 7, "Completed");
        }
        QApplication::processEvents();
        total += clock.Seconds();
        parent.DestroyWindow();
    }
    bench::SetMillisecondsFigure(state, total);
}

void BM_ReleaseLoadRequest(benchmark::State& state)
{
    bench::Application();
    double total = 0;
    for (auto _ : state) {
        bench::Stopwatch clock;
        RecordingReleaseLoad* dialog = StartDownload();
        total += clock.Seconds();
        std::multiset<std::uint16_t> sent;
        for (const auto& portion : dialog->portions) {
            std::uint32_t count;
            std::memcpy(&count, portion.data() + 73, 4);
            for (std::uint32_t k = 0; k < ntohl(count); ++k)
                sent.insert(static_cast<std::uint16_t>(portion[77 + 2 * k] << 8 | portion[78 + 2 * k]));
        }
        bool whole = sent.size() == kUnits;
        for (int i = 0; i < kUnits && whole; ++i)
            whole = sent.count(static_cast<std::uint16_t>(kFirstUnit + i)) == 1;
        if (!whole)
            state.SkipWithError("a unit was dropped or sent twice");
        dialog->CloseDialog();
    }
    bench::SetMillisecondsFigure(state, total);
}

void BM_BareIdCopy(benchmark::State& state)
{
    double total = 0;
    for (auto _ : state) {
        bench::Stopwatch clock;
        std::vector<std::uint16_t> ids(kUnits);
        for (int i = 0; i < kUnits; ++i)
            ids[i] = htons(static_cast<WORD>(kFirstUnit + i));
        std::vector<std::vector<BYTE>> portions;
        for (int sent = 0; sent < kUnits; sent += 20) {
            std::vector<BYTE> portion(77 + 40, 0);
            std::memcpy(portion.data() + 77, ids.data() + sent, 40);
            portions.push_back(std::move(portion));
        }
        total += clock.Seconds();
        benchmark::DoNotOptimize(portions.data());
    }
    bench::SetMillisecondsFigure(state, total);
}

}  // namespace

// The first runs pay what the toolkit sets up once: the figure and its baseline are the medians of three repetitions.
BENCHMARK(BM_ReleaseLoadAnswers)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_BareRowUpdates)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_ReleaseLoadRequest)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BareIdCopy)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
