/*
 * Builds an update mirror from an installation directory. Publish lists the regular files, drops
 * excluded ones, and fills a manifest record for each file: the Windows-style target path in the
 * ANSI code page, the size and the CRC text. It then packs the file alone into a zip below
 * outDir/archiveDir and records that archive's mirror address, its size and the check mode. The
 * manifest is written only after every archive exists, through a temporary file and a rename, and
 * any error stops the run with PublishError.
 */
#include "Publish.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "CodePage.h"
#include "Ucommon.h"
#include "ZipWriter.h"

namespace fs = std::filesystem;

namespace lumio::publish {
namespace {

std::string Utf8Of(const fs::path& path) {
    // generic_u8string gives '/' separators on every platform, and its characters are copied byte
    // by byte into a std::string.
    auto text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

std::string JoinPath(const std::string& dir, const std::string& relative) {
    if (dir.empty())
        return relative;
    // No second '/' is added when dir already ends in one, and an empty dir returns relative
    // alone.
    return dir.back() == '/' ? dir + relative : dir + "/" + relative;
}

// ".\" + the relative path with backslashes, in the ANSI code page.
std::string TargetPathOf(const std::string& relative) {
    std::string windows = relative;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    std::string ansi = codepage::Utf8ToAnsi(windows);
    // A name that does not survive the round trip has characters the code page cannot hold. For
    // example, "dir/a.txt" passes and becomes ".\dir\a.txt".
    if (codepage::AnsiToUtf8(ansi) != windows) {
        throw PublishError("the name cannot be written in the ANSI code page: " + relative);
    }
    if (ansi.find('|') != std::string::npos) {
        throw PublishError("a name with \"|\" cannot stand in a manifest record: " + relative);
    }
    return ".\\" + ansi;
}

std::int32_t RecordSize(const fs::path& file, const std::string& relative) {
    std::error_code ec;
    auto size = fs::file_size(file, ec);
    if (ec) {
        throw PublishError("cannot read " + relative);
    }
    // The record stores the size as a signed 32-bit value, so anything above INT32_MAX is refused
    // rather than truncated.
    if (size > static_cast<std::uintmax_t>(INT32_MAX)) {
        throw PublishError("too large for a manifest record (2 GiB at most): " + relative);
    }
    return static_cast<std::int32_t>(size);
}

void WriteFileAtomically(const fs::path& target, const std::string& bytes) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    // Writing beside the target and then renaming means a reader sees either the old file or the
    // whole new one, never part of it.
    const fs::path temp = target.string() + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // flush also fails when the file could not be opened, so this one check covers both open
        // and write. The temporary file is removed before throwing.
        if (!out.flush()) {
            fs::remove(temp, ec);
            throw PublishError("cannot write " + Utf8Of(target));
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw PublishError("cannot write " + Utf8Of(target));
    }
}

}  // namespace

std::vector<std::string> ListInstallFiles(const std::string& dir) {
    std::vector<std::string> files;
    std::error_code ec;
    const fs::path root = fs::u8path(dir);
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError)) {
            files.push_back(Utf8Of(it->path().lexically_relative(root)));
        }
    }
    if (ec) {
        throw PublishError("cannot list " + dir + ": " + ec.message());
    }
    // Sorting fixes the record order regardless of directory traversal order.
    std::sort(files.begin(), files.end());
    return files;
}

std::string MirrorAddress(const std::string& mirrorUrl, const std::string& relative) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string address = mirrorUrl;
    if (address.empty() || address.back() != '/') {
        address += '/';
    }
    for (unsigned char c : relative) {
        // Unreserved characters and '/' pass through, and every other byte becomes %XY in
        // uppercase hex. For example, "my file+1.txt" below "base" gives "base/my%20file%2B1.txt".
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
            c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            address += static_cast<char>(c);
        } else {
            address += '%';
            address += kHex[c >> 4];
            address += kHex[c & 15];
        }
    }
    return address;
}

std::vector<loading::ManifestRecord> Publish(const PublishOptions& options) {
    if (options.manifestPath.empty()) {
        throw PublishError("no manifest path");
    }
    std::vector<loading::ManifestRecord> records;
    for (const std::string& relative : ListInstallFiles(options.installDir)) {
        if (options.excluded.count(relative) != 0) {
            continue;
        }
        const fs::path file = fs::u8path(JoinPath(options.installDir, relative));
        loading::ManifestRecord record;
        record.targetPath = TargetPathOf(relative);
        record.fileSize = RecordSize(file, relative);
        // The CRC is taken from the installed file, not from its archive.
        record.crcText = GetFileCRCText(Utf8Of(file));

        // The updater unpacks an archive into the directory of its record's target, so the
        // entry is the file's own name.
        const std::string archive = JoinPath(options.archiveDir, relative + ".zip");
        // archive is the path on the mirror and goes into the address; archiveFile is the same
        // path below outDir on disk.
        const std::string archiveFile = JoinPath(options.outDir, archive);
        try {
            WriteSingleFileZip(archiveFile, Utf8Of(file), Utf8Of(file.filename()));
        } catch (const ZipWriteError& e) {
            // Zip errors are rethrown as PublishError, so callers catch a single type.
            throw PublishError(e.what());
        }
        record.archiveUrl = MirrorAddress(options.mirrorUrl, archive);
        // updateBytes is the archive's size, unlike fileSize, which is the size of the installed
        // file.
        record.updateBytes = RecordSize(fs::u8path(archiveFile), archive);
        auto mode = options.fileModes.find(relative);
        // A per-file entry in fileModes overrides defaultMode; the lookup uses the exact relative
        // path.
        record.checkMode = mode != options.fileModes.end() ? mode->second : options.defaultMode;
        records.push_back(std::move(record));
    }
    // This is reached only after all archives are written, so any earlier throw leaves an existing
    // manifest untouched.
    WriteFileAtomically(fs::u8path(JoinPath(options.outDir, options.manifestPath)),
                        loading::WriteManifest(records));
    return records;
}

}  // namespace lumio::publish
