/*
 * Unpacks ZIP archives with libzip while keeping every written path below the destination.
 * SafeEntryPath normalises an entry name, and Archive::Describe combines that path with the
 * entry's external attributes into an EntryInfo. ExtractAll walks the entries in index order and,
 * for each one, refuses it, skips it, makes a directory or copies a file, counting the outcome in
 * a ZipExtractReport. A file is copied in blocks into a newly created temporary beside its target
 * and renamed over the target only after reading and writing both ended cleanly.
 */
#include "ZipReader.h"

#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

namespace lumio::platform {
namespace fs = std::filesystem;

namespace {

// Unix file-type bits as stored in the upper half of the external attributes.
constexpr std::uint32_t kUnixTypeMask = 0170000;
// Compared after masking with kUnixTypeMask.
constexpr std::uint32_t kUnixLink = 0120000;
constexpr std::uint32_t kUnixDirectory = 0040000;
// DOS attribute bits in the lower byte (and the NTFS reparse-point bit above it).
constexpr std::uint32_t kDosReadOnly = 0x01;
constexpr std::uint32_t kDosDirectory = 0x10;
// Describe treats an entry with this bit as a link.
constexpr std::uint32_t kDosReparsePoint = 0x400;

// Size of the one copy buffer allocated per ExtractAll call.
constexpr std::size_t kCopyBlock = 1 << 16;

// What Describe learns about one entry; path has already passed SafeEntryPath.
struct EntryInfo {
    std::string path;  // relative, '/'-separated
    bool directory = false;
    bool link = false;
    std::optional<fs::perms> unixPerms;  // when the archive was made on Unix
    bool dosReadOnly = false;
};

// True when the second character is a colon and the first is an ASCII letter, as in "C:" or
// "c:file"; "1:" is false.
bool IsDriveLetter(std::string_view component) {
    return component.size() >= 2 && component[1] == ':' &&
           ((component[0] >= 'A' && component[0] <= 'Z') ||
            (component[0] >= 'a' && component[0] <= 'z'));
}

// True only when the status can be read and none of the three write bits is set; a missing file
// gives false. fs::status follows a link to its target.
bool HasNoWriteBit(const fs::path& path) {
    std::error_code ec;
    auto status = fs::status(path, ec);
    if (ec) {
        return false;
    }
    constexpr auto writable =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    return (status.permissions() & writable) == fs::perms::none;
}

// Appends ".part" and a random number to the whole name, so "a/b.txt" becomes "a/b.txt.part123" in
// the same directory as the target, and the later rename stays within one directory.
fs::path TempPathBeside(const fs::path& target) {
    std::random_device random;
    fs::path temp = target;
    temp += ".part" + std::to_string(random());
    return temp;
}

// A taken name, such as an earlier temporary, makes this return null, and ExtractAll counts the
// entry as skipped.
std::FILE* OpenNewFile(const fs::path& path) {
#ifdef _WIN32
    return _wfopen(path.c_str(), L"wbx");
#else
    return std::fopen(path.c_str(), "wbx");  // x: fails when the name is taken
#endif
}

// Owns a FILE*. The destructor closes it unless Close already did; Close reports whether the final
// flush and close succeeded and must only be called while a file is held.
class CFile {
public:
    explicit CFile(std::FILE* f) : f_(f) {}
    ~CFile() {
        if (f_)
            std::fclose(f_);
    }
    std::FILE* get() const { return f_; }
    bool Close() {
        bool ok = std::fclose(f_) == 0;
        f_ = nullptr;
        return ok;
    }

private:
    std::FILE* f_;
};

// Owns an open entry the same way CFile owns a file.
class ZipEntryFile {
public:
    explicit ZipEntryFile(zip_file_t* f) : f_(f) {}
    ~ZipEntryFile() {
        if (f_)
            zip_fclose(f_);
    }
    zip_file_t* get() const { return f_; }
    // libzip reports a bad checksum of the entry when the last data is read or at close.
    bool Close() {
        int error = zip_fclose(f_);
        f_ = nullptr;
        return error == 0;
    }

private:
    zip_file_t* f_;
};

}  // namespace

// Walks the components split at '/' or '\': "docs\./a//b.txt" gives "docs/a/b.txt", while "../x",
// "C:\x", "/x" and "./" are refused.
std::optional<std::string> SafeEntryPath(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') {
        return std::nullopt;  // absolute, or a UNC name "\\server\share"
    }
    std::string result;
    std::size_t start = 0;
    bool first = true;
    // Using <= means the text after the last separator is examined; a trailing separator yields an
    // empty last component, which is dropped.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) {
            end = name.size();
        }
        std::string_view component = name.substr(start, end - start);
        // Only the first component is tested for a drive letter.
        if (first && IsDriveLetter(component)) {
            return std::nullopt;
        }
        first = false;
        if (component == "..") {
            return std::nullopt;
        }
        if (!component.empty() && component != ".") {
            if (!result.empty()) {
                result += '/';
            }
            result += component;
        }
        start = end + 1;
    }
    if (result.empty()) {
        return std::nullopt;
    }
    return result;
}

struct ZipReader::Archive {
    zip_t* zip = nullptr;
    ~Archive() {
        if (zip)
            zip_discard(zip);
    }

    // Returns nullopt when the name cannot be read or its decoded path is refused; ExtractAll
    // counts both cases as refused.
    std::optional<EntryInfo> Describe(zip_uint64_t index, const ZipExtractOptions& options) const {
        const char* raw = zip_get_name(zip, index, ZIP_FL_ENC_RAW);
        const char* strict = zip_get_name(zip, index, ZIP_FL_ENC_STRICT);
        if (!raw || !strict) {
            return std::nullopt;
        }
        // Without the UTF-8 mark the strict reading converts from CP437, so equal texts mean
        // the name is marked UTF-8 (or is plain ASCII, where the two agree anyway).
        bool markedUtf8 = std::string_view(raw) == std::string_view(strict);
        std::string stored = raw;
        std::string decoded = options.decodeName ? options.decodeName(stored, markedUtf8) : stored;

        auto path = SafeEntryPath(decoded);
        if (!path) {
            return std::nullopt;
        }
        EntryInfo info;
        info.path = *path;
        char last = decoded.empty() ? '\0' : decoded.back();
        // SafeEntryPath drops a trailing separator, so a directory name is recognised here from
        // the decoded text.
        info.directory = last == '/' || last == '\\';

        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // When the attributes cannot be read, only the name decides whether the entry is a
        // directory, and no mode is applied.
        if (zip_file_get_external_attributes(zip, index, 0, &opsys, &attributes) == 0) {
            if (opsys == ZIP_OPSYS_UNIX) {
                // The Unix mode sits in the upper 16 bits: attributes 0x81ED0000 give 0100755, a
                // regular file with permissions 0755.
                std::uint32_t mode = attributes >> 16;
                info.link = (mode & kUnixTypeMask) == kUnixLink;
                info.directory = info.directory || (mode & kUnixTypeMask) == kUnixDirectory;
                // A mode without permission bits leaves unixPerms empty, so a replaced file keeps
                // its own mode.
                if ((mode & 0777) != 0) {
                    info.unixPerms = static_cast<fs::perms>(mode & 0777);
                }
            } else {
                // Every other host system is read as DOS attributes in the low bits.
                info.link = (attributes & kDosReparsePoint) != 0;
                info.directory = info.directory || (attributes & kDosDirectory) != 0;
                info.dosReadOnly = (attributes & kDosReadOnly) != 0;
            }
        }
        return info;
    }
};

ZipReader::ZipReader(const std::string& path) : archive_(std::make_unique<Archive>()) {
    int error = 0;
    // On failure libzip's error code is turned into text through a zip_error_t that is initialised
    // and finalised around the use.
    archive_->zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive_->zip) {
        zip_error_t details;
        zip_error_init_with_code(&details, error);
        std::string message = "cannot open archive " + path + ": " + zip_error_strerror(&details);
        zip_error_fini(&details);
        throw ZipError(message);
    }
}

ZipReader::~ZipReader() = default;

std::size_t ZipReader::EntryCount() const {
    zip_int64_t n = zip_get_num_entries(archive_->zip, 0);
    // A negative count, which is an error, is taken as no entries.
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

ZipExtractReport ZipReader::ExtractAll(const std::string& destDir,
                                       const ZipExtractOptions& options) {
    ZipExtractReport report;
    // u8path reads destDir as UTF-8 on every platform.
    const fs::path root = fs::u8path(destDir);
    std::error_code ec;
    // Its error is ignored; the is_directory test below decides.
    fs::create_directories(root, ec);
    if (!fs::is_directory(root, ec)) {
        throw ZipError("cannot make the directory " + destDir);
    }
    std::vector<char> buffer(kCopyBlock);

    const zip_uint64_t count = EntryCount();
    for (zip_uint64_t index = 0; index < count; ++index) {
        // Polled before each entry, so an entry already begun is finished.
        if (options.stop && options.stop->load()) {
            report.stopped = true;
            break;
        }
        auto info = archive_->Describe(index, options);
        // Link entries are refused whatever they point to.
        if (!info || info->link) {
            ++report.refused;
            continue;
        }
        const fs::path target = root / fs::u8path(info->path);

        if (info->directory) {
            fs::create_directories(target, ec);
            // Counted when the directory exists afterwards, whether it was made now or already
            // there.
            if (fs::is_directory(target, ec)) {
                ++report.directories;
            } else {
                ++report.skipped;
            }
            continue;
        }

        // Parents are made even when the archive has no directory entries; the result is checked
        // below.
        fs::create_directories(target.parent_path(), ec);
        // symlink_status judges a link at the target as a link and not as a directory; the rename
        // later replaces the name itself.
        auto existing = fs::symlink_status(target, ec);
        bool exists = !ec && fs::exists(existing);
        if (exists && (fs::is_directory(existing) || HasNoWriteBit(target))) {
            ++report.skipped;  // read-only files are kept, not made writable
            continue;
        }
        if (!fs::is_directory(target.parent_path(), ec)) {
            ++report.skipped;
            continue;
        }

        zip_file_t* opened = zip_fopen_index(archive_->zip, index, 0);
        if (!opened) {
            ++report.failed;  // encrypted or an unknown compression method
            continue;
        }
        ZipEntryFile entry(opened);

        const fs::path temp = TempPathBeside(target);
        CFile out(OpenNewFile(temp));
        if (!out.get()) {
            ++report.skipped;  // no write access to the directory
            continue;
        }
        bool readOk = true;
        bool writeOk = true;
        // Copies until zip_fread returns 0 (end of entry) or a negative value (read error); a
        // short fwrite is a write error.
        for (;;) {
            zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
            if (got < 0) {
                readOk = false;
                break;
            }
            if (got == 0) {
                break;
            }
            if (std::fwrite(buffer.data(), 1, static_cast<std::size_t>(got), out.get()) !=
                static_cast<std::size_t>(got)) {
                writeOk = false;
                break;
            }
        }
        // Both handles are closed before judging; closing the output flushes it, so a failed flush
        // counts as a write failure.
        readOk = entry.Close() && readOk;
        writeOk = out.Close() && writeOk;
        if (!readOk || !writeOk) {
            // Only the temporary is removed, so an existing target stays as it was.
            fs::remove(temp, ec);
            ++report.failed;
            continue;
        }

        // The archive's mode when it has one; otherwise a replaced file keeps its own (so a
        // program stays executable).
        if (info->unixPerms) {
            // This replaces every permission bit of the temporary with the archive's mode.
            fs::permissions(temp, *info->unixPerms, ec);
        } else if (exists) {
            auto current = fs::status(target, ec);
            if (!ec) {
                fs::permissions(temp, current.permissions(), ec);
            }
        }
        // Applied after the mode so it wins: mode 0644 with the read-only bit ends as 0444.
        if (info->dosReadOnly) {
            fs::permissions(
                temp, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                fs::perm_options::remove, ec);
        }
        // The rename puts the new file in place in one step; if it fails, the temporary is removed
        // and the entry counts as skipped.
        fs::rename(temp, target, ec);
        if (ec) {
            fs::remove(temp, ec);
            ++report.skipped;
            continue;
        }
        ++report.files;
    }
    return report;
}

}  // namespace lumio::platform
