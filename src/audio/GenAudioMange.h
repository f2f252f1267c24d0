// GenAudioMange: what the audio windows share: fetching a recorded file from a unit by FTP, and choosing the graph's
// Y range from the peak of each recording.
#pragma once

#include "platform/WinTypes.h"

#include <ctime>
#include <string>

class GenAudioMange {
public:
    static constexpr int kYRangeCount = 5;
    // The graph's Y axis runs from -value to +value.
    static constexpr int kYRanges[kYRangeCount] = {1024, 2500, 8192, 16384, 32768};
    // How many recordings in a row must ask for a smaller range before it is taken.
    static constexpr int kDownCountLimit = 5;

    virtual ~GenAudioMange() = default;

    // Copies remoteName from the unit's "//ata0/Log" folder to <folder>/<prefix>_<time>.wav; localPath receives
    // the local path. Blocks the caller (the waits keep the windows painting). FALSE when it failed (logged).
    BOOL FTPGetAudioFile(const std::string& remoteName, std::string& localPath, const std::string& folder,
                         const std::string& prefix, const std::string& unitIp);
    // A larger range is taken at once, a smaller one at the sixth recording in a row that asks for it.
    void SelectYScale(int peak);

    int m_nCurrentYRange = 4;
    int m_nDownCount = 0;
};

// <folder>/<prefix>_<time>.wav with the local time as "%d_%b_%Y_%H-%M-%S"; when that file exists already (two
// recordings in one second), "_2", "_3", ... is added before ".wav". The prefix is cleaned as a profile folder name
// is (no separators, no "..", no control characters), so the file is always inside the folder.
std::string AudioLocalPath(const std::string& folder, const std::string& prefix, std::time_t now);
