// The start-up of the main window: from constructing it to its window shown (created, shown and drawn once), with a
// technician profile of 10,000 resources against the same start-up with an empty profile. The splash window ends at
// once and message boxes are answered at once; the window is shut down outside the measured time, and the log core
// is reset there, so each start-up begins as the program's (no log file open yet). The unit links start after the
// window's first drawing, outside the measured time. Times are wall-clock (the start-up opens files and runs the
// toolkit).
//   BM_MainWindowStart/10000: the start-up with 10,000 resources (100 units) in the technician profile.
//   BM_MainWindowStart/0:     the same with an empty profile.
#include "BenchFigures.h"

#include "app/AdminpnlDlg.h"
#include "app/OpenAppDlg.h"
#include "baselib/config_helpers.h"
#include "baselib/install_folders.h"
#include "baselib/log_core.h"
#include "comm/OmcMainWindow.h"
#include "comm/ProfileManager.h"
#include "database/RoutingTblIterator.h"
#include "platform/Dialog.h"
#include "platform/Prompts.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

constexpr int kResourcesPerUnit = 100;

QApplication& StartApplication()
{
    static int argc = 1;
    static char name[] = "korla_bench";
    static char* argv[] = {name, nullptr};
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class SilentBoxes : public IMessageBoxService {
public:
    int Show(const MessageBoxRequest& request) override
    {
        UINT buttons = request.type & MB_TYPEMASK;
        return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
    }
};

DWORD UnitIpNet(int unit)
{
    return HostToNet32(0x7F020000u + static_cast<DWORD>(unit) + 1);  // loopback: the start-up links to every unit
}

// Installation and profile folders whose technician profile holds the given number of resources.
class Installation {
public:
    explicit Installation(int resources)
        : m_root("korla-bench-start-" + std::to_string(resources)), m_profile(m_root.Path() / "profile"),
          m_install(m_root.Path() / "install")
    {
        std::filesystem::create_directories(m_profile);
        std::filesystem::create_directories(m_install / "Logs");
        Use();
        CAdminpnlDlg writer;  // its objects only: the database to fill and the profile manager that writes it
        CRoutingTblIterator& db = *GetRoutingTblIterator();
        for (int unit = 0; unit * kResourcesPerUnit < resources; ++unit) {
            sGuDbRecord record;
            record.head.guIdNet = HostToNet16(static_cast<WORD>(unit + 1));
            record.head.guIpNet = UnitIpNet(unit);
            db.InsertGuIntoGUDB(record);
        }
        for (int i = 0; i < resources; ++i) {
            int unit = i / kResourcesPerUnit;
            sRoutingTblBinRecord record = {};
            record.guIdNet = HostToNet16(static_cast<WORD>(unit + 1));
            record.guIpNet = UnitIpNet(unit);
            record.resourceType = i % 10 == 0 ? RESOURCE_TYPE_WS : RESOURCE_TYPE_RADIO;
            record.resourceIdNet = HostToNet16(static_cast<WORD>(i + 1));
            std::snprintf(record.resourceName, sizeof record.resourceName, "Resource-%05d", i);
            record.latitude = OUT_OF_MAP_LATITUDE;
            record.longitude = OUT_OF_MAP_LONGITUDE;
            record.territory.psapIdNet = DEFAULT_PSAP_1_ID_RAW;
            record.territory.countyIdNet = DEFAULT_COUNTY_ID_RAW;
            record.territory.regionIdNet = DEFAULT_REGION_ID_RAW;
            record.territory.agencyIdNet = DEFAULT_AGENCY_ID_RAW;
            db.AddResourceRecord(record);
        }
        std::string path;
        m_ok = static_cast<int>(db.GetResourceDBSize()) == resources &&
               writer.GetProfileManagerObject().CreateTechnicianProfile(path, FALSE, FALSE) == TECH_PROFILE_OK;
    }
    ~Installation()
    {
        SetProfileFolderReader(nullptr);
        SetInstallFolderReader(nullptr);
    }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    void Use() const
    {
        SetProfileFolderReader([dir = m_profile.string()] { return dir; });
        SetInstallFolderReader([dir = m_install.string()] { return dir; });
    }
    bool Ok() const { return m_ok; }

private:
    bench::TempFolder m_root;
    std::filesystem::path m_profile;
    std::filesystem::path m_install;
    bool m_ok = false;
};

void BM_MainWindowStart(benchmark::State& state)
{
    StartApplication();
    const int resources = static_cast<int>(state.range(0));
    auto previousBoxes = SetMessageBoxService(std::make_shared<SilentBoxes>());
    ModalDialogObserver previousObserver = SetModalDialogObserver([](CDialog& dialog) {
        if (dialog.GetTemplateId() == IDD_OPEN_APP)
            dialog.EndDialog(IDOK);
    });
    set_file_debug_level(0);
    {
        Installation installation(resources);
        if (!installation.Ok()) {
            state.SkipWithError("the profile could not be written");
        } else {
            installation.Use();
            double seconds = 0;
            std::size_t loaded = 0;
            for (auto _ : state) {
                bench::Stopwatch watch;
                auto window = std::make_unique<CAdminpnlDlg>();
                window->Create(IDD_ADMINPNL_DIALOG);
                window->ShowWindow(SW_SHOW);
                QApplication::processEvents();
                seconds += watch.Seconds();
                loaded = GetRoutingTblIterator()->GetResourceDBSize();
                state.PauseTiming();
                window->ShutDown();
                window->DestroyWindow();
                window.reset();
                ResetOmcMainWindowLink();
                ResetLogCore();  // the next start-up begins as the program's does: no log file open yet
                state.ResumeTiming();
            }
            if (loaded < static_cast<std::size_t>(resources))
                state.SkipWithError("the start-up did not load the profile's resources");
            state.counters[bench::FIGURE_COUNTER] = seconds * 1000.0 / static_cast<double>(state.iterations());
            state.counters["resources"] = static_cast<double>(loaded);
        }
    }
    SetModalDialogObserver(previousObserver);
    SetMessageBoxService(previousBoxes);
    ResetLogCore();
}
BENCHMARK(BM_MainWindowStart)->Arg(10000)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

}  // namespace
