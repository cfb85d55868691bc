#pragma once

#include <string>

namespace lumio::platform {

// The directory of the running executable with a trailing separator. Never the current directory.
std::string ProgramDir();

// The platform's executable file name for a program: "vidora" on Linux, "vidora.exe" on Windows.
std::string ExecutableName(const std::string& program);

// True when path names an existing regular file.
bool FileExists(const std::string& path);

}  // namespace lumio::platform
