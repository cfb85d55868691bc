#pragma once

// The download thread: fetches the update archive of every record into the work directory,
// counts bytes for the progress bar and files for the status line, and starts one extraction
// thread per archive that arrived.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "WizardState.h"
#include "WorkerThread.h"

namespace lumio::loading {

class TCreateMirID : public platform::WorkerThread {
public:
    TCreateMirID(std::shared_ptr<WizardState> state, std::vector<std::string> lines);

protected:
    void Execute() override;

private:
    void Work();
    bool DownloadFile(const std::string& url, const std::string& fileName);
    void HttpWorkBegin(std::int64_t workCountMax);
    void HttpWorkEnd();

    std::shared_ptr<WizardState> state_;
    std::vector<std::string> FLines;
    std::int64_t FCurrentSize = 0;  // length announced for the transfer in progress
    std::int64_t FTotalBytes = 0;   // field 4 summed over all records
    std::int64_t FDoneBytes = 0;    // bytes counted as done
};

// The bar position for done of total bytes, truncated and kept within 0 to 100. Nothing to count
// (total 0) shows a full bar.
int BytesToBarPosition(std::int64_t done, std::int64_t total);

// The status percentage after record n of count: files, not bytes; 1 for a single record.
int FilesToPercent(std::size_t n, std::size_t count);

}  // namespace lumio::loading
