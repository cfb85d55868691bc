#pragma once

#include <functional>
#include <string>
#include <vector>

namespace lumio::platform {

enum class ShowState { Normal, Maximized };

struct StartRequest {
    std::string program;            // full path of the executable
    std::vector<std::string> args;  // each one argument, passed as it stands (no shell)
    std::string workDir;            // empty: inherit
    ShowState show = ShowState::Normal;
};

// Fire and forget: the program is started detached and nothing waits for it; no zombie is left
// behind. Returns whether the start was handed to the system; callers may ignore it.
bool StartProgram(const StartRequest& request);

// Opens an address in the user's browser (xdg-open on Linux). The environment variable
// LUMIO_URL_OPENER names another program to use instead, which gets the address as its only
// argument.
bool OpenAddress(const std::string& address, ShowState show = ShowState::Maximized);

// In-process substitutes for tests; an empty function restores the real behaviour.
void SetStartProgramHook(std::function<void(const StartRequest&)> hook);
void SetOpenAddressHook(std::function<void(const std::string&)> hook);

}  // namespace lumio::platform
