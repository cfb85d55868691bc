/*
 * Enciphers text by xoring byte i with key byte i % 8 and writing the result as two upper-case
 * hexadecimal digits. For example, 'A' (0x41) with key byte 0x01 gives "40". Deciphering reverses
 * this and stops at the first pair that is not hexadecimal, clearing complete. The eight key bytes
 * are parsed from 16 hexadecimal digits.
 */
#include "XorHexCipher.h"

namespace lumio {
namespace {

// Both letter cases are accepted. -1 marks a character that is not a hexadecimal digit.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

std::optional<CipherKeyBytes> ParseCipherKey(std::string_view hex) {
    if (hex.size() != 16) {
        return std::nullopt;
    }
    CipherKeyBytes key{};
    for (size_t i = 0; i < key.size(); ++i) {
        int hi = HexValue(hex[2 * i]);
        int lo = HexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        key[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return key;
}

std::string EncryptWithKey(std::string_view plain, const CipherKeyBytes& key) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.resize(plain.size() * 2);
    for (size_t i = 0; i < plain.size(); ++i) {
        auto c = static_cast<std::uint8_t>(static_cast<std::uint8_t>(plain[i]) ^ key[i % 8]);
        out[2 * i] = kDigits[c >> 4];
        out[2 * i + 1] = kDigits[c & 15];
    }
    return out;
}

DecryptResult DecryptWithKey(std::string_view cipher, const CipherKeyBytes& key) {
    DecryptResult result;
    // An odd trailing character is outside every pair, so it is dropped without being checked.
    const size_t pairs = cipher.size() / 2;
    result.plain.reserve(pairs);
    for (size_t k = 0; k < pairs; ++k) {
        int hi = HexValue(cipher[2 * k]);
        int lo = HexValue(cipher[2 * k + 1]);
        if (hi < 0 || lo < 0) {
            result.complete = false;
            break;
        }
        // Only pairs before a bad one are kept, which lets callers locate the bad pair from the
        // length of plain.
        result.plain.push_back(static_cast<char>((hi * 16 + lo) ^ key[k % 8]));
    }
    return result;
}

}  // namespace lumio
