#pragma once

// The shared module of both programs: the string cipher and launch token, the file checksum and
// the small text helpers. ANSI texts are bytes in the settings' code page (see CodePage.h).

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "XorHexCipher.h"

namespace lumio {

// ---- cipher and token -------------------------------------------------------------------------

// The key of the settings, shared with the mirrors' manifests and Player.
CipherKeyBytes CipherKey();

std::string EncryptString(std::string_view plain);

// What DecryptString does at a pair that is not two hexadecimal digits. The main program absorbs
// it; the updater reports it.
enum class BadPair {
    Absorb,  // return the text deciphered before the bad pair
    Raise,   // throw EConvertError; its partial() holds the text deciphered before the bad pair
};

class EConvertError : public std::runtime_error {
public:
    EConvertError(const std::string& message, std::string partial)
        : std::runtime_error(message), partial_(std::move(partial)) {}
    const std::string& partial() const { return partial_; }

private:
    std::string partial_;
};

std::string DecryptString(std::string_view cipher, BadPair onBadPair);

// EncryptString of the local time at `now` formatted "YYYYMMDDHH".
std::string LaunchToken(
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// ---- file checksum ----------------------------------------------------------------------------

// CRC-32 of the whole file, read in blocks of 65,521 bytes; 0 when it cannot be opened. A read
// error ends the checksum like the end of the file. Never throws.
std::uint32_t GetFileCRC32(const std::string& path);

// GetFileCRC32 as upper-case hexadecimal with at least four digits ("%4.4X"); empty text if
// anything unexpected goes wrong.
std::string GetFileCRCText(const std::string& path);

// ---- text helpers -----------------------------------------------------------------------------

// Cuts text at every occurrence of delimiter: n occurrences give n + 1 parts, empty parts kept.
// An empty delimiter never occurs.
std::vector<std::string> SplitString(std::string_view delimiter, std::string_view text);

// The size text of the results list, in ANSI: "不详" below 1 byte, else KB, MB or GB with two
// decimals, rounded half away from zero.
std::string FormatFileSize(double bytes);

// Writes the resource `name` carried by the executable to path, replacing the file. The new file
// appears whole or not at all (it is written beside and renamed into place). Errors are absorbed;
// callers look at the file afterwards. `executable` marks the file as a program.
void ExtractResourceFile(std::string_view name, const std::string& path, bool executable = false);

}  // namespace lumio
