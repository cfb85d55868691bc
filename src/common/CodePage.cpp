/*
 * Converts text among the configured ANSI code page, UTF-16 and UTF-8 through ICU, and checks
 * UTF-8 validity by hand. ANSI conversions use one ICU converter per thread, opened on first use
 * from the code page in the settings and reset before each call. Every conversion sizes its output
 * buffer from the input length, returns an empty string when ICU reports failure, and trims the
 * buffer to the length ICU wrote. ANSI and UTF-8 convert to each other through UTF-16.
 */
#include "CodePage.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "Settings.h"

namespace lumio::codepage {
namespace {

// For example, 65001 becomes "UTF-8" and 936 becomes "windows-936".
std::string IcuName(int page) {
    if (page == 65001) {
        return "UTF-8";
    }
    return "windows-" + std::to_string(page);
}

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};

// ICU converters keep state, so each thread gets its own.
UConverter* AnsiConverter() {
    // The converter is created on each thread's first call and closed when that thread exits. The
    // code page is read only once per thread, so a thread does not see a later change to the
    // setting. If the lambda throws, the thread_local is left uninitialized, and the next call
    // tries again.
    thread_local std::unique_ptr<UConverter, ConverterCloser> converter = [] {
        UErrorCode status = U_ZERO_ERROR;
        UConverter* c = ucnv_open(IcuName(settings::AnsiCodePage()).c_str(), &status);
        if (U_FAILURE(status)) {
            status = U_ZERO_ERROR;
            // Falls back to the "cp" alias, for example "cp936", when ICU does not know the
            // windows- name.
            c = ucnv_open(("cp" + std::to_string(settings::AnsiCodePage())).c_str(), &status);
        }
        if (U_FAILURE(status) || c == nullptr) {
            throw std::runtime_error("the ANSI code page is not available");
        }
        status = U_ZERO_ERROR;
        // Characters that the code page cannot represent come out as '?'.
        ucnv_setSubstChars(c, "?", 1, &status);
        return std::unique_ptr<UConverter, ConverterCloser>(c);
    }();
    return converter.get();
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        // Fast path over plain ASCII, eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, s + i, 8);
            // The mask tests the high bit of all eight bytes at once; any byte of 0x80 or above
            // leaves the fast path.
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        unsigned char lo = 0x80, hi = 0xBF;
        // Lead bytes C0, C1 and F5 to FF, and stray continuation bytes, fall to the final else and
        // are rejected.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            // E0 needs A0 or above next, which rules out overlong three-byte forms. Likewise F0
            // needs at least 90, and F4 at most 8F, which caps code points at U+10FFFF. For
            // example, "E0 80 80" fails, and "C3 A9" passes.
            if (c == 0xE0)
                lo = 0xA0;
            if (c == 0xED)
                hi = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;
            if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        if (i + len > n)
            return false;
        // Only the second byte has a narrowed range; the bytes after it just need the 10xxxxxx
        // form.
        if (s[i + 1] < lo || s[i + 1] > hi)
            return false;
        for (size_t k = 2; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += len;
    }
    return true;
}

std::u16string AnsiToUtf16(std::string_view ansi) {
    if (ansi.empty())
        return {};
    UConverter* c = AnsiConverter();
    // One UTF-16 unit per input byte plus one spare. Output that does not fit makes ICU report
    // overflow, and the result is then empty.
    std::u16string out(ansi.size() + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    // Clears any partial state that the previous conversion on this thread's converter left
    // behind.
    ucnv_resetToUnicode(c);
    int32_t n =
        ucnv_toUChars(c, reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                      ansi.data(), static_cast<int32_t>(ansi.size()), &status);
    if (U_FAILURE(status))
        return {};
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string Utf16ToAnsi(std::u16string_view wide) {
    if (wide.empty())
        return {};
    UConverter* c = AnsiConverter();
    // The worst case is the converter's widest character for each UTF-16 unit, plus one spare
    // byte.
    std::string out(wide.size() * static_cast<size_t>(ucnv_getMaxCharSize(c)) + 1, '\0');
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetFromUnicode(c);
    int32_t n = ucnv_fromUChars(c, out.data(), static_cast<int32_t>(out.size()),
                                reinterpret_cast<const UChar*>(wide.data()),
                                static_cast<int32_t>(wide.size()), &status);
    if (U_FAILURE(status))
        return {};
    out.resize(static_cast<size_t>(n));
    return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    if (utf8.empty())
        return {};
    // UTF-8 never needs more UTF-16 units than it has bytes. Invalid sequences become U+FFFD
    // instead of failing.
    std::u16string out(utf8.size() + 1, u'\0');
    int32_t n = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &n,
                         utf8.data(), static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status))
        return {};
    out.resize(static_cast<size_t>(n));
    return out;
}

// Rejects bad input instead of substituting. An empty input is valid and yields an empty string,
// not nullopt.
std::optional<std::u16string> Utf8ToUtf16Strict(std::string_view utf8) {
    if (!IsValidUtf8(utf8))
        return std::nullopt;
    return Utf8ToUtf16(utf8);
}

std::string Utf16ToUtf8(std::u16string_view wide) {
    if (wide.empty())
        return {};
    // A single UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair, two units, needs
    // four. Unpaired surrogates become U+FFFD.
    std::string out(wide.size() * 3 + 1, '\0');
    int32_t n = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &n,
                       reinterpret_cast<const UChar*>(wide.data()),
                       static_cast<int32_t>(wide.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status))
        return {};
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
    // If the first step fails it returns an empty string, and the second step then also returns an
    // empty string.
    return Utf16ToAnsi(Utf8ToUtf16(utf8));
}

std::string AnsiToUtf8(std::string_view ansi) {
    return Utf16ToUtf8(AnsiToUtf16(ansi));
}

}  // namespace lumio::codepage
