/*
 * Creates a uniquely named scratch directory under the system temporary directory, hands out UTF-8
 * path strings inside it and writes files there. On destruction it gives the owner full
 * permissions throughout the tree and then removes it. file and write both resolve names against
 * the same path_, so a path returned by write can be read back with ReadFileBytes.
 */
#include "TempDir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace lumio::test {

TempDir::TempDir() {
    std::random_device random;
    // Each attempt names the directory with two random numbers. create_directory returns false
    // when that name already exists, so a clash just retries, and after 100 clashes the
    // constructor throws.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() /
                         ("lumio-test-" + std::to_string(random()) + std::to_string(random()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary directory");
}

TempDir::~TempDir() {
    std::error_code ec;
    // Give back write permission that a test took away, so that everything can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    // The error_code overloads keep the destructor from throwing, and any failure is left
    // unreported.
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(std::string_view name) const {
    if (name.empty()) {
        // An empty name yields path_ with a trailing separator, the form the loader is given as
        // its program directory.
        return (path_ / "").string();
    }
    return (path_ / std::filesystem::u8path(name)).string();
}

std::string TempDir::write(std::string_view name, std::string_view bytes) const {
    auto full = path_ / std::filesystem::u8path(name);
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return full.string();
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

}  // namespace lumio::test
