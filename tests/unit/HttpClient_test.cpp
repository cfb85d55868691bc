/*
 * Tests the blocking HTTP client against a local FixtureServer started once for the suite. Each
 * target's query asks the server for a given body, status, length header, size or pacing, and each
 * test checks how HttpGet, HttpHead, HttpGetToFile or HttpGetToSink reports the outcome in
 * HttpResponse. Covered are byte-exact bodies, error statuses, the redirect limit, read and total
 * time-outs, the abort flag, the memory body limit, HEAD lengths, headers sent and proxy variables
 * ignored, connect failures, work callbacks, concurrent use and certificate checking on HTTPS.
 */
#include "HttpClient.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "FixtureServer.h"
#include "TempDir.h"

namespace lumio::platform {
namespace {

using namespace std::chrono_literals;
using test::FixtureServer;

class HttpClientTest : public ::testing::Test {
protected:
    // One server serves every test of the suite and is stopped when the suite ends.
    static void SetUpTestSuite() { server_ = std::make_unique<FixtureServer>(); }
    static void TearDownTestSuite() { server_.reset(); }

    static HttpRequest Request(std::string_view target) {
        HttpRequest r;
        r.url = server_->Url(target);
        // A generous read time-out by default; tests that measure timing set their own.
        r.readTimeout = 5000ms;
        return r;
    }

    static std::unique_ptr<FixtureServer> server_;
};
std::unique_ptr<FixtureServer> HttpClientTest::server_;

TEST_F(HttpClientTest, BodiesArriveAsBytesInEveryEncoding) {
    struct Case {
        const char* target;
        std::string body;
    } cases[] = {
        {"/text?s=%E4%B8%AD%E6%96%87", "\xE4\xB8\xAD\xE6\x96\x87"},  // UTF-8
        {"/text?s=%E4%B8%AD%E6%96%87&enc=gbk", "\xD6\xD0\xCE\xC4"},  // GBK
        {"/hex?h=00ff0041", std::string("\x00\xff\x00\x41", 4)},     // binary, NULs
        {"/text?s=", ""},
    };
    for (const auto& c : cases) {
        HttpResponse r = HttpGet(Request(c.target));
        EXPECT_TRUE(r.Success()) << c.target << " " << r.errorText;
        EXPECT_EQ(r.body, c.body) << c.target;
        // The reported length matches the body, including 0 for the empty one.
        EXPECT_EQ(r.contentLength, static_cast<std::int64_t>(c.body.size())) << c.target;
    }
}

TEST_F(HttpClientTest, ErrorAnswersCompleteWithTheirStatusAndReportTheirBodyAsWork) {
    // Completed holds for every answer received, while Success holds only below 300.
    for (int status : {204, 301, 404, 500, 503}) {
        HttpRequest request = Request("/text?s=oops&status=" + std::to_string(status));
        std::vector<std::int64_t> begun;
        int ended = 0;
        request.onWorkBegin = [&](std::int64_t n) { begun.push_back(n); };
        request.onWorkEnd = [&] { ++ended; };
        HttpResponse r = HttpGet(request);
        EXPECT_TRUE(r.Completed()) << status;
        EXPECT_EQ(r.status, status);
        EXPECT_EQ(r.Success(), status < 300);
        // The announced work is the 4 bytes of "oops" whatever the status, begun once and ended
        // once.
        EXPECT_EQ(begun, std::vector<std::int64_t>{4}) << status;
        EXPECT_EQ(ended, 1);
    }
}

TEST_F(HttpClientTest, RedirectsFollowedUpToTheLimitAndOneMoreTakenAsFinal) {
    struct Case {
        int hops;
        bool follow;
        int status;
        int redirects;
    } cases[] = {
        {1, true, 200, 1},   {14, true, 200, 14}, {15, true, 302, 14},
        {20, true, 302, 14}, {1, false, 302, 0},
    };
    // Up to 14 hops are followed; from 15 on the client stops after 14 redirects and takes the
    // next 302 as final, and with following off the first 302 ends it with no redirects counted.
    for (const auto& c : cases) {
        HttpRequest request = Request("/redirect?n=" + std::to_string(c.hops));
        request.followRedirects = c.follow;
        HttpResponse r = HttpGet(request);
        EXPECT_TRUE(r.Completed()) << c.hops << " " << r.errorText;
        EXPECT_EQ(r.status, c.status) << c.hops;
        EXPECT_EQ(r.redirects, c.redirects) << c.hops;
        if (c.status == 200) {
            EXPECT_EQ(r.body, "final");
        }
    }
    // The HEAD answer of the fifteenth hop is final too, with its own length.
    HttpRequest head = Request("/redirect?n=15");
    head.followRedirects = true;
    HttpResponse r = HttpHead(head);
    EXPECT_TRUE(r.Redirect());
    EXPECT_EQ(r.contentLength, 8);  // "redirect"
}

TEST_F(HttpClientTest, ReadTimeOutCountsSilenceNotTotalTime) {
    struct Case {
        const char* target;
        HttpError error;
    } cases[] = {
        {"/text?s=x&stall=3000", HttpError::Timeout},                  // before the headers
        {"/big?size=4000&midstall=3000", HttpError::Timeout},          // in the body
        {"/big?size=4000&cl=none&midstall=3000", HttpError::Timeout},  // unknown length
        {"/big?size=4000&slow=150&chunk=500", HttpError::None},        // slow but steady
    };
    for (const auto& c : cases) {
        HttpRequest request = Request(c.target);
        // A 500 ms read time-out against 3000 ms stalls.
        request.readTimeout = 500ms;
        auto start = std::chrono::steady_clock::now();
        HttpResponse r = HttpGet(request);
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.error, c.error) << c.target << " " << r.errorText;
        if (c.error == HttpError::Timeout) {
            // The 2500 ms bound lies well under the 3 s stall, so the time-out, not the server,
            // ended the wait.
            EXPECT_LT(took, 2500ms) << c.target;
            // A timed-out transfer keeps no partial body, even after part of it arrived.
            EXPECT_TRUE(r.body.empty());
        } else {
            EXPECT_EQ(r.body.size(), 4000u);
            // 4000 bytes in 500-byte chunks every 150 ms take eight gaps, about 1.2 s, yet no
            // single silence reaches 500 ms.
            EXPECT_GT(took, 500ms);  // longer than the time-out in total
        }
    }
}

TEST_F(HttpClientTest, TotalTimeOutEndsATrickleThatTheReadTimeOutLetsThrough) {
    HttpRequest request = Request("/big?size=4000&slow=150&chunk=200");  // 3 s, never silent
    request.readTimeout = 500ms;
    // 4000 bytes in 200-byte chunks take 20 gaps of 150 ms, 3 s in all; each gap is under the read
    // time-out, so only the 800 ms total limit stops it.
    request.totalTimeout = 800ms;
    auto start = std::chrono::steady_clock::now();
    HttpResponse r = HttpGet(request);
    EXPECT_EQ(r.error, HttpError::Timeout);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2000ms);
}

TEST_F(HttpClientTest, AbortFlagCutsAStalledTransfer) {
    std::atomic<bool> abort{false};
    HttpRequest request = Request("/text?s=x&stall=20000");
    // With the read time-out at 0, the abort flag raised after 200 ms is what must end the 20 s
    // stall, within 1.5 s.
    request.readTimeout = 0ms;
    request.abort = &abort;
    std::thread raiser([&] {
        std::this_thread::sleep_for(200ms);
        abort = true;
    });
    auto start = std::chrono::steady_clock::now();
    HttpResponse r = HttpGet(request);
    raiser.join();
    EXPECT_EQ(r.error, HttpError::Aborted);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
}

TEST_F(HttpClientTest, MemoryBodyIsBounded) {
    for (const char* target :
         {"/big?size=300000", "/big?size=300000&cl=none", "/big?size=300000&cl=10"}) {
        HttpRequest request = Request(target);
        // A 300000-byte body over the 100000-byte limit fails whether or not a length is
        // announced; an announced length of 10 is read as only 10 bytes.
        request.maxBodyBytes = 100000;
        HttpResponse r = HttpGet(request);
        if (std::string_view(target).ends_with("cl=10")) {
            EXPECT_TRUE(r.Success()) << "a small announced length reads only that much";
            EXPECT_EQ(r.body.size(), 10u);
        } else {
            EXPECT_EQ(r.error, HttpError::TooLarge) << target;
            EXPECT_TRUE(r.body.empty());
        }
    }
    HttpRequest exact = Request("/big?size=100000");
    exact.maxBodyBytes = 100000;
    // A body of exactly the limit succeeds, so the limit itself is allowed.
    EXPECT_TRUE(HttpGet(exact).Success());
}

TEST_F(HttpClientTest, HeadGivesTheAnnouncedLengthOrMinusOne) {
    struct Case {
        const char* target;
        std::int64_t length;
    } cases[] = {
        {"/text?s=abcdef", 6},
        {"/text?s=abcdef&cl=none", -1},
        {"/text?s=abcdef&cl=0", 0},
        {"/big?size=5000000000&cl=5000000000", 5000000000LL},
    };
    for (const auto& c : cases) {
        HttpResponse r = HttpHead(Request(c.target));
        EXPECT_TRUE(r.Success()) << c.target << " " << r.errorText;
        // Without a length header HEAD gives -1; 5000000000 exceeds 32 bits, so the length must be
        // carried in 64.
        EXPECT_EQ(r.contentLength, c.length) << c.target;
        EXPECT_TRUE(r.body.empty());
    }
}

TEST_F(HttpClientTest, RequestCarriesGivenHeadersAndPathAsItStandsWithoutProxy) {
    // Both variables point at a port that refuses; the request still reaches the server, so the
    // client does not use them.
    setenv("http_proxy", "http://127.0.0.1:1", 1);  // a proxy that would refuse
    setenv("HTTP_PROXY", "http://127.0.0.1:1", 1);
    server_->Requests(true);
    HttpRequest request = Request("//search/a%20b?page=1&mode=auto");
    request.headers = {{"Accept-Language", "zh-cn"}, {"User-Agent", "Mozilla/4.0 (compatible; X)"}};
    HttpResponse r = HttpGet(request);
    // The variables are cleared right after the call, before any check.
    unsetenv("http_proxy");
    unsetenv("HTTP_PROXY");
    EXPECT_TRUE(r.Completed()) << r.errorText;
    EXPECT_EQ(r.status, 404);
    std::string log = server_->RequestLogText(true);
    // The path, double slash and %20 included, must reach the server unchanged.
    EXPECT_NE(log.find("GET //search/a%20b?page=1&mode=auto\n"), std::string::npos) << log;
    EXPECT_NE(log.find("  Accept-Language: zh-cn\n"), std::string::npos) << log;
    EXPECT_NE(log.find("  User-Agent: Mozilla/4.0 (compatible; X)\n"), std::string::npos) << log;
    // Connection: close is sent although the request did not set it.
    EXPECT_NE(log.find("  Connection: close\n"), std::string::npos) << log;
}

TEST_F(HttpClientTest, FailuresToConnectAreReported) {
    struct Case {
        std::string url;
        HttpError error;
    } cases[] = {
        {"http://127.0.0.1:1/", HttpError::Connect},
        {"not an address", HttpError::Connect},
        {"ftp://127.0.0.1/", HttpError::Protocol},                          // only http and https
        {"https://" + server_->Host() + "/text?s=x", HttpError::Protocol},  // no TLS there
    };
    for (const auto& c : cases) {
        HttpRequest request;
        request.url = c.url;
        request.readTimeout = 2000ms;
        HttpResponse r = HttpGet(request);
        EXPECT_EQ(r.error, c.error) << c.url << " " << r.errorText;
        // No status is reported when no answer was received.
        EXPECT_EQ(r.status, 0);
    }
}

TEST_F(HttpClientTest, FileDownloadReportsWork) {
    test::TempDir dir;
    std::string path = dir.file("out.bin");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    HttpRequest request = Request("/big?size=300000&fill=z");
    std::int64_t announced = -2, last = 0;
    bool monotonic = true;
    int ended = 0;
    request.onWorkBegin = [&](std::int64_t n) { announced = n; };
    request.onWork = [&](std::int64_t n) {
        monotonic = monotonic && n >= last;
        last = n;
    };
    request.onWorkEnd = [&] { ++ended; };
    request.maxBodyBytes = 10;  // does not apply to a file
    HttpResponse r = HttpGetToFile(request, file);
    std::fclose(file);
    EXPECT_TRUE(r.Success()) << r.errorText;
    EXPECT_EQ(announced, 300000);
    EXPECT_EQ(last, 300000);
    EXPECT_TRUE(monotonic);
    EXPECT_EQ(ended, 1);
    // The file holds the whole 300000 bytes although maxBodyBytes was 10.
    EXPECT_EQ(test::ReadFileBytes(path), std::string(300000, 'z'));

    // Without a length the work begins at 0; a refused write fails the transfer.
    HttpRequest unknown = Request("/big?size=1000&cl=none");
    unknown.onWorkBegin = [&](std::int64_t n) { announced = n; };
    // A sink that returns false refuses the data, and the transfer ends with a Write error.
    HttpResponse refused = HttpGetToSink(unknown, [](std::string_view) { return false; });
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(refused.error, HttpError::Write);
}

TEST_F(HttpClientTest, ManyThreadsFetchAtOnce) {
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            // Each thread asks for its own paced body, so the transfers overlap and a mix-up
            // between threads would show as a wrong body.
            HttpResponse r = HttpGet(Request("/text?s=t" + std::to_string(i) + "&slow=50"));
            if (r.Success() && r.body == "t" + std::to_string(i))
                ++good;
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(good, 8);
}

}  // namespace
}  // namespace lumio::platform

namespace lumio::platform {
namespace {

// HTTPS checks certificates: a server whose certificate no authority signed is refused.
TEST(HttpClientTls, SelfSignedCertificateIsRefused) {
    test::TempDir dir;
    std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj "
        "/CN=127.0.0.1 -keyout '" +
        dir.file("key.pem") + "' -out '" + dir.file("cert.pem") + "' >/dev/null 2>&1";
    // openssl must be on the path; it writes a key and a one-day self-signed certificate into the
    // temporary directory.
    ASSERT_EQ(std::system(command.c_str()), 0);
    test::FixtureServer server({"--tls", dir.file("cert.pem"), dir.file("key.pem")});
    HttpRequest request;
    request.url = "https://" + server.Host() + "/text?s=secret";
    request.readTimeout = std::chrono::milliseconds(5000);
    HttpResponse r = HttpGet(request);
    // The unverifiable certificate is reported as a protocol error and no body is given.
    EXPECT_EQ(r.error, HttpError::Protocol) << r.errorText;
    EXPECT_TRUE(r.body.empty());
}

}  // namespace
}  // namespace lumio::platform
