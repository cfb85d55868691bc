#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ProcessScan.h"
#include "TempDir.h"

namespace lumio::test {

using namespace std::chrono_literals;

// A temporary installation for the whole chain: vidora (which carries Loading) and the stand-in
// Player, with its own runtime directory, instance name and Player log, so that tests meet
// neither each other nor anything else on the machine. The destructor kills every process still
// running from the installation.
class ChainInstall {
public:
    ChainInstall();
    ~ChainInstall();
    ChainInstall(const ChainInstall&) = delete;
    ChainInstall& operator=(const ChainInstall&) = delete;

    std::string dir() const { return temp_.file("install") + "/"; }
    std::string file(const std::string& relative) const { return dir() + relative; }
    std::string releaseDir() const { return temp_.file("release") + "/"; }
    std::string mirrorDir(int n) const { return temp_.file("mirror" + std::to_string(n)); }
    // Writes a file of the installation, of the release to publish, or of both.
    void WriteInstalled(const std::string& relative, const std::string& bytes) const;
    void WriteRelease(const std::string& relative, const std::string& bytes) const;
    void WriteBoth(const std::string& relative, const std::string& bytes) const;
    // lumio-publish of the release for mirror n at mirrorUrl; true when it succeeded.
    bool Publish(int n, const std::string& mirrorUrl) const;

    // Starts the installed vidora with args (its working directory elsewhere).
    pid_t StartVidora(const std::vector<std::string>& args);
    std::vector<InstalledProcess> Processes() const;
    // Waits until a process matching `match` runs, and returns it.
    std::optional<InstalledProcess> WaitForProcess(
        const std::function<bool(const InstalledProcess&)>& match,
        std::chrono::milliseconds timeout) const;
    // Waits until no process of the installation runs any more.
    bool WaitForNoProcess(std::chrono::milliseconds timeout) const;
    // Exit code of a child started here, or nothing when it still runs after timeout.
    static std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds timeout);
    std::vector<std::string> PlayerLog() const;

private:
    TempDir temp_;
    std::vector<pid_t> children_;
};

// Whether text is the launch token of the current hour (or of the hour before, across a turn).
bool IsCurrentLaunchToken(const std::string& text);

// Polls condition every 100 ms until it holds or the time is up.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

}  // namespace lumio::test
