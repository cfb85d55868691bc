#include "SeedLink.h"

#include <algorithm>
#include <charconv>

#include "CodePage.h"

namespace lumio::vidora {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The extension of a file name: from the last '.' on, unless a path or drive delimiter stands
// after it. Double-byte characters are stepped over whole, so that a trail byte that happens to
// be '\\' is not taken for a delimiter.
std::string_view Extension(std::string_view name) {
    size_t lastDot = std::string_view::npos;
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c >= 0x81 && c <= 0xFE && i + 1 < name.size()) {
            ++i;  // lead byte: skip its trail byte
        } else if (c == '.') {
            lastDot = i;
        } else if (c == '\\' || c == ':') {
            lastDot = std::string_view::npos;
        }
    }
    return lastDot == std::string_view::npos ? std::string_view{} : name.substr(lastDot);
}

// Every occurrence of what removed, left to right, without overlap.
std::string RemoveAllOf(std::string_view text, std::string_view what) {
    if (what.empty())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    for (size_t at; (at = text.find(what, from)) != std::string_view::npos;
         from = at + what.size()) {
        out.append(text.data() + from, at - from);
    }
    out.append(text.data() + from, text.size() - from);
    return out;
}

// A signed 64-bit decimal number, or 0 for anything else.
std::int64_t SizeValue(std::string_view text) {
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return 0;
    return value;
}

}  // namespace

std::optional<std::string> DecodeSeedName(std::string_view name) {
    std::string bytes;
    bytes.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '+') {
            bytes += ' ';
        } else if (c != '%') {
            bytes += c;
        } else if (i + 1 < name.size() && name[i + 1] == '%') {
            bytes += '%';
            ++i;
        } else if (i + 2 < name.size() && HexValue(name[i + 1]) >= 0 &&
                   HexValue(name[i + 2]) >= 0) {
            bytes += static_cast<char>(HexValue(name[i + 1]) * 16 + HexValue(name[i + 2]));
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    if (std::all_of(bytes.begin(), bytes.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return bytes;  // ASCII is the same in UTF-8 and ANSI
    if (std::all_of(bytes.begin(), bytes.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return bytes;  // ASCII is the same in UTF-8 and ANSI
    if (codepage::IsValidUtf8(bytes)) {
        std::string ansi = codepage::Utf8ToAnsi(bytes);
        if (!ansi.empty())
            return ansi;
    }
    return bytes;
}

std::optional<SeedLinkParts> ParseSeedLink(std::string_view link) {
    if (link.find('|') == std::string_view::npos)
        return std::nullopt;
    // The fields as SplitString would cut them, without copying them: AddSeed runs once for
    // every link of every page.
    std::string_view parts[5];
    size_t count = 0;
    for (size_t from = 0; count < 5;) {
        size_t bar = link.find('|', from);
        parts[count++] =
            link.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from);
        if (bar == std::string_view::npos)
            break;
        from = bar + 1;
    }
    if (count < 3)
        return std::nullopt;
    SeedLinkParts seed;
    seed.format = std::string(Extension(parts[2]));
    seed.name = RemoveAllOf(parts[2], seed.format);
    if (seed.name.find('%') != std::string::npos) {
        auto decoded = DecodeSeedName(seed.name);
        if (!decoded)
            return std::nullopt;
        seed.name = std::move(*decoded);
    }
    if (count < 5)
        return std::nullopt;  // no hash field to read
    seed.hash = std::string(parts[4]);
    for (char& c : seed.hash) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    seed.size = SizeValue(parts[3]);
    return seed;
}

}  // namespace lumio::vidora
