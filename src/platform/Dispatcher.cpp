/*
 * Implements the window-thread queue: workers enqueue calls under one mutex, the window thread
 * drains them in order, and a condition variable releases each Send caller once its call has run
 * or the queue has shut down.
 */
#include "Dispatcher.h"

namespace lumio::platform {

struct QueueDispatcher::Item {
    std::function<void()> fn;
    bool finished = false;
};

// The thread that constructs the dispatcher is taken as the window thread.
QueueDispatcher::QueueDispatcher(std::function<void()> wake)
    : wake_(std::move(wake)), windowThread_(std::this_thread::get_id()) {}

QueueDispatcher::~QueueDispatcher() {
    Shutdown();
}

// wake_ runs after the lock is released, so it may call back into the dispatcher; an item refused
// after shutdown is never run.
bool QueueDispatcher::Enqueue(std::shared_ptr<Item> item) {
    {
        std::lock_guard lock(mutex_);
        if (shutDown_) {
            return false;
        }
        queue_.push_back(std::move(item));
    }
    if (wake_) {
        wake_();
    }
    return true;
}

void QueueDispatcher::Post(std::function<void()> fn) {
    auto item = std::make_shared<Item>();
    item->fn = std::move(fn);
    Enqueue(std::move(item));
}

bool QueueDispatcher::Send(std::function<void()> fn) {
    // Waiting here would deadlock, since only this thread drains the queue, so fn runs directly.
    if (std::this_thread::get_id() == windowThread_) {
        if (IsShutDown()) {
            return false;
        }
        fn();
        return true;
    }
    auto item = std::make_shared<Item>();
    item->fn = std::move(fn);
    if (!Enqueue(item)) {
        return false;
    }
    std::unique_lock lock(mutex_);
    // Shutdown clears the queue, so an item may be dropped unrun; finished then stays false and
    // Send returns false.
    done_.wait(lock, [&] { return item->finished || shutDown_; });
    return item->finished;
}

size_t QueueDispatcher::RunPending() {
    size_t ran = 0;
    for (;;) {
        std::shared_ptr<Item> item;
        {
            std::lock_guard lock(mutex_);
            // The lock is not held while fn runs, so fn may queue more calls; those run in this
            // same drain.
            if (queue_.empty() || shutDown_) {
                return ran;
            }
            item = std::move(queue_.front());
            queue_.pop_front();
        }
        item->fn();
        ++ran;
        {
            std::lock_guard lock(mutex_);
            item->finished = true;
        }
        done_.notify_all();
    }
}

void QueueDispatcher::Shutdown() {
    {
        std::lock_guard lock(mutex_);
        shutDown_ = true;
        queue_.clear();
    }
    done_.notify_all();
}

bool QueueDispatcher::IsShutDown() const {
    std::lock_guard lock(mutex_);
    return shutDown_;
}

}  // namespace lumio::platform
