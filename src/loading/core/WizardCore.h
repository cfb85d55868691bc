#pragma once

// The loader window's behaviour without its drawing: the run from the speed test to the close
// sequence, driven by the window's timers. The Qt window and the silent data check both run it.

#include <memory>
#include <string>
#include <vector>

#include "WizardState.h"

namespace lumio::loading {

enum class LoaderTimer { ThreadTime, Timer1 };

inline constexpr int kThreadTimeInterval = 100;  // ms
inline constexpr int kTimer1Interval = 300;      // ms
inline constexpr int kTimer2Interval = 5000;     // ms

// The window side, called on the window thread only.
class LoaderHost : public LoaderView {
public:
    // Stopping a timer and starting it again begins a new interval.
    virtual void SetTimerEnabled(LoaderTimer timer, bool enabled) = 0;
    // Asks the window to close; the close runs FormCloseQuery, which may refuse it.
    virtual void CloseWindow() = 0;
};

class WizardCore {
public:
    // args: the command line after the program name.
    WizardCore(std::shared_ptr<WizardState> state, LoaderHost& host, std::vector<std::string> args);
    ~WizardCore();

    // "-checkdata" as the first argument, exactly: the silent data check.
    bool CheckDataMode() const;

    // FormCreate without the picture: the stored settings, then both speed tests.
    void FormCreate();
    void ThreadTimeTimer();
    void Timer1Timer();
    // The close sequence. False: the close is refused (an extraction is pending or running).
    bool FormCloseQuery();
    void SortServers();

    WizardState& state() { return *state_; }

private:
    void StartManifest();

    std::shared_ptr<WizardState> state_;
    LoaderHost& host_;
    std::vector<std::string> args_;
};

// Removes a directory with everything in it; links are removed, never followed.
bool DeleteDirectory(const std::string& path);

// How long the close sequence waits for workers to notice the stop request and end.
inline constexpr std::chrono::milliseconds kWorkerStopWait{5000};

}  // namespace lumio::loading
