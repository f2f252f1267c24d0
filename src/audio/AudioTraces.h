// The series a radio channel's test result is drawn with: the recorded audio (raw samples or millivolts), the
// trigger-level line, and the PTT and COR bit traces of the result record.
#pragma once

#include "audio/GraphTypes.h"
#include "platform/WinTypes.h"

#include <string>
#include <vector>

// Never more points per series than this (10 s at 8000 per second).
constexpr int AUDIO_MAX_POINTS = 80000;

// Millivolts per 10000 raw units at each modulator gain position (0 to 31).
extern const int kModulatorGain[32];

// A raw sample as millivolts at a modulator position (integer arithmetic, truncated toward zero).
int SampleMillivolts(int sample, int modulatorPosition);

struct AudioReadRequest {
    std::string path;
    int durationSeconds = 0;
    bool millivolts = false;
    int modulatorPosition = 0;
    bool triggerSeries = true;
    int triggerLevel = 0;
};

struct AudioSeries {
    std::vector<GraphPoint> audio;
    std::vector<GraphPoint> trigger;
};

// Reads the fetched file into the audio and trigger series. Shows why a file cannot be read ("Audio Test Error");
// a file whose peak-to-peak span is below the trigger level is deleted. FALSE in both cases.
BOOL ReadAudioFile(const AudioReadRequest& request, AudioSeries& series);

// The PTT and COR traces of the bit bytes: from each byte's most significant bit down, pairs of (PTT, COR) bits,
// each bit 80 points (10 ms); amplitude 1250 in millivolt mode, 15000 otherwise. Never more than 80000 points.
void ReadPttCorTraces(const unsigned char* bits, int count, int durationSeconds, bool millivolts,
                      std::vector<GraphPoint>& ptt, std::vector<GraphPoint>& cor);
