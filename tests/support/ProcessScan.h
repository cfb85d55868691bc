#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace lumio::test {

// A running process whose executable lies in a given directory, read from /proc.
struct InstalledProcess {
    pid_t pid = 0;
    std::string program;            // file name of its executable
    std::vector<std::string> args;  // its arguments, the program name left out
};

// Every running process whose executable lies directly in dir (with a trailing '/').
std::vector<InstalledProcess> ProcessesIn(const std::string& dir);

// The peak resident memory (VmHWM) of a process in bytes; 0 when it has gone.
long long PeakResidentBytes(pid_t pid);

}  // namespace lumio::test
