// A program launcher that starts nothing and keeps what it was asked to start.
#pragma once

#include "platform/ProcessLauncher.h"

#include <vector>

class RecordingLauncher : public IProgramLauncherService {
public:
    bool Launch(const LaunchRequest& request) override
    {
        requests.push_back(request);
        return true;
    }
    std::vector<LaunchRequest> requests;
};
