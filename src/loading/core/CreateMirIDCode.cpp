#include "CreateMirIDCode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "CodePage.h"
#include "CreateMirCharCode.h"
#include "HttpClient.h"
#include "RegisterMirCoreThread.h"
#include "Ucommon.h"
#include "UpdateManifest.h"

namespace lumio::loading {
namespace fs = std::filesystem;

namespace {

// Field 4 of a record. A count that is not a number counts as 0 bytes: the file is still
// updated, only its share of the bar is lost.
std::int64_t UpdateBytes(const std::vector<std::string>& fields) {
    if (fields.size() <= kFieldUpdateBytes) {
        return 0;
    }
    try {
        return ParseManifestNumber(fields[kFieldUpdateBytes]);
    } catch (const EManifestNumber&) {
        return 0;
    }
}

std::string Field(const std::vector<std::string>& fields, std::size_t index) {
    return index < fields.size() ? fields[index] : std::string();
}

}  // namespace

int BytesToBarPosition(std::int64_t done, std::int64_t total) {
    if (total == 0) {
        return 100;
    }
    double share = std::trunc(static_cast<double>(done) / static_cast<double>(total) * 100.0);
    return static_cast<int>(std::clamp(share, 0.0, 100.0));
}

int FilesToPercent(std::size_t n, std::size_t count) {
    if (count <= 1) {
        return 1;  // n × 100 / 0 cannot be formed
    }
    return static_cast<int>(static_cast<double>(n) * 100.0 / static_cast<double>(count - 1));
}

TCreateMirID::TCreateMirID(std::shared_ptr<WizardState> state, std::vector<std::string> lines)
    : state_(std::move(state)), FLines(std::move(lines)) {}

void TCreateMirID::Execute() {
    try {
        Work();
    } catch (...) {
        // Dropped: the run must end all the same, below.
    }
    // Also after an unexpected error, so that the window is never left waiting.
    state_->FFinished.store(true);
}

void TCreateMirID::Work() {
    const std::string workDir = state_->WorkDir();
    std::error_code ec;
    fs::create_directories(fs::u8path(workDir), ec);  // on failure every download fails

    for (const auto& line : FLines) {
        if (state_->FFinished.load()) {
            return;
        }
        FTotalBytes += UpdateBytes(SplitString("|", line));
    }

    const std::size_t count = FLines.size();
    for (std::size_t n = 0; n < count; ++n) {
        if (state_->FFinished.load() || StopRequested()) {
            return;
        }
        auto fields = SplitString("|", FLines[n]);
        const std::string zipName = workDir + std::to_string(n) + ".zip";
        fs::remove(fs::u8path(zipName), ec);

        if (DownloadFile(Field(fields, kFieldArchiveUrl), zipName) && !StopRequested()) {
            std::string target =
                ResolveInstallPath(Field(fields, kFieldTargetPath), state_->programDir());
            // Counted as pending from here on, until the extraction has finished.
            WorkerThread::Start<TCreateMirChar>(state_, zipName, DirectoryPart(target));
        } else {
            FDoneBytes += UpdateBytes(fields);
        }
        state_->RequestStatus(codepage::Ansi("已加载 ") + std::to_string(FilesToPercent(n, count)) +
                              "%");
    }
}

bool TCreateMirID::DownloadFile(const std::string& url, const std::string& fileName) {
    // Truncated on opening: a longer file left from an earlier run must not keep its tail.
#ifdef _WIN32
    std::FILE* file = _wfopen(fs::u8path(fileName).c_str(), L"wb");
#else
    std::FILE* file = std::fopen(fileName.c_str(), "wb");
#endif
    if (!file) {
        return false;
    }
    platform::HttpRequest request;
    request.url = url;
    request.readTimeout = state_->limits.downloadRead;
    request.abort = &StopFlag();
    request.onWorkBegin = [this](std::int64_t announced) { HttpWorkBegin(announced); };
    request.onWorkEnd = [this] { HttpWorkEnd(); };
    platform::HttpResponse response;
    try {
        response = platform::HttpGetToFile(request, file);
    } catch (...) {
        std::fclose(file);
        return false;
    }
    bool closed = std::fclose(file) == 0;
    return closed && response.Success();
}

void TCreateMirID::HttpWorkBegin(std::int64_t workCountMax) {
    FCurrentSize = workCountMax;
}

void TCreateMirID::HttpWorkEnd() {
    FDoneBytes += FCurrentSize;
    state_->RequestBar(BytesToBarPosition(FDoneBytes, FTotalBytes));
}

}  // namespace lumio::loading
