/*
 * Packs one regular file into a zip through libzip. The archive is built at "<zip>.part" and
 * renamed over the target only after zip_close has written it, so a partial archive never takes
 * the target's name. The single entry carries the source's Unix mode and modification time and is
 * deflated at level 9. Any libzip failure discards the archive, removes the temporary file and
 * throws ZipWriteError with libzip's message.
 */
#include "ZipWriter.h"

#include <zip.h>

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace lumio::publish {
namespace {

std::string LibzipMessage(zip_t* archive) {
    return zip_error_strerror(zip_get_error(archive));
}

}  // namespace

void WriteSingleFileZip(const std::string& zipPath, const std::string& sourcePath,
                        const std::string& entryName) {
    std::error_code ec;
    const fs::path target = fs::u8path(zipPath);
    fs::create_directories(target.parent_path(), ec);
    const fs::path temp = target.string() + ".part";
    // A temporary file left over from an earlier run is cleared before opening.
    fs::remove(temp, ec);

    struct stat info {};
    // stat fails fast on a missing or non-regular source, and it supplies the mode and time set on
    // the entry below.
    if (::stat(sourcePath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        throw ZipWriteError("cannot read " + sourcePath);
    }

    int error = 0;
    zip_t* archive = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        zip_error_t zipError;
        // zip_open returns only an integer code, so the code is wrapped in a zip_error_t to get
        // its text.
        zip_error_init_with_code(&zipError, error);
        std::string message = zip_error_strerror(&zipError);
        zip_error_fini(&zipError);
        throw ZipWriteError("cannot create " + zipPath + ": " + message);
    }
    // fail always throws, so no statement after a call to it runs. It discards the archive, which
    // writes nothing, and then removes the temporary file.
    auto fail = [&](const std::string& what) {
        std::string message = what + ": " + LibzipMessage(archive);
        zip_discard(archive);
        fs::remove(temp, ec);
        throw ZipWriteError(message);
    };

    zip_source_t* source = zip_source_file(archive, sourcePath.c_str(), 0, -1);
    if (source == nullptr) {
        fail("cannot read " + sourcePath);
    }
    zip_int64_t index = zip_file_add(archive, entryName.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // Adding failed, so the archive did not take the source, and it is freed here.
        zip_source_free(source);
        fail("cannot add " + entryName);
    }
    // A 0644 file gives 0100644. That value is shifted into the upper 16 bits of the external
    // attributes with the Unix host, which is where readers take the Unix mode from.
    const auto mode = static_cast<zip_uint32_t>(S_IFREG | (info.st_mode & 07777));
    if (zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                         ZIP_OPSYS_UNIX, mode << 16) != 0 ||
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), info.st_mtime, 0) != 0 ||
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9) !=
            0) {
        fail("cannot describe " + entryName);
    }
    // The source is read and compressed during zip_close, so read errors show up here.
    if (zip_close(archive) != 0) {
        fail("cannot write " + zipPath);
    }
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw ZipWriteError("cannot move " + zipPath + " into place");
    }
}

}  // namespace lumio::publish
