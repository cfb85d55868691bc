/*
 * Drives WizardCore without a window. The constructor shares one queue dispatcher between the
 * state and the core. Run polls on the calling thread: each pass runs the workers' queued requests
 * and fires any timer that is due, rescheduling it one interval from now. A close request is
 * honoured only when FormCloseQuery allows it. Status texts and bar positions are recorded in
 * order instead of being shown.
 */
#include "HeadlessLoader.h"

#include <thread>

#include "ProgramDir.h"
#include "WorkerThread.h"

namespace lumio::loading {

namespace {
// The sleep between passes; it bounds how late a timer tick or a queued request can run.
constexpr std::chrono::milliseconds kPoll{10};
}

HeadlessLoader::HeadlessLoader(std::string programDir, std::vector<std::string> args)
    : dispatcher_(std::make_shared<platform::QueueDispatcher>()),
      state_(std::make_shared<WizardState>(std::move(programDir), dispatcher_)),
      core_(state_, *this, std::move(args)) {}

HeadlessLoader::~HeadlessLoader() {
    dispatcher_->Shutdown();
}

HeadlessLoader::Timer& HeadlessLoader::TimerOf(LoaderTimer timer) {
    return timer == LoaderTimer::ThreadTime ? threadTime_ : timer1_;
}

void HeadlessLoader::SetStatus(const std::string& ansiText) {
    statuses_.push_back(ansiText);
}

void HeadlessLoader::SetBarPosition(int position) {
    bars_.push_back(position);
}

void HeadlessLoader::SetTimerEnabled(LoaderTimer timer, bool enabled) {
    Timer& t = TimerOf(timer);
    t.enabled = enabled;
    // Enabling always restarts a full interval from now rather than resuming an earlier due time.
    t.due = Clock::now() + t.interval;
}

void HeadlessLoader::CloseWindow() {
    closeAsked_ = true;
}

bool HeadlessLoader::Run(std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    SetTimerEnabled(LoaderTimer::Timer1, true);  // both timers run from the start
    core_.FormCreate();
    while (Clock::now() < end) {
        dispatcher_->RunPending();
        auto now = Clock::now();
        if (threadTime_.enabled && now >= threadTime_.due) {
            // Rescheduled from now, not from the old due time, so a late pass fires the handler
            // once instead of catching up on missed ticks.
            threadTime_.due = now + threadTime_.interval;
            core_.ThreadTimeTimer();
        }
        if (timer1_.enabled && now >= timer1_.due) {
            timer1_.due = now + timer1_.interval;
            core_.Timer1Timer();
        }
        if (closeAsked_) {
            // Cleared before asking: a refused close needs a new CloseWindow from the core, which
            // Timer1 keeps ticking to send.
            closeAsked_ = false;
            if (core_.FormCloseQuery()) {
                // Whatever the close sequence queued still runs before returning, so statuses and
                // bars are complete.
                dispatcher_->RunPending();
                return true;
            }
        }
        std::this_thread::sleep_for(kPoll);
    }
    // When time is up, the workers are asked to stop and the dispatcher is shut down before they
    // get kWorkerStopWait to end.
    platform::WorkerThread::RequestStopAll();
    dispatcher_->Shutdown();
    platform::WorkerThread::WaitForAll(kWorkerStopWait);
    return false;
}

int RunSilentDataCheck(const std::vector<std::string>& args) {
    HeadlessLoader loader(platform::ProgramDir(), args);
    // Exit code 0 when the close sequence completed, 1 when the time limit ran out.
    return loader.Run() ? 0 : 1;
}

}  // namespace lumio::loading
