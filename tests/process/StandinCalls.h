#pragma once

#include <string>
#include <vector>

namespace lumio::test {

// The stand-in recorder (StandinRecorder.cpp), built by the tests.
inline constexpr char kStandinRecorder[] = LUMIO_STANDIN_RECORDER;

// One start of a stand-in: its file name, its working directory (with a trailing '/') and its
// arguments.
struct StandinCall {
    std::string program;
    std::string workDir;
    std::vector<std::string> args;
};

// The starts recorded in dir's "calls.txt", in order.
std::vector<StandinCall> ReadStandinCalls(const std::string& dir);

}  // namespace lumio::test
