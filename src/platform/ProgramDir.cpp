/*
 * Finds the running executable's directory, builds the platform's executable file name, and tests
 * for regular files.
 */
#include "ProgramDir.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace lumio::platform {

std::string ProgramDir() {
    std::error_code ec;
#ifdef _WIN32
    wchar_t buffer[32768];
    DWORD n = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
    std::filesystem::path exe(std::wstring(buffer, n));
#else
    // The link /proc/self/exe names the running executable; a failed read gives an empty result.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
#endif
    if (ec) {
        return {};
    }
    std::string dir = exe.parent_path().string();
    // Exactly one trailing separator: "/opt/app/vidora" gives "/opt/app/".
    if (dir.empty() || dir.back() != std::filesystem::path::preferred_separator) {
        dir += static_cast<char>(std::filesystem::path::preferred_separator);
    }
    return dir;
}

std::string ExecutableName(const std::string& program) {
#ifdef _WIN32
    return program + ".exe";
#else
    return program;
#endif
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    // The error_code overload gives false for a missing or unreadable path instead of throwing.
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace lumio::platform
