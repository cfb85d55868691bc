#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace lumio::test {

// tools/demo/demo_site.py as a child process, every role on a free loopback port. The settings
// it prints (LUMIO_APP_HOST=..., LUMIO_MIRROR1_URL=...) are kept for the environment of the
// programs under test. The destructor ends and reaps it.
class DemoNetwork {
public:
    // extraArgs go to the script, e.g. {"--mirror-dir", dir} or {"--mirror1-port", "-1"}.
    explicit DemoNetwork(std::vector<std::string> extraArgs = {});
    ~DemoNetwork();
    DemoNetwork(const DemoNetwork&) = delete;
    DemoNetwork& operator=(const DemoNetwork&) = delete;

    // The value of one printed setting; empty when the script did not print it.
    std::string Setting(const std::string& name) const;
    const std::map<std::string, std::string>& settings() const { return settings_; }
    // Puts every printed setting into this process's environment.
    void Export() const;
    // The request log (--log): one line per request "ROLE METHOD TARGET STATUS".
    std::vector<std::string> Requests() const;

private:
    pid_t pid_ = -1;
    std::string logPath_;
    std::map<std::string, std::string> settings_;
};

// The path of a dead loopback address: a port that was free a moment ago ("http://127.0.0.1:N/").
std::string ClosedLoopbackUrl();

}  // namespace lumio::test
