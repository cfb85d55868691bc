#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace lumio::test {

// A fresh directory under the system's temporary directory, removed with everything in it when
// the object goes. Paths handed out are UTF-8 strings, as the code under test takes them.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // path() / name, as a string; with a trailing separator when name is empty.
    std::string file(std::string_view name = {}) const;
    // Writes bytes to path() / name (making its directories) and returns the full path.
    std::string write(std::string_view name, std::string_view bytes) const;

private:
    std::filesystem::path path_;
};

std::string ReadFileBytes(const std::string& path);

}  // namespace lumio::test
