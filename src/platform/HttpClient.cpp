/*
 * Runs one HTTP transfer per call through libcurl, with time-outs, a body size limit and an abort
 * flag, all watched by the calling thread. Perform sets up an easy handle whose callbacks share a
 * Transfer that tracks the answer being read, and drives it through a multi handle in a poll loop
 * that enforces the total and read time-outs itself. The header callback picks out status, length
 * and Location for each answer and decides when the final answer begins; the write callback passes
 * only that answer's body to memory or to a sink. The loop's own cuts and Classify turn the
 * outcome into an HttpError; the public functions differ only in sink, HEAD and POST body.
 */
#include "HttpClient.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <mutex>
#include <optional>

namespace lumio::platform {
namespace {

using Clock = std::chrono::steady_clock;
// The poll loop sleeps at most this long, so the abort flag is seen within about this time even
// while nothing arrives.
constexpr std::chrono::milliseconds kAbortPollInterval{100};

// call_once runs libcurl's global setup exactly once, even when several threads start transfers
// together.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Only A to Z are folded, so "Content-LENGTH:" matches "content-length:" while other bytes must
// match exactly.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char a = text[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = static_cast<char>(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

// Leading blanks and tabs go, and at the end CR and LF go too, since header lines arrive with
// their line ending.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// State of one transfer, touched only on the calling thread (libcurl runs the callbacks there).
struct Transfer {
    const HttpRequest* request = nullptr;
    const BodySink* sink = nullptr;  // null: body into memory
    bool head = false;
    HttpResponse* response = nullptr;

    // The answer being read.
    int status = 0;
    // -1 means the current answer has no usable Content-Length.
    std::int64_t contentLength = -1;
    bool hasLocation = false;
    // Counts hops treated as followed, so WillFollow stops at the same maxRedirects limit that
    // libcurl is given.
    int redirectsSeen = 0;
    bool finalAnswer = false;  // headers of the answer whose body is ours have ended

    bool connected = false;  // read time-out applies only once a connection stands
    Clock::time_point lastActivity = Clock::now();
    // Starts at -1 so that the first progress report always counts as activity.
    curl_off_t lastDownloaded = -1;

    // Records that onWorkBegin ran, so onWorkEnd is called exactly when it was.
    bool workBegun = false;
    std::int64_t received = 0;
    bool tooLarge = false;
    bool sinkFailed = false;

    void Touch() { lastActivity = Clock::now(); }

    // A 3xx other than 304 with a Location, within the redirect limit, is a hop that libcurl
    // follows; its headers and body then do not belong to the final answer.
    bool WillFollow() const {
        return request->followRedirects && status >= 300 && status < 400 && status != 304 &&
               hasLocation && redirectsSeen < request->maxRedirects;
    }

    // libcurl passes every header line of every answer here, status lines included: interim
    // answers, followed hops and the final one.
    bool OnHeaderLine(std::string_view line) {
        Touch();
        // A status line starts a new answer, so the previous hop's length and Location are
        // forgotten; for "HTTP/1.1 302 Found" the three characters after the first space give 302,
        // and an unparsable code leaves 0.
        if (StartsWithNoCase(line, "HTTP/")) {
            status = 0;
            contentLength = -1;
            hasLocation = false;
            auto space = line.find(' ');
            if (space != std::string_view::npos) {
                auto code = line.substr(space + 1, 3);
                std::from_chars(code.data(), code.data() + code.size(), status);
            }
            return true;
        }
        std::string_view trimmed = Trim(line);
        // The blank line ends one answer's headers.
        if (trimmed.empty())
            return OnHeadersEnd();
        if (StartsWithNoCase(trimmed, "content-length:")) {
            auto value = Trim(trimmed.substr(15));
            std::int64_t length = -1;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
            // Only a whole non-negative number counts: "12abc" fails the end check and "-1" the
            // sign check, both giving -1.
            contentLength = (ec == std::errc() && end == value.data() + value.size() && length >= 0)
                                ? length
                                : -1;
        } else if (StartsWithNoCase(trimmed, "location:")) {
            hasLocation = true;
        }
        return true;
    }

    // A false return ends the transfer with a libcurl write error, which Classify reports as
    // TooLarge through the flag set here.
    bool OnHeadersEnd() {
        if (status >= 100 && status < 200)
            return true;  // interim answer, the real one follows
        if (WillFollow()) {
            ++redirectsSeen;
            return true;
        }
        finalAnswer = true;
        // An in-memory body announced too large is refused before any byte arrives, e.g.
        // maxBodyBytes 1000 and Content-Length 5000; sinks and HEAD have no limit here.
        if (!sink && !head && contentLength > request->maxBodyBytes) {
            tooLarge = true;
            return false;
        }
        // An unknown length of -1 is reported as 0.
        if (!head && request->onWorkBegin)
            request->onWorkBegin(std::max<std::int64_t>(contentLength, 0));
        // A HEAD request never begins work, so it never gets onWorkEnd.
        workBegun = !head;
        return true;
    }

    bool OnBody(const char* data, size_t size) {
        Touch();
        if (!finalAnswer)
            return true;  // body of a followed redirect
        // received also counts bytes handed to a sink, so onWork reports progress in both modes.
        received += static_cast<std::int64_t>(size);
        if (sink) {
            if (!(*sink)(std::string_view(data, size))) {
                sinkFailed = true;
                return false;
            }
        } else {
            // Without an announced length the limit is checked as bytes arrive; the chunk that
            // crosses it is not appended.
            if (received > request->maxBodyBytes) {
                tooLarge = true;
                return false;
            }
            response->body.append(data, size);
        }
        if (request->onWork)
            request->onWork(received);
        return true;
    }
};

// Returning anything but the full size makes libcurl end the transfer with CURLE_WRITE_ERROR; the
// same holds for the write callback below.
size_t HeaderCallback(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    return t->OnHeaderLine(std::string_view(data, size * count)) ? size * count : 0;
}

size_t WriteCallback(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    return t->OnBody(data, size * count) ? size * count : 0;
}

// Called once a connection stands, just before the request is sent, which arms the read time-out
// in the poll loop.
int PrereqCallback(void* user, char*, char*, int, int) {
    auto* t = static_cast<Transfer*>(user);
    t->connected = true;
    t->Touch();
    return CURL_PREREQFUNC_OK;
}

curl_socket_t OpenSocketCallback(void* user, curlsocktype, struct curl_sockaddr* address) {
    // A new connection (each redirect hop makes one): the connect time-out rules until it stands.
    static_cast<Transfer*>(user)->connected = false;
    return socket(address->family, address->socktype, address->protocol);
}

// Progress reports also come while nothing arrives, so only a change in the downloaded count
// counts as activity; a non-zero return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK.
int ProgressCallback(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (downloaded != t->lastDownloaded) {
        t->lastDownloaded = downloaded;
        t->Touch();
    }
    const auto* abort = t->request->abort;
    return (abort && abort->load()) ? 1 : 0;
}

// A write error can come from three causes, so the flags set by the callbacks decide which
// HttpError it becomes.
HttpError Classify(CURLcode code, const Transfer& t) {
    switch (code) {
        case CURLE_OK:
        case CURLE_TOO_MANY_REDIRECTS:  // one redirect too many: that answer is the final one
            return HttpError::None;
        case CURLE_URL_MALFORMAT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
            return HttpError::Connect;
        case CURLE_WRITE_ERROR:
            if (t.tooLarge)
                return HttpError::TooLarge;
            if (t.sinkFailed)
                return HttpError::Write;
            return HttpError::Protocol;
        case CURLE_ABORTED_BY_CALLBACK:
            return HttpError::Aborted;
        default:
            return HttpError::Protocol;
    }
}

struct EasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct MultiDeleter {
    void operator()(CURLM* h) const { curl_multi_cleanup(h); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

HttpResponse Perform(const HttpRequest& request, const BodySink* sink, bool head,
                     const std::string_view* postBody = nullptr) {
    GlobalInit();
    HttpResponse response;
    Transfer t;
    t.request = &request;
    t.sink = sink;
    t.head = head;
    t.response = &response;

    // The deleters free both handles and the header list on every return path.
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi) {
        response.error = HttpError::Protocol;
        response.errorText = "cannot create an HTTP handle";
        return response;
    }
    CURL* h = easy.get();
    std::unique_ptr<curl_slist, ListDeleter> headers;
    auto lines = request.headers;
    // Connection: close is added to a copy, so the caller's header list is left unchanged.
    lines.emplace_back("Connection", "close");  // every transfer has a connection of its own
    for (const auto& [name, value] : lines) {
        std::string line = name + ": " + value;
        // curl_slist_append returns the grown list, or null on failure, in which case the old list
        // is kept and that line is left out.
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (grown) {
            (void)headers.release();
            headers.reset(grown);
        }
    }

    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    // Only HTTP and HTTPS are allowed, both for the first URL and for any redirect target.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);  // a doubled slash in a path is sent as it stands
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_PROXY, "");  // no proxy, whatever the environment says
    // NOSIGNAL keeps libcurl from using signals, so its time-outs do not depend on signal handling
    // on worker threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // libcurl is given only the connect limit; the read and total limits are enforced by the poll
    // loop below.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(request.connectTimeout.count()));
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(request.maxRedirects));
    if (headers)
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    if (head)
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    if (postBody) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
        // libcurl reads POSTFIELDS in place, so the body must stay valid until Perform returns;
        // the caller's view does.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, postBody->data());
    }
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &HeaderCallback);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteCallback);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &PrereqCallback);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, &t);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &OpenSocketCallback);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &t);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &ProgressCallback);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    // libcurl fills this buffer on failure; when it stays empty, the generic text for the result
    // code is used.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);

    // The multi interface lets this thread wake up often enough to apply the read time-out to the
    // millisecond and to see the abort flag while a server stalls.
    curl_multi_add_handle(multi.get(), h);
    std::optional<HttpError> cut;
    CURLcode result = CURLE_OK;
    const auto started = Clock::now();
    // Each turn lets libcurl work, then checks for an ended transfer, the abort flag, the total
    // time and the idle time before sleeping until the nearest deadline.
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            cut = HttpError::Protocol;
            break;
        }
        // The transfer ended by itself; its libcurl result comes from the DONE message.
        if (running == 0) {
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
                if (msg->msg == CURLMSG_DONE)
                    result = msg->data.result;
            }
            break;
        }
        if (request.abort && request.abort->load()) {
            cut = HttpError::Aborted;
            break;
        }
        auto wait = kAbortPollInterval;
        if (request.totalTimeout.count() > 0) {
            auto spent =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
            if (spent >= request.totalTimeout) {
                cut = HttpError::Timeout;
                break;
            }
            // Never sleeps past the total limit, e.g. a 60000 ms limit after 59950 ms spent waits
            // 50 ms rather than 100.
            wait = std::min(wait, request.totalTimeout - spent);
        }
        // Idle time counts only while a connection stands, so a slow connect falls under the
        // connect time-out instead, e.g. readTimeout 15000 after 14970 ms idle waits 30 ms.
        if (t.connected && request.readTimeout.count() > 0) {
            auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() -
                                                                              t.lastActivity);
            if (idle >= request.readTimeout) {
                cut = HttpError::Timeout;
                break;
            }
            wait = std::min(wait, request.readTimeout - idle);
        }
        // curl_multi_poll returns early on socket activity, so data is handled at once while
        // deadlines are still checked after each wait.
        curl_multi_poll(multi.get(), nullptr, 0,
                        static_cast<int>(std::max<long long>(wait.count(), 1)), nullptr);
    }
    curl_multi_remove_handle(multi.get(), h);

    if (cut) {
        response.error = *cut;
        // A cut made by the loop takes the place of libcurl's result; aborted and protocol cuts
        // share the text "transfer cut".
        response.errorText = *cut == HttpError::Timeout ? "time-out" : "transfer cut";
    } else {
        response.error = Classify(result, t);
        if (result != CURLE_OK)
            response.errorText = errorBuffer[0] ? errorBuffer : curl_easy_strerror(result);
    }
    response.status = t.status;  // the last answer whose headers arrived
    // When no status line arrived, the length is reported as unknown.
    response.contentLength = t.status ? t.contentLength : -1;
    long redirects = 0;
    curl_easy_getinfo(h, CURLINFO_REDIRECT_COUNT, &redirects);
    response.redirects = static_cast<int>(redirects);
    char* effective = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        response.finalUrl = effective;
    // A failed in-memory transfer returns no partial body; a sink keeps whatever it has already
    // received.
    if (!response.Completed() && !sink)
        response.body.clear();
    // onWorkEnd follows onWorkBegin whatever the outcome, and never runs without it.
    if (t.workBegun && request.onWorkEnd)
        request.onWorkEnd();
    return response;
}

}  // namespace

HttpResponse HttpGet(const HttpRequest& request) {
    return Perform(request, nullptr, false);
}

HttpResponse HttpGetToSink(const HttpRequest& request, const BodySink& sink) {
    return Perform(request, &sink, false);
}

HttpResponse HttpGetToFile(const HttpRequest& request, std::FILE* file) {
    // A short fwrite fails the sink, which ends the transfer as a Write error.
    BodySink sink = [file](std::string_view chunk) {
        return std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
    };
    HttpResponse response = Perform(request, &sink, false);
    // A flush failure turns an otherwise completed transfer into a Write error; an earlier error
    // is kept as it stands.
    if (std::fflush(file) != 0 && response.Completed()) {
        response.error = HttpError::Write;
        response.errorText = "cannot write the file";
    }
    return response;
}

// Headers only: no body, no size limit and no work callbacks.
HttpResponse HttpHead(const HttpRequest& request) {
    return Perform(request, nullptr, true);
}

// The body is sent as given, with its size set explicitly, so it may contain zero bytes.
HttpResponse HttpPost(const HttpRequest& request, std::string_view body) {
    return Perform(request, nullptr, false, &body);
}

}  // namespace lumio::platform
