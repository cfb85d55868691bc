#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumio {

using CipherKeyBytes = std::array<std::uint8_t, 8>;

// Reads a key written as 16 hexadecimal digits; nullopt when it is not one.
std::optional<CipherKeyBytes> ParseCipherKey(std::string_view hex);

// The byte-wise XOR cipher written as upper-case hexadecimal, two digits a byte. The key cycles
// every 8 bytes and restarts with each call.
std::string EncryptWithKey(std::string_view plain, const CipherKeyBytes& key);

// Deciphers pairs until the end or the first pair that is not two hexadecimal digits (either
// case); a last single digit is ignored. Returns how many pairs were read; `plain` receives the
// bytes deciphered so far in both cases.
struct DecryptResult {
    std::string plain;
    bool complete = true;  // false: stopped at a bad pair
};
DecryptResult DecryptWithKey(std::string_view cipher, const CipherKeyBytes& key);

}  // namespace lumio
