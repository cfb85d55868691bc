#pragma once

// The shared module of both programs: the string cipher and launch token, the file checksum and
// the small text helpers. ANSI texts are bytes in the settings' code page (see CodePage.h).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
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

// ---- page fetch and link extraction ---------------------------------------------------------
// Patterns match the bytes of ANSI text. The wide forms narrow their input to ANSI (a character
// the code page lacks becomes '?') and widen their result again; the ANSI forms skip those
// conversions and give the same bytes. All are safe to call from many threads at once.

// Upper bound of a page body; a bigger page counts as a failed fetch.
inline constexpr std::int64_t kMaxPageBytes = 8 * 1024 * 1024;

// The page at address (ANSI text) as text holding only characters of the ANSI code page: the
// body read as UTF-8, or as ANSI when it is not valid UTF-8. Empty text on any failure (no
// connection, 8000 ms without a byte, a status other than success once up to 14 redirects are
// followed, a body over kMaxPageBytes, the abort flag raised). Never throws.
std::u16string HttpGetPage(std::string_view address, const std::atomic<bool>* abort = nullptr);
// The same text in its ANSI form.
std::string HttpGetPageAnsi(std::string_view address, const std::atomic<bool>* abort = nullptr);
// The decoding step alone: a body's text in ANSI form.
std::string DecodePageBody(std::string_view body);

std::u16string RemoveWhitespace(std::u16string_view text);
std::string RemoveWhitespaceAnsi(std::string_view ansi);
std::u16string RemoveHtmlTags(std::u16string_view text);
std::string RemoveHtmlTagsAnsi(std::string_view ansi);

// Every ed2k link of a video file in the text, in page order, duplicates kept. A link runs from
// "ed2k://|file|" to the bar behind its 32-character hash.
std::vector<std::string> FindEd2kLinks(std::u16string_view text);
std::vector<std::string> FindEd2kLinksAnsi(std::string_view ansi);

// The id of a play page of the video portal (host settings::PlayPageHost()) named anywhere in the
// text, or empty text.
std::string ExtractVideoPageId(std::u16string_view text);
std::string ExtractVideoPageIdAnsi(std::string_view ansi);

// The handling of one fetched result page by a search worker: nothing for an empty page,
// otherwise whitespace removed, then every ed2k link handed to addLink in page order.
void HandleResultPage(std::string_view pageAnsi,
                      const std::function<void(const std::string&)>& addLink);

}  // namespace lumio
