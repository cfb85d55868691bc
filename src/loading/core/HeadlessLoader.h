#pragma once

// The loader run without a window: the silent data check ("-checkdata") and the engine tests.
// A plain loop on the calling thread plays the window: it runs the workers' requests in order and
// ticks the two timers that drive the run.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Dispatcher.h"
#include "WizardCore.h"

namespace lumio::loading {

class HeadlessLoader : public LoaderHost {
public:
    HeadlessLoader(std::string programDir, std::vector<std::string> args);
    ~HeadlessLoader() override;

    WizardState& state() { return *state_; }
    WizardCore& core() { return core_; }

    // Runs from FormCreate until the close sequence allowed the close (true), or until the time
    // is up (false; the workers are then asked to stop and given a moment to end).
    bool Run(std::chrono::milliseconds limit = std::chrono::hours(24 * 365));

    // What the window would have shown, in order (tests).
    const std::vector<std::string>& statuses() const { return statuses_; }
    const std::vector<int>& bars() const { return bars_; }

    void SetStatus(const std::string& ansiText) override;
    void SetBarPosition(int position) override;
    void SetTimerEnabled(LoaderTimer timer, bool enabled) override;
    void CloseWindow() override;

private:
    using Clock = std::chrono::steady_clock;
    struct Timer {
        bool enabled = false;
        std::chrono::milliseconds interval;
        Clock::time_point due;
    };
    Timer& TimerOf(LoaderTimer timer);

    std::shared_ptr<platform::QueueDispatcher> dispatcher_;
    std::shared_ptr<WizardState> state_;
    WizardCore core_;
    Timer threadTime_{false, std::chrono::milliseconds(kThreadTimeInterval), {}};
    Timer timer1_{false, std::chrono::milliseconds(kTimer1Interval), {}};
    bool closeAsked_ = false;
    std::vector<std::string> statuses_;
    std::vector<int> bars_;
};

// main's silent mode: the data check in the program directory; returns the exit code.
int RunSilentDataCheck(const std::vector<std::string>& args);

}  // namespace lumio::loading
