#include "SearchUrlListThread.h"

#include <thread>

#include "GetUrlPageListCode.h"

namespace lumio::vidora {

using namespace std::chrono_literals;

TSearchUrlList::TSearchUrlList(std::shared_ptr<platform::Dispatcher> dispatcher,
                               std::shared_ptr<TSearchState> state, std::vector<std::string> urls,
                               int workerCount)
    : dispatcher_(std::move(dispatcher)),
      state_(std::move(state)),
      FUrls(std::move(urls)),
      FWorkerCount(workerCount) {}

TSearchUrlList::~TSearchUrlList() = default;

void TSearchUrlList::Execute() {
    if (!FUrls.empty()) {
        if (FUrls.size() < static_cast<size_t>(FWorkerCount.load()))
            FWorkerCount.store(static_cast<std::int32_t>(FUrls.size()));
        StartWorkers();
        // Also ends when every worker is gone without its end notification (the window's
        // dispatcher was shut down).
        while (!FAllDone.load() && liveWorkers_.load() > 0) {
            if (!SleepUnlessStopped(200ms))
                break;  // closing: the workers are ending too
        }
        // A worker uses this object until it is released, which comes just after its end
        // notification (or without one when the window is gone).
        while (liveWorkers_.load() > 0)
            std::this_thread::sleep_for(1ms);
    }
    state_->FSearching.store(false);
}

void TSearchUrlList::StartWorkers() {
    std::lock_guard lock(SearchLock());
    const std::int32_t wanted = FWorkerCount.load();
    for (std::int32_t i = 0; i < wanted; ++i) {
        liveWorkers_.fetch_add(1);
        try {
            platform::WorkerThread::Start<TGetUrlPageList>(dispatcher_, this);
        } catch (...) {
            // No thread to be had: the search runs with the workers it has (none: it ends).
            liveWorkers_.fetch_sub(1);
            FWorkerCount.store(i);
            break;
        }
    }
}

std::string TSearchUrlList::GetNextUrl() {
    std::lock_guard lock(SearchLock());
    if (static_cast<size_t>(FUrlIndex) < FUrls.size())
        return FUrls[static_cast<size_t>(FUrlIndex++)];
    return {};
}

void TSearchUrlList::PageDone() {
    std::lock_guard lock(SearchLock());
    ++FDoneCount;
    state_->FPagesDone.store(FDoneCount);
}

void TSearchUrlList::AddLink(const std::string& link) {
    state_->AddSeed(link);
}

void TSearchUrlList::WorkerTerminated() {
    ++FFinishedCount;
    if (FFinishedCount >= FWorkerCount.load())
        FAllDone.store(true);
}

void TSearchUrlList::WorkerReleased() {
    liveWorkers_.fetch_sub(1);
}

}  // namespace lumio::vidora
