// lumio-cipher: enciphers or deciphers a setting value with the configured (or a given) key.
//   lumio-cipher encrypt [--key HEX16] TEXT
//   lumio-cipher decrypt [--key HEX16] CIPHER
#include <cstdio>
#include <cstring>
#include <string>

#include "XorHexCipher.h"

namespace {

// Exit status 2 marks a command-line or key error, as distinct from 1 for a partly deciphered
// text.
int Usage() {
    std::fprintf(
        stderr,
        "usage: lumio-cipher encrypt|decrypt [--key HEX16] TEXT\n"
        "  TEXT is taken as bytes; the key defaults to the one the build was made with.\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return Usage();
    const std::string mode = argv[1];
    std::string keyHex = LUMIO_DEFAULT_KEY;
    int i = 2;
    // The key option is recognized only directly after the mode. It then needs argc of at least 5:
    // the mode, --key, the digits and the text.
    if (std::strcmp(argv[i], "--key") == 0) {
        if (argc < 5)
            return Usage();
        keyHex = argv[i + 1];
        i += 2;
    }
    // Exactly one text must follow. For example, "encrypt a b" (i is 2, argc - 1 is 3) is refused.
    if (i != argc - 1)
        return Usage();
    auto key = lumio::ParseCipherKey(keyHex);
    if (!key) {
        std::fprintf(stderr, "lumio-cipher: the key must be 16 hexadecimal digits\n");
        return 2;
    }
    if (mode == "encrypt") {
        std::printf("%s\n", lumio::EncryptWithKey(argv[i], *key).c_str());
        return 0;
    }
    if (mode == "decrypt") {
        auto result = lumio::DecryptWithKey(argv[i], *key);
        // fwrite writes the full size, including any zero bytes in the plain text. Whatever came
        // before a bad pair is printed before the failure is reported.
        std::fwrite(result.plain.data(), 1, result.plain.size(), stdout);
        std::fputc('\n', stdout);
        if (!result.complete) {
            std::fprintf(stderr, "lumio-cipher: stopped at a pair that is not hexadecimal\n");
            return 1;
        }
        return 0;
    }
    return Usage();
}
