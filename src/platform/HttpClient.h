#pragma once

// The HTTP client of both programs, over libcurl. Every call builds and releases its own handle,
// so any number of threads may fetch at once. Requests speak HTTP/1.1, never use a proxy (proxy
// environment variables are ignored), close their connection when the transfer ends, and check
// certificates on HTTPS. Only http and https addresses are fetched, redirects included.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumio::platform {

// No connect time-out is asked for by the callers; a connection attempt that hangs must still end,
// so this is the bound, about what the operating system's own connect gives up after.
inline constexpr std::chrono::milliseconds kDefaultConnectTimeout{20000};

// Upper bound of a body held in memory. A bigger body (announced or received) fails the fetch, so
// that a hostile server cannot exhaust memory.
inline constexpr std::int64_t kDefaultMaxMemoryBody = 16 * 1024 * 1024;

struct HttpRequest {
    std::string url;
    // Header lines sent as given, e.g. {"Accept-Language", "zh-cn"}. Without a User-Agent none is
    // sent.
    std::vector<std::pair<std::string, std::string>> headers;

    // Fails the transfer when no byte arrives for this long once connected (waiting for the
    // answer's headers included). Zero: no read time-out.
    std::chrono::milliseconds readTimeout{0};
    std::chrono::milliseconds connectTimeout{kDefaultConnectTimeout};
    // Fails the transfer with HttpError::Timeout when it has not ended this long after it began,
    // however the bytes trickle in. Zero: no limit.
    std::chrono::milliseconds totalTimeout{0};

    // Redirects followed, at most maxRedirects in a row. The answer that would be one redirect
    // too many is taken as the final answer, without an error. False: a redirect answer is final.
    bool followRedirects = false;
    int maxRedirects = 14;

    // Checked while the transfer runs (at least every 100 ms); when it becomes true the call
    // ends with HttpError::Aborted. E.g. &WorkerThread::StopFlag().
    const std::atomic<bool>* abort = nullptr;

    // Memory fetches only: a body above this many bytes fails with HttpError::TooLarge.
    std::int64_t maxBodyBytes = kDefaultMaxMemoryBody;

    // Work events of the final answer's body (an error answer's body included), all on the
    // calling thread. workBegin gets the announced length, 0 when none is announced; work gets
    // the count received so far; workEnd comes once after a workBegin, whatever the outcome.
    std::function<void(std::int64_t announced)> onWorkBegin;
    std::function<void(std::int64_t received)> onWork;
    std::function<void()> onWorkEnd;
};

enum class HttpError {
    None,      // an answer arrived whole (whatever its status)
    Connect,   // address, name lookup or connection failed, connect time-out included
    Timeout,   // read time-out
    Aborted,   // the abort flag was raised
    TooLarge,  // memory body over maxBodyBytes
    Write,     // the body sink refused the data (e.g. a file write failed)
    Protocol,  // anything else: bad answer, TLS or certificate failure, refused scheme
};

struct HttpResponse {
    HttpError error = HttpError::None;
    std::string errorText;            // libcurl's words, for tests and diagnostics
    int status = 0;                   // status of the final answer; 0 when none arrived
    std::int64_t contentLength = -1;  // Content-Length of the final answer; -1 when absent
    std::string body;                 // memory fetches only
    std::string finalUrl;             // address of the final answer
    int redirects = 0;                // redirects followed

    bool Completed() const { return error == HttpError::None; }
    bool Success() const { return Completed() && status >= 200 && status < 300; }
    bool Redirect() const { return Completed() && status >= 300 && status < 400; }
};

// Receives body bytes as they arrive; false stops the transfer with HttpError::Write.
using BodySink = std::function<bool(std::string_view chunk)>;

// GET with the body in memory (bounded by maxBodyBytes).
HttpResponse HttpGet(const HttpRequest& request);
// GET with the body handed to sink; maxBodyBytes does not apply.
HttpResponse HttpGetToSink(const HttpRequest& request, const BodySink& sink);
// GET with the body written to an open file at its current position (flushed at the end).
HttpResponse HttpGetToFile(const HttpRequest& request, std::FILE* file);
// HEAD: status and Content-Length only.
HttpResponse HttpHead(const HttpRequest& request);
// POST of body (sent as it stands), answer body in memory.
HttpResponse HttpPost(const HttpRequest& request, std::string_view body);

}  // namespace lumio::platform
