/*
 * Reads and writes the manifest text. Records are joined into "|"-separated lines and enciphered;
 * manifest bodies are split into lines; number fields are parsed strictly. Writer and readers
 * share the field order, so a written record yields the fields that ManifestField indexes.
 */
#include "UpdateManifest.h"

#include <charconv>

#include "Ucommon.h"

namespace lumio::loading {

std::string FormatManifestRecord(const ManifestRecord& record) {
    return record.targetPath + "|" + std::to_string(record.fileSize) + "|" + record.crcText + "|" +
           record.archiveUrl + "|" + std::to_string(record.updateBytes) + "|" +
           std::to_string(record.checkMode);
}

std::string WriteManifest(const std::vector<ManifestRecord>& records) {
    std::string text;
    for (const auto& record : records) {
        text += EncryptString(FormatManifestRecord(record));
        text += "\r\n";
    }
    return text;
}

std::vector<std::string> SplitManifestLines(std::string_view body) {
    // With no NUL, find gives npos and the whole body is kept.
    body = body.substr(0, body.find('\0'));
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < body.size()) {
        std::size_t end = body.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            end = body.size();
        }
        lines.emplace_back(body.substr(pos, end - pos));
        // CR then LF ends one line; "a\r\rb" gives "a", "", "b", the second CR ending an empty
        // line.
        pos = end;
        if (pos < body.size() && body[pos] == '\r') {
            ++pos;
        }
        if (pos < body.size() && body[pos] == '\n') {
            ++pos;
        }
    }
    return lines;
}

std::int32_t ParseManifestNumber(std::string_view field) {
    std::string_view digits = field;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);  // from_chars takes '-' but not '+'
        // "+-5" is refused: once the '+' is dropped, from_chars would accept the '-'.
        if (!digits.empty() && digits.front() == '-') {
            digits = {};
        }
    }
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Empty text, a value beyond 32 bits and trailing or leading extra characters ("12a", " 12")
    // all throw.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        throw EManifestNumber("'" + std::string(field) + "' is not a valid integer value");
    }
    return value;
}

}  // namespace lumio::loading
