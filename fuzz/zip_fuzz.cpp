// Update archives as a mirror may send them: whatever they hold, nothing lands outside the
// destination folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ZipReader.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path root = fs::temp_directory_path() /
                                 ("lumio-fuzz-zip-" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(root / "dest", ec);
    const fs::path zip = root / "in.zip";
    if (std::FILE* f = std::fopen(zip.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    try {
        lumio::platform::ZipReader reader(zip.string());
        reader.ExtractAll((root / "dest").string());
    } catch (const lumio::platform::ZipError&) {
    }
    // Only the archive and the destination may be found beside each other.
    for (const auto& entry : fs::directory_iterator(root, ec)) {
        auto name = entry.path().filename();
        if (name != "in.zip" && name != "dest") __builtin_trap();
    }
    fs::remove_all(root, ec);
    return 0;
}
