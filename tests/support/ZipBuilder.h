#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumio::test {

// One entry of a test archive. `name` is stored byte for byte; `utf8` marks it as UTF-8 (else it
// is stored unmarked, as archives from Chinese Windows store ANSI names).
struct ZipEntrySpec {
    std::string name;
    std::string data;
    bool directory = false;
    bool utf8 = false;
    std::optional<std::uint32_t> unixMode;  // st_mode (0100755, 0120777 a link); unset: DOS
    bool store = false;                     // stored uncompressed instead of deflated
};

// Writes a real ZIP archive with libzip; throws std::runtime_error on failure.
void WriteZip(const std::string& path, const std::vector<ZipEntrySpec>& entries);

}  // namespace lumio::test
