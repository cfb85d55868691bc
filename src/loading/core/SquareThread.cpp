/*
 * Times a HEAD request for one mirror's manifest and publishes the result into the shared state.
 * The elapsed milliseconds are kept only for a success or redirect answer with a positive content
 * length; otherwise the kFailedTest value stays. WizardCore waits for both tests before ordering
 * the mirrors by this time.
 */
#include "SquareThread.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "HttpClient.h"

namespace lumio::loading {

const std::pair<const char*, const char*> kSpeedTestHeaders[4] = {
    {"Accept",
     "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, */*"},
    {"Accept-Language", "zh-cn"},
    {"Content-Type", "application/x-www-form-urlencoded"},
    {"User-Agent",
     "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; Maxthon; .NET CLR 1.1.4322)"},
};

TsquareThread::TsquareThread(std::shared_ptr<WizardState> state, std::string url,
                             std::int32_t index)
    : state_(std::move(state)), FUrl(std::move(url)), FIndex(index) {}

void TsquareThread::Execute() {
    FElapsed = kFailedTest;
    try {
        const auto start = std::chrono::steady_clock::now();
        platform::HttpRequest request;
        request.url = FUrl;
        request.readTimeout = state_->limits.speedTestRead;
        request.followRedirects = true;
        request.maxRedirects = 14;
        request.abort = &StopFlag();
        // Each header pair from kSpeedTestHeaders is added to the request in table order.
        for (const auto& [name, value] : kSpeedTestHeaders) {
            request.headers.emplace_back(name, value);
        }
        auto response = platform::HttpHead(request);
        // A redirect taken as the final answer (one too many) is no error.
        if (response.Success() || response.Redirect()) {
            FContentLength = response.contentLength;
            // A length of 0 or less keeps the failure value, so an empty answer never wins the
            // test.
            if (FContentLength > 0) {
                auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count();
                // Clamped to INT32_MAX so a very slow answer cannot wrap to a small, winning time.
                FElapsed = static_cast<std::int32_t>(std::min<long long>(ms, INT32_MAX));
            }
        }
    } catch (...) {
        // A failed test keeps 100000.
    }
    // The time first: the window reads it once it sees the count reach 2.
    state_->FServers[FIndex].Elapsed.store(FElapsed);
    state_->FFinishedTests.fetch_add(1);
}

}  // namespace lumio::loading
