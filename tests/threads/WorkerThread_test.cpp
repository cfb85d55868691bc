/*
 * Tests the worker-thread base and the queue dispatcher that carries calls back to the thread that
 * runs its queue. Workers are started through the static Start template with a shared dispatcher.
 * Their terminate callbacks only run when the test thread drains the queue with RunPending.
 * WaitForAll, RequestStopAll and ResetStopFlag act on state shared by every worker, so a test that
 * raises the stop flag clears it before it ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "WorkerThread.h"

namespace lumio::platform {
namespace {

class CountingWorker : public WorkerThread {
public:
    CountingWorker(std::shared_ptr<Dispatcher> d, std::vector<int>* order, int id)
        : WorkerThread(std::move(d)), order_(order), id_(id) {
        SetOnTerminate([this] { order_->push_back(id_); });  // runs on the window thread
    }

protected:
    // Sleeping 5 ms per id staggers the ends: worker 1 finishes after about 5 ms, worker 5 after
    // about 25 ms.
    void Execute() override { std::this_thread::sleep_for(std::chrono::milliseconds(5 * id_)); }

private:
    std::vector<int>* order_;
    int id_;
};

TEST(WorkerThread, EndNotificationsRunOnTheWindowThread) {
    auto dispatcher = std::make_shared<QueueDispatcher>();
    std::vector<int> order;  // touched only on this thread
    for (int id = 1; id <= 5; ++id)
        WorkerThread::Start<CountingWorker>(dispatcher, &order, id);
    // Each terminate callback is queued, not run, so without RunPending here order would never
    // reach five and the loop would not end.
    while (order.size() < 5) {
        dispatcher->RunPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(WorkerThread::WaitForAll(std::chrono::seconds(5)));
    EXPECT_EQ(order.size(), 5u);
}

class SleepyWorker : public WorkerThread {
public:
    explicit SleepyWorker(std::shared_ptr<Dispatcher> d) : WorkerThread(std::move(d)) {
        SetOnTerminate([] {});
    }

protected:
    void Execute() override {
        // The loop only ends once SleepUnlessStopped returns false, which the stop request below
        // is expected to cause.
        while (SleepUnlessStopped(std::chrono::milliseconds(100))) {
        }
    }
};

TEST(WorkerThread, StopAndShutdownReleaseWorkersWaitingForTheWindow) {
    auto dispatcher = std::make_shared<QueueDispatcher>();
    for (int i = 0; i < 3; ++i)
        WorkerThread::Start<SleepyWorker>(dispatcher);
    // The window closes: it never runs the queue again.
    WorkerThread::RequestStopAll();
    // With the queue never run again, Shutdown is what must let the workers' end notifications
    // stop waiting for the window.
    dispatcher->Shutdown();
    EXPECT_TRUE(WorkerThread::WaitForAll(std::chrono::seconds(2)));
    // The stop request is shared, so it is cleared here or workers started by later tests would be
    // told to stop.
    WorkerThread::ResetStopFlag();
}

TEST(QueueDispatcher, PostedCallsRunInOrderAndSendWaits) {
    auto dispatcher = std::make_shared<QueueDispatcher>();
    std::vector<int> seen;
    std::atomic<bool> sent{false};
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            dispatcher->Post([&seen, i] { seen.push_back(i); });
        sent = dispatcher->Send([&seen] { seen.push_back(100); });
    });
    // Send returns only after its call ran here, so by then the 100 posted calls ahead of it have
    // run too, in posting order.
    while (!sent)
        dispatcher->RunPending();
    worker.join();
    ASSERT_EQ(seen.size(), 101u);
    for (int i = 0; i <= 100; ++i)
        EXPECT_EQ(seen[i], i);
}

}  // namespace
}  // namespace lumio::platform
