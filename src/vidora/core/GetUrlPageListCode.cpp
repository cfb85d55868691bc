/*
 * Runs a search worker's loop. Each pass asks the coordinator for a page address, fetches and
 * parses that page, then reports the pass with PageDone. An empty address ends the loop. The
 * coordinator hears of the worker's end through the terminate callback, and again when the worker
 * is destroyed.
 */
#include "GetUrlPageListCode.h"

#include "Ucommon.h"

namespace lumio::vidora {

using namespace std::chrono_literals;

TGetUrlPageList::TGetUrlPageList(std::shared_ptr<platform::Dispatcher> dispatcher,
                                 TSearchUrlList* owner)
    : WorkerThread(std::move(dispatcher)), FOwner(owner) {
    SetOnTerminate([owner] { owner->WorkerTerminated(); });
}

TGetUrlPageList::~TGetUrlPageList() {
    FOwner->WorkerReleased();
}

void TGetUrlPageList::Execute() {
    while (!FDone && !StopRequested()) {
        FetchNextPage();
        SleepUnlessStopped(100ms);
    }
}

void TGetUrlPageList::FetchNextPage() {
    std::string url = FOwner->GetNextUrl();
    if (!url.empty()) {
        // The stop flag cuts a stalled fetch when the window closes.
        FHtml = HttpGetPageAnsi(url, &platform::WorkerThread::StopFlag());
        ParsePage();
    } else {
        // No address is left, so this pass ends the loop, although PageDone still counts it.
        FDone = true;
    }
    FOwner->PageDone();
}

void TGetUrlPageList::ParsePage() {
    HandleResultPage(FHtml, [this](const std::string& link) { FOwner->AddLink(link); });
}

}  // namespace lumio::vidora
