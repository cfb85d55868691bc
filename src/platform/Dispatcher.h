#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace lumio::platform {

// Runs calls on the window thread for worker threads, in the order asked.
class Dispatcher {
public:
    virtual ~Dispatcher() = default;
    // Queues fn to run on the window thread and returns at once.
    virtual void Post(std::function<void()> fn) = 0;
    // Runs fn on the window thread and waits until it has run there. Returns false, without
    // running fn, once the dispatcher has been shut down (the window is gone).
    virtual bool Send(std::function<void()> fn) = 0;
};

// The dispatcher of both programs: a queue that the window thread drains. `wake` is called from
// any thread whenever work is queued, so that the window's event loop can schedule RunPending;
// tests call RunPending from a plain loop instead.
class QueueDispatcher : public Dispatcher {
public:
    explicit QueueDispatcher(std::function<void()> wake = {});
    ~QueueDispatcher() override;

    void Post(std::function<void()> fn) override;
    bool Send(std::function<void()> fn) override;

    // Window thread: runs every call queued so far, in order. Returns how many ran.
    size_t RunPending();
    // Window thread: refuses further calls, drops queued ones and releases every waiting Send.
    void Shutdown();
    bool IsShutDown() const;

private:
    struct Item;
    bool Enqueue(std::shared_ptr<Item> item);

    std::function<void()> wake_;
    std::thread::id windowThread_;
    mutable std::mutex mutex_;
    std::condition_variable done_;
    std::deque<std::shared_ptr<Item>> queue_;
    bool shutDown_ = false;
};

}  // namespace lumio::platform
