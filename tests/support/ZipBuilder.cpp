#include "ZipBuilder.h"

#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace lumio::test {

void WriteZip(const std::string& path, const std::vector<ZipEntrySpec>& entries) {
    std::remove(path.c_str());
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) {
        throw std::runtime_error("cannot create " + path);
    }
    auto fail = [&](const std::string& what) {
        std::string message = what + ": " + zip_strerror(zip);
        zip_discard(zip);
        throw std::runtime_error(message);
    };
    for (const auto& e : entries) {
        zip_flags_t nameFlags = e.utf8 ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_CP437;
        zip_int64_t index;
        if (e.directory) {
            index = zip_dir_add(zip, e.name.c_str(), nameFlags);
        } else {
            // libzip keeps the buffer until the archive is closed, so hand it a copy it frees
            // (an empty entry needs none: libzip would not free a buffer of no bytes).
            void* copy = e.data.empty() ? nullptr : std::malloc(e.data.size());
            if (copy)
                std::memcpy(copy, e.data.data(), e.data.size());
            zip_source_t* source = zip_source_buffer(zip, copy, e.data.size(), copy ? 1 : 0);
            if (!source) {
                std::free(copy);
                fail("source");
            }
            index = zip_file_add(zip, e.name.c_str(), source, nameFlags | ZIP_FL_OVERWRITE);
            if (index < 0) {
                zip_source_free(source);
                fail("add " + e.name);
            }
            if (e.store) {
                zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
            }
        }
        if (index < 0) {
            fail("add " + e.name);
        }
        // Without a Unix mode the entry looks made on Windows: DOS attributes only.
        constexpr zip_uint32_t kDosArchive = 0x20, kDosDirectory = 0x10;
        zip_file_set_external_attributes(
            zip, static_cast<zip_uint64_t>(index), 0, e.unixMode ? ZIP_OPSYS_UNIX : ZIP_OPSYS_DOS,
            e.unixMode ? *e.unixMode << 16 : (e.directory ? kDosDirectory : kDosArchive));
    }
    if (zip_close(zip) != 0) {
        fail("close");
    }
}

}  // namespace lumio::test
