// A program launcher that starts nothing and keeps what it was asked to start; a watched program "ends" at once with
// the outcome set.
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
    bool LaunchWatched(const LaunchRequest& request, LaunchDone done) override
    {
        requests.push_back(request);
        if (done)
            done(outcome);
        return true;
    }
    std::vector<LaunchRequest> requests;
    LaunchOutcome outcome;
};
