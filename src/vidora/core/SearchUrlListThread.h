#pragma once

// The threads of a search: one coordinator (TSearchUrlList) that hands out the page addresses
// and up to five workers (TGetUrlPageList, GetUrlPageListCode.h) that fetch the pages and pass
// their links to the results store. They release themselves; nobody keeps a reference to them.
//
// Lifetime: the coordinator holds the window's TSearchState through a shared_ptr, and it does not
// return before every one of its workers has been released, so neither a worker nor the
// coordinator can touch released state. Closing the window during a search:
//   platform::WorkerThread::RequestStopAll();   // fetches abort, pauses end, loops stop
//   dispatcher->Shutdown();                      // releases workers waiting for the window
//   platform::WorkerThread::WaitForAll(std::chrono::seconds(1));
// ends every search thread within about 100 ms, a stalled fetch included.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Dispatcher.h"
#include "SearchState.h"
#include "WorkerThread.h"

namespace lumio::vidora {

class TSearchUrlList : public platform::WorkerThread {
public:
    // Copies the addresses and runs workerCount workers (fewer when there are fewer addresses).
    // Made and started through platform::WorkerThread::Start<TSearchUrlList>(...).
    TSearchUrlList(std::shared_ptr<platform::Dispatcher> dispatcher,
                   std::shared_ptr<TSearchState> state, std::vector<std::string> urls,
                   int workerCount);
    ~TSearchUrlList() override;

    // Workers: the next page address, empty when none is left. Every address is handed out once,
    // in list order.
    std::string GetNextUrl();
    // Workers: one cycle done; copied into the state's FPagesDone.
    void PageDone();
    // Workers: a found link for the results store.
    void AddLink(const std::string& link);
    // Window thread: the end notification of each worker.
    void WorkerTerminated();

protected:
    void Execute() override;

private:
    friend class TGetUrlPageList;
    void StartWorkers();
    void WorkerReleased();  // last thing a worker does with its owner

    std::shared_ptr<platform::Dispatcher> dispatcher_;
    std::shared_ptr<TSearchState> state_;
    std::vector<std::string> FUrls;          // under SearchLock()
    std::atomic<std::int32_t> FWorkerCount;  // lowered by the coordinator before workers end
    std::int32_t FFinishedCount = 0;         // window thread only
    std::int32_t FUrlIndex = 0;              // under SearchLock()
    std::int32_t FDoneCount = 0;             // under SearchLock()
    std::atomic<bool> FAllDone{false};
    std::atomic<int> liveWorkers_{0};
};

}  // namespace lumio::vidora
