#include "WorkerThread.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace lumio::platform {
namespace {

std::atomic<bool> gStop{false};
std::mutex gMutex;
std::condition_variable gChanged;  // live count changed, or stop requested
int gLive = 0;

}  // namespace

WorkerThread::WorkerThread(std::shared_ptr<Dispatcher> dispatcher)
    : dispatcher_(std::move(dispatcher)) {}

WorkerThread::~WorkerThread() = default;

void WorkerThread::Launch(std::unique_ptr<WorkerThread> worker) {
    {
        std::lock_guard lock(gMutex);
        ++gLive;
    }
    std::thread([w = worker.release()] { w->Run(); }).detach();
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
        std::lock_guard lock(gMutex);
        --gLive;
    }
    gChanged.notify_all();
}

void WorkerThread::RequestStopAll() {
    {
        std::lock_guard lock(gMutex);
        gStop.store(true);
    }
    gChanged.notify_all();
}

bool WorkerThread::StopRequested() { return gStop.load(); }

const std::atomic<bool>& WorkerThread::StopFlag() { return gStop; }

void WorkerThread::ResetStopFlag() { gStop.store(false); }

bool WorkerThread::WaitForAll(std::chrono::milliseconds timeout) {
    std::unique_lock lock(gMutex);
    return gChanged.wait_for(lock, timeout, [] { return gLive == 0; });
}

int WorkerThread::LiveCount() {
    std::lock_guard lock(gMutex);
    return gLive;
}

bool WorkerThread::SleepUnlessStopped(std::chrono::milliseconds duration) {
    std::unique_lock lock(gMutex);
    return !gChanged.wait_for(lock, duration, [] { return gStop.load(); });
}

}  // namespace lumio::platform
