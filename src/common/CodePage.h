#pragma once

#include <optional>
#include <string>
#include <string_view>

// Conversions between Unicode and the ANSI code page of the settings (GBK by default). ANSI
// text is held as bytes in std::string everywhere; it is converted here, at the edges. A
// character that the code page lacks becomes '?'.
namespace lumio::codepage {

bool IsValidUtf8(std::string_view bytes);

std::string Utf8ToAnsi(std::string_view utf8);
std::string AnsiToUtf8(std::string_view ansi);
std::u16string AnsiToUtf16(std::string_view ansi);
std::string Utf16ToAnsi(std::u16string_view wide);

// Invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
// nullopt when the bytes are not valid UTF-8.
std::optional<std::u16string> Utf8ToUtf16Strict(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view wide);

// Convenience for literals kept in UTF-8 source: the ANSI bytes of a UTF-8 text.
inline std::string Ansi(std::string_view utf8) {
    return Utf8ToAnsi(utf8);
}

}  // namespace lumio::codepage
