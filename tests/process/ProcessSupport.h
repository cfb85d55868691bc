#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "StandinCalls.h"
#include "TempDir.h"

namespace lumio::test {

using namespace std::chrono_literals;

// A temporary install directory with a vidora whose embedded loader is the stand-in recorder.
// Each directory has its own runtime directory and instance name, so tests do not meet.
class InstallDir {
public:
    InstallDir();
    ~InstallDir();

    std::string dir() const { return temp_.file(); }
    std::string file(const std::string& name) const { return temp_.file(name); }
    // Copies the stand-in recorder into the directory under name ("Loading", "Player").
    void AddStandin(const std::string& name) const;

    // Starts vidora with args; environment for the offscreen platform, this directory's
    // runtime directory and instance name, and web hosts on a closed loopback port.
    pid_t Start(const std::vector<std::string>& args) const;
    // The exit code, or nothing when the process is still running after timeout.
    static std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds timeout);
    // Ends a process that is left over (test failure): SIGKILL and reap.
    static void Kill(pid_t pid);

    // Until the running instance listens for other instances.
    bool WaitForInstanceSocket(std::chrono::milliseconds timeout) const;
    std::string InstanceSocket() const;

    std::vector<StandinCall> Calls() const;
    // Until at least n calls are recorded or the time is up.
    std::vector<StandinCall> WaitForCalls(size_t n, std::chrono::milliseconds timeout = 10s) const;

private:
    TempDir temp_;
    std::string runtimeDir_;
    std::string instance_;
};

std::string StandinBytes();

}  // namespace lumio::test
