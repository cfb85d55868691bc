#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include "Dispatcher.h"

namespace lumio::platform {

// A self-releasing worker: made running by Start, it runs Execute, then (if set) its end
// notification on the window thread through the dispatcher, synchronously, and then deletes
// itself. Nobody joins it. A process-wide count of live workers lets a closing window wait until
// no worker can touch its state any more, and a process-wide stop flag asks them to end early.
class WorkerThread {
public:
    virtual ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Makes a T and starts it. The worker owns itself from then on. Throws std::system_error
    // (and releases the worker) when the system can make no thread.
    template <class T, class... Args>
    static void Start(Args&&... args) {
        std::unique_ptr<WorkerThread> worker(new T(std::forward<Args>(args)...));
        Launch(std::move(worker));
    }

    // Asks every worker of the process to end as soon as it can (window closing).
    static void RequestStopAll();
    static bool StopRequested();
    // The flag itself, for blocking calls that poll it (an HTTP transfer).
    static const std::atomic<bool>& StopFlag();
    // Waits until no worker is alive or the time is up; true when none is alive.
    static bool WaitForAll(std::chrono::milliseconds timeout);
    static int LiveCount();
    // Test support: clears the stop flag after a test that raised it.
    static void ResetStopFlag();

protected:
    explicit WorkerThread(std::shared_ptr<Dispatcher> dispatcher = nullptr);

    virtual void Execute() = 0;

    // The end notification, run on the window thread before the worker is released.
    void SetOnTerminate(std::function<void()> fn) { onTerminate_ = std::move(fn); }

    // Sleeps for the given time; returns early (false) when a stop is requested.
    static bool SleepUnlessStopped(std::chrono::milliseconds duration);

    Dispatcher* dispatcher() const { return dispatcher_.get(); }

private:
    static void Launch(std::unique_ptr<WorkerThread> worker);
    void Run();

    std::shared_ptr<Dispatcher> dispatcher_;
    std::function<void()> onTerminate_;
};

}  // namespace lumio::platform
