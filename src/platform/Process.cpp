/*
 * Starts programs and opens addresses, either through test hooks or through the platform. On
 * Windows both go through ShellExecuteW. Elsewhere a program is started by a double fork, and an
 * address goes to LUMIO_URL_OPENER or to xdg-open found on PATH. A hook, once set, replaces the
 * real behaviour entirely, and the call reports success.
 */
#include "Process.h"

#include <cstdlib>
#include <mutex>

#ifdef _WIN32
#include <shellapi.h>
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace lumio::platform {
namespace {

// One mutex guards both hooks, both when they are set and while they are called; a hook runs with
// it held, so a hook that calls one of the setters blocks on it.
std::mutex& HookMutex() {
    static std::mutex mutex;
    return mutex;
}
// Function-local statics exist from first use, whatever order static initialization takes.
std::function<void(const StartRequest&)>& StartHook() {
    static std::function<void(const StartRequest&)> hook;
    return hook;
}
std::function<void(const std::string&)>& OpenHook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

#ifdef _WIN32
// Two passes: the first returns the count of wide characters, and the second converts into a
// string of exactly that size. An empty input gives an empty string.
std::wstring Widen(const std::string& utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

bool ShellOpen(const std::string& file, const std::string& params, const std::string& dir,
               ShowState show) {
    // Empty params or dir are passed as null rather than as empty strings.
    auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(
        nullptr, L"open", Widen(file).c_str(), params.empty() ? nullptr : Widen(params).c_str(),
        dir.empty() ? nullptr : Widen(dir).c_str(),
        show == ShowState::Maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL));
    // ShellExecuteW returns a value above 32 on success; 32 or less is an error code.
    return result > 32;
}
#else
// Double fork: the intermediate child ends at once and is reaped here, so the program itself is
// adopted by init and never becomes our zombie.
bool SpawnDetached(const std::string& program, const std::vector<std::string>& args,
                   const std::string& workDir) {
    // argv is prepared before forking, so the children only call setsid, fork, chdir, close_range,
    // execv and _exit. program becomes argv[0], and the list ends with a null pointer.
    std::vector<std::string> argvStorage;
    argvStorage.reserve(args.size() + 1);
    argvStorage.push_back(program);
    argvStorage.insert(argvStorage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvStorage) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    pid_t child = fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        // A new session with no controlling terminal.
        setsid();
        pid_t grandchild = fork();
        if (grandchild != 0) {
            // The intermediate child exits 0 when the grandchild was made and 1 when the fork
            // failed; that exit code is what the parent reads.
            _exit(grandchild < 0 ? 1 : 0);
        }
        if (!workDir.empty() && chdir(workDir.c_str()) != 0) {
            // The grandchild's exit code is never read here.
            _exit(127);
        }
        // Closes every descriptor from 3 upwards, so the started program inherits only standard
        // input, output and error.
        close_range(3, ~0U, 0);
        // execv takes a path and does no PATH search, which is why OpenAddress resolves xdg-open
        // first.
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    // Retries until the intermediate child is reaped, for instance after an interrupted wait.
    while (waitpid(child, &status, 0) < 0) {
    }
    // True means only that the grandchild was forked; a failing execv in it goes unseen.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string FindInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    // Used only when PATH is unset.
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // Using <= means the directory after the last colon is tried too; "/a:/b" tries "/a/name" and
    // then "/b/name".
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) {
            end = dirs.size();
        }
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        // The first executable candidate wins.
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return {};
}
#endif

}  // namespace

void SetStartProgramHook(std::function<void(const StartRequest&)> hook) {
    std::lock_guard lock(HookMutex());
    StartHook() = std::move(hook);
}

void SetOpenAddressHook(std::function<void(const std::string&)> hook) {
    std::lock_guard lock(HookMutex());
    OpenHook() = std::move(hook);
}

bool StartProgram(const StartRequest& request) {
    {
        std::lock_guard lock(HookMutex());
        if (StartHook()) {
            StartHook()(request);
            return true;
        }
    }
#ifdef _WIN32
    // Arguments are joined with single spaces into one parameter string, without quoting.
    std::string params;
    for (const auto& a : request.args) {
        if (!params.empty())
            params += ' ';
        params += a;
    }
    return ShellOpen(request.program, params, request.workDir, request.show);
#else
    return SpawnDetached(request.program, request.args, request.workDir);
#endif
}

bool OpenAddress(const std::string& address, ShowState show) {
    {
        std::lock_guard lock(HookMutex());
        if (OpenHook()) {
            OpenHook()(address);
            return true;
        }
    }
#ifdef _WIN32
    return ShellOpen(address, {}, {}, show);
#else
    (void)show;
    const char* opener = std::getenv("LUMIO_URL_OPENER");
    // An empty LUMIO_URL_OPENER counts as unset.
    std::string program = (opener && *opener) ? std::string(opener) : FindInPath("xdg-open");
    // No opener is found: nothing is started.
    if (program.empty()) {
        return false;
    }
    return SpawnDetached(program, {address}, {});
#endif
}

}  // namespace lumio::platform
