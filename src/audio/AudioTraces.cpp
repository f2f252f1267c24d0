/*
 * Turns a fetched recording and the PTT and COR bit bytes of a test result into point lists on one
 * time axis in seconds, WAV_SAMPLE_RATE points to the second. ReadAudioFile reports an unreadable
 * file in a message box and scales samples through SampleMillivolts on request; ReadPttCorTraces
 * needs no file and works from the bits alone. No state is kept between calls.
 */
#include "audio/AudioTraces.h"

#include "audio/WavFile.h"
#include "platform/Format.h"
#include "platform/Prompts.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

const int kModulatorGain[32] = {0,   13,  29,  48,  52,  54,  58,  61,  64,  67,  77,  79,  81,  84,  88,  96,
                                108, 117, 135, 156, 171, 192, 234, 246, 273, 313, 358, 415, 469, 540, 650, 763};

namespace {

constexpr int kPointsPerBit = 80;

void ShowAudioTestError(const std::string& text)
{
    MessageBox(NULL_HWND, text.c_str(), "Audio Test Error", MB_OK | MB_ICONSTOP);
}

}  // namespace

int SampleMillivolts(int sample, int modulatorPosition)
{
    // Positions outside 0 to 31 use the nearest end of the table. Sample 1000 at position 31 gives
    // 1000 * 763 / 10000 = 76.
    return sample * kModulatorGain[std::clamp(modulatorPosition, 0, 31)] / 10000;
}

BOOL ReadAudioFile(const AudioReadRequest& request, AudioSeries& series)
{
    series = AudioSeries{};
    if (!std::ifstream(request.path, std::ios::binary)) {
        ShowAudioTestError(Format("Failed to open Audio file %s", request.path.c_str()));
        return FALSE;
    }
    std::size_t limit = static_cast<std::size_t>(std::clamp(request.durationSeconds, 0, 10) * WAV_SAMPLE_RATE);
    limit = std::min<std::size_t>(limit, AUDIO_MAX_POINTS);
    RecordedSamples read = ReadRecordedSamples(request.path, limit);
    if (!read.error.empty()) {
        ShowAudioTestError(Format("Failed to read Audio file %s\n%s", request.path.c_str(), read.error.c_str()));
        return FALSE;
    }
    series.audio.reserve(read.samples.size());
    for (std::size_t i = 0; i < read.samples.size(); ++i) {
        double x = static_cast<double>(i + 1) / WAV_SAMPLE_RATE;
        int sample = read.samples[i];
        double y = request.millivolts ? SampleMillivolts(sample, request.modulatorPosition) : sample;
        series.audio.push_back({x, y});
        if (request.triggerSeries)
            series.trigger.push_back({x, static_cast<double>(request.triggerLevel)});
    }
    // The trigger test uses raw samples even when the points are millivolts. With the low end held
    // at 0 or below and the high end at 15000 or above, samples from -2000 to 9000 count as a span
    // of 17000, and only a trigger level above 15000 can reject a file.
    int smallest = read.samples.empty() ? 0 : read.smallest;
    int largest = read.samples.empty() ? 0 : read.largest;
    if (smallest > 0)
        smallest = 0;
    if (largest < 15000)
        largest = 15000;
    if (largest - smallest < request.triggerLevel) {
        std::error_code error;
        std::filesystem::remove(request.path, error);
        series = AudioSeries{};
        return FALSE;
    }
    return TRUE;
}

void ReadPttCorTraces(const unsigned char* bits, int count, int durationSeconds, bool millivolts,
                      std::vector<GraphPoint>& ptt, std::vector<GraphPoint>& cor)
{
    ptt.clear();
    cor.clear();
    double amplitude = millivolts ? 1250 : 15000;
    std::size_t limit = static_cast<std::size_t>(std::max(durationSeconds, 0)) * WAV_SAMPLE_RATE;
    // The limit is tested once per byte and is inclusive: for 1 s (8000 points) 25 bytes fill it,
    // and a 26th still adds its 320 points.
    for (int b = 0; b < count && ptt.size() <= limit; ++b) {
        for (int pair = 0; pair < 4; ++pair) {
            bool pttOn = (bits[b] >> (7 - 2 * pair)) & 1;
            bool corOn = (bits[b] >> (6 - 2 * pair)) & 1;
            for (int n = 0; n < kPointsPerBit && ptt.size() < AUDIO_MAX_POINTS; ++n) {
                double j = static_cast<double>(ptt.size());
                ptt.push_back({(j + 1) / WAV_SAMPLE_RATE, pttOn ? amplitude : 0});
                cor.push_back({(j + 2) / WAV_SAMPLE_RATE, corOn ? amplitude : 0});
            }
        }
    }
}
