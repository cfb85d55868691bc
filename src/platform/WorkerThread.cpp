#include "WorkerThread.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace lumio::platform {
namespace {

// Never destroyed: a worker that has just ended may still be leaving these while the process
// runs its exit handlers.
struct Shared {
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable changed;  // live count changed, or stop requested
    int live = 0;
};
Shared& S() {
    static Shared* shared = new Shared;
    return *shared;
}

}  // namespace

WorkerThread::WorkerThread(std::shared_ptr<Dispatcher> dispatcher)
    : dispatcher_(std::move(dispatcher)) {}

WorkerThread::~WorkerThread() = default;

void WorkerThread::Launch(std::unique_ptr<WorkerThread> worker) {
    {
        std::lock_guard lock(S().mutex);
        ++S().live;
    }
    WorkerThread* raw = worker.get();
    try {
        std::thread([raw] { raw->Run(); }).detach();
    } catch (...) {
        // No thread could be made: the worker never runs, so it must not stay counted.
        worker.reset();
        std::lock_guard lock(S().mutex);
        --S().live;
        S().changed.notify_all();
        throw;
    }
    worker.release();  // the thread owns it now
}

void WorkerThread::Run() {
    try {
        Execute();
    } catch (...) {
        // A worker's errors end the worker only; they have nowhere to be shown.
    }
    if (onTerminate_) {
        if (dispatcher_) {
            dispatcher_->Send(onTerminate_);
        } else {
            onTerminate_();
        }
    }
    delete this;
    {
        std::lock_guard lock(S().mutex);
        --S().live;
        S().changed.notify_all();
    }
}

void WorkerThread::RequestStopAll() {
    {
        std::lock_guard lock(S().mutex);
        S().stop.store(true);
        S().changed.notify_all();
    }
}

bool WorkerThread::StopRequested() {
    return S().stop.load();
}

const std::atomic<bool>& WorkerThread::StopFlag() {
    return S().stop;
}

void WorkerThread::ResetStopFlag() {
    S().stop.store(false);
}

bool WorkerThread::WaitForAll(std::chrono::milliseconds timeout) {
    std::unique_lock lock(S().mutex);
    return S().changed.wait_for(lock, timeout, [] { return S().live == 0; });
}

int WorkerThread::LiveCount() {
    std::lock_guard lock(S().mutex);
    return S().live;
}

bool WorkerThread::SleepUnlessStopped(std::chrono::milliseconds duration) {
    std::unique_lock lock(S().mutex);
    return !S().changed.wait_for(lock, duration, [] { return S().stop.load(); });
}

}  // namespace lumio::platform
