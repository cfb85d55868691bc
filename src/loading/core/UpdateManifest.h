#pragma once

// The update manifest as it lies on the mirrors: one line per record, each line the cipher text
// (EncryptString) of a plain ANSI record "path|size|crc|url|bytes|mode". The updater reads it
// here, and the publishing tool writes it with the same code.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lumio::loading {

// Field positions of a record.
enum ManifestField : std::size_t {
    kFieldTargetPath = 0,   // ".\" + path below the program directory, or another path
    kFieldFileSize = 1,     // expected size in bytes (check mode 1)
    kFieldCrcText = 2,      // GetFileCRCText of the expected file (check mode 2)
    kFieldArchiveUrl = 3,   // address of the update's ZIP archive
    kFieldUpdateBytes = 4,  // byte count of the update (progress)
    kFieldCheckMode = 5,    // 0 missing, 1 missing or other size, 2 missing or other checksum
    kRecordFieldCount = 6,  // fields a record needs; more are ignored
};

struct ManifestRecord {
    std::string targetPath;  // ANSI, '\' as separator
    std::int32_t fileSize = 0;
    std::string crcText;
    std::string archiveUrl;
    std::int32_t updateBytes = 0;
    std::int32_t checkMode = 0;
};

// A number field that is not a signed 32-bit decimal number.
class EManifestNumber : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The plain record text, fields joined by "|".
std::string FormatManifestRecord(const ManifestRecord& record);

// A whole manifest: every record enciphered with the configured key, each line ended by CR LF.
std::string WriteManifest(const std::vector<ManifestRecord>& records);

// The lines of a manifest body: a line ends at CR, LF or CR LF; a final line break adds no empty
// line; a NUL byte ends the text. Empty lines in between are kept.
std::vector<std::string> SplitManifestLines(std::string_view body);

// A decimal number field: an optional sign and digits, within signed 32 bits. Throws
// EManifestNumber otherwise.
std::int32_t ParseManifestNumber(std::string_view field);

}  // namespace lumio::loading
