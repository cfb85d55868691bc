#pragma once

// What the loader window shares with its workers: the flags and counts the timers watch, the
// mirror table, and the way back to the window for the status line and the progress bar.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Dispatcher.h"

namespace lumio::loading {

// One update mirror.
struct TServerInfo {
    std::string Address;                   // cipher text as stored; written before the tests
    std::atomic<std::int32_t> Elapsed{0};  // answer time in ms, 100000 for a failed test
};

inline constexpr std::int32_t kFailedTest = 100000;
inline constexpr std::int32_t kSkipOnFailover = 10000;

// The window side of the loader, called on the window thread only.
class LoaderView {
public:
    virtual ~LoaderView() = default;
    virtual void SetStatus(const std::string& ansiText) = 0;
    virtual void SetBarPosition(int position) = 0;  // 0 to 100
};

// Time limits of the transfers. The mirrors are outside machines: none of them may keep the
// updater waiting without end, also in the silent mode where nobody can press the close icon.
struct TransferLimits {
    std::chrono::milliseconds speedTestRead{5000};
    // The manifest is small: a mirror that stops sending for 15 s, or needs more than a minute
    // in all, is left for the next one.
    std::chrono::milliseconds manifestRead{15000};
    std::chrono::milliseconds manifestTotal{60000};
    // Archives may be large on a slow line, so only a stall ends a download: 30 s without a byte.
    std::chrono::milliseconds downloadRead{30000};
};

class WizardState : public std::enable_shared_from_this<WizardState> {
public:
    WizardState(std::string programDir, std::shared_ptr<platform::Dispatcher> dispatcher)
        : programDir_(std::move(programDir)), dispatcher_(std::move(dispatcher)) {}

    TServerInfo FServers[3];  // 1 and 2 are used
    std::atomic<std::int32_t> FFinishedTests{0};
    std::string FManifestPath;  // written before any worker starts
    std::atomic<bool> FMirrorFailed{false};
    std::atomic<bool> FFinished{false};
    std::atomic<std::int32_t> FServerIndex{0};
    std::string FCurrentMirror;  // window thread only

    // FBusy: extractions pending or running. The download thread raises the count before it
    // starts an extraction; the extraction lowers it when it has finished.
    std::atomic<std::int32_t> FPendingExtractions{0};
    bool FBusy() const { return FPendingExtractions.load() > 0; }

    TransferLimits limits;  // set before the run starts

    // UTF-8, with a trailing separator.
    const std::string& programDir() const { return programDir_; }
    std::string WorkDir() const { return programDir_ + "update/"; }

    // Window thread: where status and bar requests go.
    void SetView(LoaderView* view) { view_ = view; }

    // Any thread: asks the window for a status text or a bar position. The window carries the
    // requests out on its own thread in the order asked.
    void RequestStatus(std::string ansiText);
    void RequestBar(int position);

private:
    std::string programDir_;
    std::shared_ptr<platform::Dispatcher> dispatcher_;
    LoaderView* view_ = nullptr;
};

// The process-wide locks of the updater.
std::mutex& ManifestLock();
std::mutex& ExtractLock();

}  // namespace lumio::loading
