#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumio::vidora {

// An ed2k link taken apart the way the results list reads it, before the duplicate and size
// tests.
struct SeedLinkParts {
    std::string name;       // without its extension, percent-decoded when it held '%'
    std::string format;     // extension with its dot
    std::string hash;       // letters a-z made upper case; may be empty
    std::int64_t size = 0;  // 0 when empty, not a number or out of range
};

// None when the link is dropped before its hash counts as seen: no '|', fewer than five fields,
// or a '%' in the name that is not followed by two hexadecimal digits.
std::optional<SeedLinkParts> ParseSeedLink(std::string_view link);

// The name decoding: '+' becomes a blank, "%%" a '%', '%' and two hexadecimal digits that byte;
// the bytes are then read as UTF-8 and converted to ANSI, or taken as ANSI when they are not
// UTF-8. None for a '%' without two hexadecimal digits.
std::optional<std::string> DecodeSeedName(std::string_view name);

}  // namespace lumio::vidora
