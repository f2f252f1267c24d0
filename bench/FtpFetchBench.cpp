// A 50 MB file fetched from the simulated FTP server on loopback, through the program's FTP session and through a
// bare libcurl transfer of the same file (active mode, binary, into a file), in the same run.
//   BM_FtpServiceFetch: FtpConnect and IFtpConnection::GetFile (login, then RETR into a temporary file renamed over
//                       the target).
//   BM_BareCurlFetch:   one curl_easy_perform of the file's URL writing straight into the target: the baseline.
#include "BenchFigures.h"

#include "peers/SimulatedFtp.h"
#include "platform/Ftp.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <arpa/inet.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFileSize = 50u * 1000u * 1000u;
constexpr const char* kUser = "bench";
constexpr const char* kPassword = "bench-pw";

// The served folder with its 50 MB file and the server, made once for the whole run.
struct FtpBenchSite {
    FtpBenchSite()
    {
        folder = fs::temp_directory_path() / ("korla-ftp-bench-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "served");
        std::string bytes(kFileSize, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 131) >> 3);
        std::ofstream(folder / "served" / "big.bin", std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        server = std::make_unique<peers::SimulatedFtp>(htonl(0x7F4D0001), folder / "served", kUser, kPassword);
    }
    ~FtpBenchSite()
    {
        server->Stop();
        fs::remove_all(folder);
    }
    FtpLogin Login() const { return FtpLogin{"127.77.0.1", server->Port(), kUser, kPassword, "bench"}; }

    fs::path folder;
    std::unique_ptr<peers::SimulatedFtp> server;
};

FtpBenchSite& Site()
{
    static FtpBenchSite site;
    return site;
}

void SetMegabytesPerSecond(benchmark::State& state, double bytes, double seconds)
{
    state.counters[bench::FIGURE_COUNTER] = seconds > 0 ? bytes / seconds / 1e6 : 0;
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_FtpServiceFetch(benchmark::State& state)
{
    FtpBenchSite& site = Site();
    std::string target = (site.folder / "service-copy.bin").string();
    double bytes = 0;
    bench::Stopwatch clock;
    for (auto _ : state) {
        std::string error;
        std::unique_ptr<IFtpConnection> connection = FtpConnect(site.Login(), error);
        if (!connection || !connection->GetFile("big.bin", target, FtpTransferControl{})) {
            state.SkipWithError("fetch through the service failed");
            break;
        }
        bytes += static_cast<double>(kFileSize);
    }
    SetMegabytesPerSecond(state, bytes, clock.Seconds());
}

size_t WriteToFile(char* data, size_t size, size_t count, void* file)
{
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

void BM_BareCurlFetch(benchmark::State& state)
{
    FtpBenchSite& site = Site();
    std::string target = (site.folder / "bare-copy.bin").string();
    std::string url = "ftp://127.77.0.1:" + std::to_string(site.server->Port()) + "/big.bin";
    double bytes = 0;
    bench::Stopwatch clock;
    for (auto _ : state) {
        std::FILE* file = std::fopen(target.c_str(), "wb");
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_USERNAME, kUser);
        curl_easy_setopt(curl, CURLOPT_PASSWORD, kPassword);
        curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
        curl_easy_setopt(curl, CURLOPT_FTP_USE_EPRT, 0L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
        CURLcode code = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        std::fclose(file);
        if (code != CURLE_OK) {
            state.SkipWithError("bare fetch failed");
            break;
        }
        bytes += static_cast<double>(kFileSize);
    }
    SetMegabytesPerSecond(state, bytes, clock.Seconds());
}

}  // namespace

BENCHMARK(BM_FtpServiceFetch)->UseRealTime()->Iterations(3)->Repetitions(5);
BENCHMARK(BM_BareCurlFetch)->UseRealTime()->Iterations(3)->Repetitions(5);
