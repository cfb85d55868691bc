#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace lumio::test {

// A child program whose standard output the test reads, e.g. a Python server that prints its
// port. Starts args[0] with args; throws std::runtime_error(what) when it cannot be started.
struct PipedChild {
    pid_t pid = -1;
    int output = -1;  // read end of the child's standard output
};
PipedChild StartPipedChild(std::vector<std::string> args, const char* what);

// Reads the child's output until it holds `until` or the time is up; returns all that was read.
std::string ReadChildOutput(int fd, std::string_view until, std::chrono::milliseconds timeout);

}  // namespace lumio::test
