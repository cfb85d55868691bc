/*
 * Starts a program with its standard output on a pipe and hands back the pid and the read end.
 * ReadChildOutput then polls that end until the text holds a marker, the time is up or the child
 * closes its output. The returned text may lack the marker, so callers check for it themselves.
 */
#include "PipedChild.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace lumio::test {

PipedChild StartPipedChild(std::vector<std::string> args, const char* what) {
    int out[2];
    // O_CLOEXEC keeps both pipe ends out of programs started later. dup2 in the child gives file
    // descriptor 1 without that flag.
    if (pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    PipedChild child;
    // posix_spawn does not search PATH, so args[0] must be a path. The child inherits this
    // process's environment.
    int rc = posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Closing the write end in the parent lets reads see end of file once the child exits.
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        throw std::runtime_error(std::string("cannot start ") + what);
    }
    child.output = out[0];
    return child;
}

std::string ReadChildOutput(int fd, std::string_view until, std::chrono::milliseconds timeout) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (text.find(until) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        // The wait is the time left. A poll timeout or error loops back, and the loop then ends at
        // the deadline.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[512];
        ssize_t n = read(fd, buffer, sizeof buffer);
        // A read of 0 means the child closed its output; -1 is an error. Either ends the loop.
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

}  // namespace lumio::test
