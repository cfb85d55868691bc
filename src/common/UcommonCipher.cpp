/*
 * Binds the XOR-hex cipher to the settings' key, and decides by BadPair whether an undecipherable
 * pair is absorbed or thrown.
 */
#include <ctime>

#include "Settings.h"
#include "Ucommon.h"

namespace lumio {

CipherKeyBytes CipherKey() {
    return settings::CipherKey();
}

std::string EncryptString(std::string_view plain) {
    return EncryptWithKey(plain, CipherKey());
}

std::string DecryptString(std::string_view cipher, BadPair onBadPair) {
    DecryptResult result = DecryptWithKey(cipher, CipherKey());
    if (!result.complete && onBadPair == BadPair::Raise) {
        // Each deciphered character used two cipher characters, so the bad pair starts at twice
        // the deciphered length. For "41ZZ" one character was deciphered and the message quotes
        // "ZZ".
        throw EConvertError("'" + std::string(cipher.substr(result.plain.size() * 2, 2)) +
                                "' is not a valid hexadecimal pair",
                            std::move(result.plain));
    }
    return std::move(result.plain);
}

std::string LaunchToken(std::chrono::system_clock::time_point now) {
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    char text[16];
    // The format yields ten digits, which fit in the buffer with the terminator.
    std::strftime(text, sizeof text, "%Y%m%d%H", &local);
    return EncryptString(text);
}

}  // namespace lumio
