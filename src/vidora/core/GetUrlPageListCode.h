#pragma once

#include <string>

#include "SearchUrlListThread.h"

namespace lumio::vidora {

// A search worker: takes the next page address from its coordinator, fetches the page, hands its
// links on, pauses 100 ms, and again, until no address is left or the process asks workers to
// stop. Its end notification is the coordinator's WorkerTerminated, run on the window thread.
class TGetUrlPageList : public platform::WorkerThread {
public:
    TGetUrlPageList(std::shared_ptr<platform::Dispatcher> dispatcher, TSearchUrlList* owner);
    ~TGetUrlPageList() override;

    // One cycle: fetch and parse the next page, or note that none is left; counted either way.
    void FetchNextPage();
    // The links of FHtml, each to the coordinator.
    void ParsePage();

protected:
    void Execute() override;

private:
    TSearchUrlList* FOwner;  // not owned; outlives this worker
    std::string FHtml;       // the page fetched last, in its ANSI form
    bool FDone = false;
};

}  // namespace lumio::vidora
