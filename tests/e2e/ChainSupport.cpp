/*
 * Sets up a throwaway installation and release tree, each holding copies of the built vidora and
 * Player, and gives every later child its own environment through process variables. StartVidora
 * spawns the installed vidora and records its pid; the Processes and Wait helpers poll the
 * installation's process list, and WaitUntil is the shared polling loop. The destructor kills what
 * the installation still runs and reaps its own children, so it must outlive every process a test
 * starts.
 */
#include "ChainSupport.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "Ucommon.h"

extern char** environ;

namespace fs = std::filesystem;

namespace lumio::test {
namespace {

// Wraps text in single quotes for /bin/sh; each quote inside becomes '\'' (close, escaped quote,
// reopen), e.g. it's gives 'it'\''s'.
std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

ChainInstall::ChainInstall() {
    fs::create_directories(temp_.path() / "install");
    fs::create_directories(temp_.path() / "release");
    fs::create_directories(temp_.path() / "work");
    // Each program goes into both trees, so a published release already matches the installed
    // programs and only the files a test writes can differ.
    for (const char* program : {LUMIO_VIDORA_EXE, LUMIO_PLAYER_EXE}) {
        fs::path source(program);
        fs::copy_file(source, temp_.path() / "install" / source.filename());
        fs::copy_file(source, temp_.path() / "release" / source.filename());
    }
    // A private runtime directory, owner-only, keeps per-user runtime files apart from other tests
    // and sessions.
    const std::string runtime = temp_.file("runtime");
    fs::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    std::random_device random;
    char guid[64];
    // Two random values make an instance name of its own for this installation; the variables set
    // below reach every process spawned later, since StartVidora passes environ on.
    std::snprintf(guid, sizeof guid, "{%08X-E2E0-4000-8000-%012X}", random(), random());
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("LUMIO_INSTANCE_GUID", guid, 1);
    ::setenv("LUMIO_PLAYER_LOG", temp_.file("Player.log").c_str(), 1);
    ::setenv("LUMIO_PLAYER_NO_WINDOW", "1", 1);
    ::setenv("LUMIO_URL_OPENER", "/bin/true", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
}

// Everything running from the installation is killed first, not only direct children; the recorded
// children are then reaped so none stays a zombie, and at most 5 s is spent waiting for the list
// to empty.
ChainInstall::~ChainInstall() {
    for (const InstalledProcess& p : Processes())
        kill(p.pid, SIGKILL);
    for (pid_t pid : children_) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    WaitForNoProcess(5s);
}

void ChainInstall::WriteInstalled(const std::string& relative, const std::string& bytes) const {
    temp_.write("install/" + relative, bytes);
}

void ChainInstall::WriteRelease(const std::string& relative, const std::string& bytes) const {
    temp_.write("release/" + relative, bytes);
}

void ChainInstall::WriteBoth(const std::string& relative, const std::string& bytes) const {
    WriteInstalled(relative, bytes);
    WriteRelease(relative, bytes);
}

// The arguments are release tree, mirror URL and mirror directory, each quoted; the tool's output
// is discarded and only exit status 0 counts as success.
bool ChainInstall::Publish(int n, const std::string& mirrorUrl) const {
    const std::string command = ShellQuote(LUMIO_LUMIO_PUBLISH_EXE) + " " +
                                ShellQuote(releaseDir()) + " " + ShellQuote(mirrorUrl) + " " +
                                ShellQuote(mirrorDir(n)) + " >/dev/null";
    return std::system(command.c_str()) == 0;
}

pid_t ChainInstall::StartVidora(const std::vector<std::string>& args) {
    // argv[0] is the installed vidora; raw points into these strings, which must live until
    // posix_spawn returns, and ends with the null entry execve needs.
    std::vector<std::string> argv{file("vidora")};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (auto& a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string work = temp_.file("work");
    // The child starts in the work directory, so nothing it does may depend on the working
    // directory being the installation.
    posix_spawn_file_actions_addchdir_np(&actions, work.c_str());
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A failed spawn returns -1 and records nothing for the destructor.
    if (rc != 0)
        return -1;
    children_.push_back(pid);
    return pid;
}

std::vector<InstalledProcess> ChainInstall::Processes() const {
    return ProcessesIn(dir());
}

// Polls the process list every 100 ms and keeps the first match of a round; an empty result means
// none appeared before the timeout.
std::optional<InstalledProcess> ChainInstall::WaitForProcess(
    const std::function<bool(const InstalledProcess&)>& match,
    std::chrono::milliseconds timeout) const {
    std::optional<InstalledProcess> result;
    WaitUntil(
        [&] {
            for (const InstalledProcess& p : Processes()) {
                if (match(p)) {
                    result = p;
                    return true;
                }
            }
            return false;
        },
        timeout);
    return result;
}

bool ChainInstall::WaitForNoProcess(std::chrono::milliseconds timeout) const {
    return WaitUntil([&] { return Processes().empty(); }, timeout);
}

// Non-blocking waitpid each round; a killed child reports 128 plus its signal, as a shell would,
// e.g. SIGTERM (15) gives 143.
std::optional<int> ChainInstall::WaitExit(pid_t pid, std::chrono::milliseconds timeout) {
    std::optional<int> code;
    WaitUntil(
        [&] {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return true;
            }
            return false;
        },
        timeout);
    return code;
}

// A missing log gives an empty list, since getline then fails at once.
std::vector<std::string> ChainInstall::PlayerLog() const {
    std::vector<std::string> lines;
    std::ifstream in(temp_.file("Player.log"));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Checking the previous hour as well accepts a token made at 10:59 and checked at 11:00.
bool IsCurrentLaunchToken(const std::string& text) {
    const auto now = std::chrono::system_clock::now();
    return text == LaunchToken(now) || text == LaunchToken(now - 1h);
}

// The condition is tested before the deadline, so a zero timeout still gives it one try; the wait
// can overrun by up to one 100 ms sleep.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

}  // namespace lumio::test
