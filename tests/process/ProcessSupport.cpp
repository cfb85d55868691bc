/*
 * Sets up a throwaway install directory, runs a copied vidora in it as a child process and lets
 * tests poll what the child leaves behind. The constructor copies the binary and makes a private
 * runtime directory; each InstallDir also gets an instance name unique within the process. Start
 * forks and execs vidora with an environment pointing at that directory and name, offscreen
 * rendering and loopback hosts. Tests then wait: WaitExit for the exit status,
 * WaitForInstanceSocket for the instance socket, WaitForCalls for calls made by kStandinRecorder
 * copies that AddStandin placed. Kill ends and reaps a child that must not outlive the test.
 */
#include "ProcessSupport.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "Ucommon.h"

namespace lumio::test {
namespace fs = std::filesystem;

namespace {

std::string UniqueInstanceName() {
    static std::atomic<int> counter{0};
    // The atomic counter keeps names distinct across threads, and the pid keeps them distinct
    // across parallel test processes, e.g. "{TEST-4242-0}".
    return "{TEST-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "}";
}

}  // namespace

std::string StandinBytes() {
    return ReadFileBytes(kStandinRecorder);
}

InstallDir::InstallDir() : runtimeDir_(temp_.file("run")), instance_(UniqueInstanceName()) {
    fs::copy_file(LUMIO_VIDORA_STANDIN, temp_.file("vidora"));
    fs::create_directory(runtimeDir_);
    // Replacing the mode with owner_all alone leaves the runtime directory at mode 0700.
    fs::permissions(runtimeDir_, fs::perms::owner_all);
}

InstallDir::~InstallDir() {
    // Let the temporary directory go even when a test made it read-only.
    std::error_code ec;
    // The error_code form keeps a failure here from throwing out of the destructor.
    fs::permissions(temp_.path(), fs::perms::owner_all, fs::perm_options::add, ec);
}

void InstallDir::AddStandin(const std::string& name) const {
    // overwrite_existing lets a test replace a file already present under that name, such as the
    // copied vidora.
    fs::copy_file(kStandinRecorder, temp_.file(name), fs::copy_options::overwrite_existing);
}

pid_t InstallDir::Start(const std::vector<std::string>& args) const {
    std::vector<std::string> argvStorage{temp_.file("vidora")};
    argvStorage.insert(argvStorage.end(), args.begin(), args.end());
    // The environment is set only in the child after fork, so the test process keeps its own;
    // execv returning means it failed, and the child then ends with 127.
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
        ::setenv("LUMIO_INSTANCE_GUID", instance_.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
        // Pages go to a closed loopback port: nothing leaves the machine.
        for (const char* host : {"LUMIO_APP_HOST", "LUMIO_PORTAL_HOST", "LUMIO_SITE_HOST"}) {
            ::setenv(host, "127.0.0.1:9", 1);
        }
        std::vector<char*> argv;
        for (auto& a : argvStorage)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

std::optional<int> InstallDir::WaitExit(pid_t pid, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    do {
        int status = 0;
        pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid) {
            // A normal exit gives its code; a signal gives 128 plus its number, e.g. SIGKILL (9)
            // gives 137. The do-while polls at least once, even with a zero timeout.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < end);
    return std::nullopt;
}

void InstallDir::Kill(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

std::string InstallDir::InstanceSocket() const {
    std::string name;
    // Keeps only letters, digits and '-': "{TEST-4242-0}" becomes TEST-4242-0, giving
    // runtimeDir_/lumio-vidora-TEST-4242-0.sock.
    for (char c : instance_) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-')
            name += c;
    }
    return runtimeDir_ + "/lumio-vidora-" + name + ".sock";
}

bool InstallDir::WaitForInstanceSocket(std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        std::error_code ec;
        // With the error_code form, a missing path counts as not there yet rather than throwing.
        if (fs::is_socket(InstanceSocket(), ec))
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

std::vector<StandinCall> InstallDir::Calls() const {
    return ReadStandinCalls(dir());
}

std::vector<StandinCall> InstallDir::WaitForCalls(size_t n,
                                                  std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    auto calls = Calls();
    // Reads once before waiting, so it returns at once if n calls already exist; on timeout it
    // returns what it found, possibly fewer than n.
    while (calls.size() < n && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(20ms);
        calls = Calls();
    }
    return calls;
}

}  // namespace lumio::test
