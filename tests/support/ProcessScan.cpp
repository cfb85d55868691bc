/*
 * Scans /proc for running processes whose executable lies directly in dir. It reports each one's
 * program name relative to dir and its arguments from the NUL-separated command line.
 * PeakResidentBytes reads a process's peak resident size from its status file. Processes that
 * vanish or cannot be read simply yield empty text and are skipped or give 0.
 */
#include "ProcessScan.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace lumio::test {
namespace {

// Reads the whole file. A file that cannot be opened gives an empty string.
std::string ReadProcFile(pid_t pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::vector<InstalledProcess> ProcessesIn(const std::string& dir) {
    std::vector<InstalledProcess> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        // Only all-digit entries of /proc are processes.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code linkError;
        const std::string exe = fs::read_symlink(entry.path() / "exe", linkError).string();
        // dir must end with '/', because the prefix test and substr(dir.size()) rely on it.
        // Executables in subdirectories, or whose link cannot be read, are skipped.
        if (linkError || exe.rfind(dir, 0) != 0 || exe.find('/', dir.size()) != std::string::npos) {
            continue;
        }
        const pid_t pid = std::stoi(name);
        // A zombie has no command line: it no longer runs.
        const std::string cmdline = ReadProcFile(pid, "cmdline");
        if (cmdline.empty())
            continue;
        InstalledProcess process;
        process.pid = pid;
        process.program = exe.substr(dir.size());
        std::vector<std::string> parts;
        size_t start = 0;
        // For "a\0b\0" the pieces are "a" and "b", and the loop stops at the final NUL. args drops
        // the first piece, the program itself.
        while (start < cmdline.size()) {
            size_t end = cmdline.find('\0', start);
            if (end == std::string::npos)
                end = cmdline.size();
            parts.push_back(cmdline.substr(start, end - start));
            start = end + 1;
        }
        if (!parts.empty())
            process.args.assign(parts.begin() + 1, parts.end());
        found.push_back(std::move(process));
    }
    return found;
}

long long PeakResidentBytes(pid_t pid) {
    std::istringstream status(ReadProcFile(pid, "status"));
    for (std::string line; std::getline(status, line);) {
        // For a line like "VmHWM:   1234 kB", stoll skips the blanks and stops at " kB", giving
        // 1234 × 1024 = 1263616 bytes. If the line is missing, 0 is returned.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    }
    return 0;
}

}  // namespace lumio::test
