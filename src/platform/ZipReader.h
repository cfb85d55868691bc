#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lumio::platform {

class ZipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What an unpacking did, entry by entry.
struct ZipExtractReport {
    int files = 0;         // files written
    int directories = 0;   // directory entries made
    int refused = 0;       // names that would land outside the destination, and link entries
    int skipped = 0;       // targets that could not be written: read-only, a directory, no access
    int failed = 0;        // entries that could not be read: damaged, encrypted, unknown method
    bool stopped = false;  // the stop flag ended the unpacking early

    bool Complete() const { return failed == 0 && !stopped; }
};

struct ZipExtractOptions {
    // Turns an entry's stored name into UTF-8. `markedUtf8` tells whether the archive says the
    // name is UTF-8; archives made on Chinese Windows store names in the ANSI code page without
    // that mark. Unset: names are taken as they stand.
    std::function<std::string(std::string_view stored, bool markedUtf8)> decodeName;
    // Polled between entries; when it reads true the unpacking ends after the current entry.
    const std::atomic<bool>* stop = nullptr;
};

// The relative path below the destination that an entry name gives, with '/' as separator, or
// nullopt when the name must be refused: absolute names, drive letters, ".." components, names
// that leave nothing. Both '/' and '\' separate components, as archives made on Windows use
// either. "." and empty components are dropped.
std::optional<std::string> SafeEntryPath(std::string_view name);

// Read access to one ZIP archive (libzip).
class ZipReader {
public:
    // Throws ZipError when the file is missing or not a readable ZIP archive.
    explicit ZipReader(const std::string& path);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    std::size_t EntryCount() const;

    // Unpacks every entry below destDir (UTF-8; made if missing). Directories stored in the
    // archive are recreated, existing files are replaced without a question, and Unix file modes
    // stored in the archive are applied. Each file is written beside its target and renamed into
    // place, so a damaged entry never leaves a half-written file behind. Entries whose target
    // cannot be written are skipped, among them files without any write permission bit (also
    // when running as root); refused names and links are skipped too. Reading goes on after a
    // bad entry. Throws ZipError only when destDir cannot be made.
    ZipExtractReport ExtractAll(const std::string& destDir, const ZipExtractOptions& options = {});

private:
    struct Archive;
    std::unique_ptr<Archive> archive_;
};

}  // namespace lumio::platform
