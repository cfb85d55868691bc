#pragma once

// The speed test of one update mirror: a HEAD request for the manifest address, timed.

#include <cstdint>
#include <memory>
#include <string>

#include "WizardState.h"
#include "WorkerThread.h"

namespace lumio::loading {

class TsquareThread : public platform::WorkerThread {
public:
    // index: 1 or 2, the entry of FServers the result belongs to.
    TsquareThread(std::shared_ptr<WizardState> state, std::string url, std::int32_t index);

protected:
    void Execute() override;

private:
    std::shared_ptr<WizardState> state_;
    std::string FUrl;
    std::int32_t FIndex;
    std::int32_t FElapsed = kFailedTest;
    std::int64_t FContentLength = -1;
};

// The request headers of the speed test.
extern const std::pair<const char*, const char*> kSpeedTestHeaders[4];

}  // namespace lumio::loading
