#pragma once

#include <sys/types.h>
#include <string>
#include <string_view>
#include <vector>

namespace lumio::test {

// Runs tests/fixtures/http_fixture_server.py as a child process on a free loopback port (see the
// top of that script for its address interface). The destructor kills and reaps it.
class FixtureServer {
public:
    // extraArgs go to the script, e.g. {"--root", dir} to serve a directory tree.
    explicit FixtureServer(std::vector<std::string> extraArgs = {});
    ~FixtureServer();
    FixtureServer(const FixtureServer&) = delete;
    FixtureServer& operator=(const FixtureServer&) = delete;

    int port() const { return port_; }
    // "127.0.0.1:PORT", for the host settings (LUMIO_*_HOST).
    std::string Host() const;
    // "http://127.0.0.1:PORT"
    std::string Base() const;
    // Base() + target; target starts with '/', e.g. "/text?s=abc&enc=gbk".
    std::string Url(std::string_view target) const;

    // Stores body as the answer for target (a path, optionally with its query). options are
    // further answer options as a query text, e.g. "status=500&stall=100".
    void Set(std::string_view target, std::string_view body, std::string_view options = {});
    void Clear();
    // Serves files below dir (empty: none).
    void SetRoot(const std::string& dir);
    // Targets of the requests so far, in arrival order ("METHOD TARGET"); clear empties the log.
    std::vector<std::string> Requests(bool clear = false);
    // The log as text: per request "METHOD TARGET", then its headers indented by two blanks.
    std::string RequestLogText(bool clear = false);

    // Form encoding for building query parameters.
    static std::string Encode(std::string_view text);

private:
    std::string Post(const std::string& target, std::string_view body);

    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace lumio::test
