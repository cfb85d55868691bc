/*
 * Tests the hex cipher and the values built on it. EncryptString gives two upper-case hex digits
 * per byte under an 8-byte key that repeats. DecryptString reverses it, tolerating odd lengths and
 * lower case. A bad digit pair is either absorbed or raised along with the text decoded so far.
 * LaunchToken and the stored mirror setting are checked by decrypting them.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <random>

#include "Settings.h"
#include "Ucommon.h"

namespace lumio {
namespace {

// Builds a time point from local calendar fields; tm_isdst of -1 lets mktime decide daylight
// saving, so the hour given is the local hour in any season.
std::chrono::system_clock::time_point LocalTime(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

TEST(Cipher, RoundTripsRandomBytesOfEveryLength) {
    std::mt19937 random(7);
    // Lengths 0 through 64 cover the empty string and several wraps of the key cycle.
    for (size_t length = 0; length <= 64; ++length) {
        std::string plain(length, '\0');
        for (auto& c : plain)
            c = static_cast<char>(random());
        std::string cipher = EncryptString(plain);
        ASSERT_EQ(cipher.size(), 2 * length);
        EXPECT_EQ(cipher.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        EXPECT_EQ(DecryptString(cipher, BadPair::Absorb), plain);
        EXPECT_EQ(DecryptString(cipher, BadPair::Raise), plain);
        // Encrypting the decrypted text reproduces the same digits, so equal input always gives
        // equal cipher text.
        EXPECT_EQ(EncryptString(DecryptString(cipher, BadPair::Raise)), cipher);
    }
}

TEST(Cipher, KeyBytesAndCycle) {
    const CipherKeyBytes key = CipherKey();
    std::string plain;
    // Nine bytes, each equal to the key byte at its position: the key's eight and then the first
    // again.
    for (size_t i = 0; i < 9; ++i)
        plain += static_cast<char>(key[i % 8]);
    EXPECT_EQ(EncryptString(plain), std::string(18, '0'));  // a byte equal to its key byte is "00"
    EXPECT_EQ(DecryptString("00", BadPair::Absorb), std::string(1, static_cast<char>(key[0])));
    std::string zeros(9, '\0');
    std::string cipher = EncryptString(zeros);
    EXPECT_EQ(cipher.substr(0, 2), cipher.substr(16, 2));      // positions 0 and 8 share a key byte
    EXPECT_EQ(DecryptString(cipher, BadPair::Absorb), zeros);  // NUL bytes survive
}

TEST(Cipher, LooseInput) {
    const std::string cipher = EncryptString("abc");
    // Decryption works on pairs: an odd trailing digit is dropped and lower-case hex is accepted,
    // in both modes.
    struct Case {
        std::string input;
        std::string expected;
    } cases[] = {
        {"", ""},
        {cipher.substr(0, 3), "a"},  // odd length: last digit ignored
        {cipher + "7", "abc"},
        {[&] {
             std::string lower = cipher;
             for (auto& c : lower)
                 c = static_cast<char>(std::tolower(c));
             return lower;
         }(),
         "abc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecryptString(c.input, BadPair::Absorb), c.expected) << c.input;
        EXPECT_EQ(DecryptString(c.input, BadPair::Raise), c.expected) << c.input;
    }
}

TEST(Cipher, BadPairAbsorbedOrRaisedWithPartialText) {
    const std::string good = EncryptString("abcd");
    // Each bad pair replaces the third byte's digits; signs, spaces and letters past F are all
    // rejected.
    for (std::string bad : {"G0", "0G", " 1", "-1", "+1", "zz"}) {
        std::string cipher = good.substr(0, 4) + bad + good.substr(6);
        // Absorb stops at the bad pair and returns the two bytes before it, ignoring everything
        // after.
        EXPECT_EQ(DecryptString(cipher, BadPair::Absorb), "ab") << cipher;
        try {
            DecryptString(cipher, BadPair::Raise);
            ADD_FAILURE() << "no error for " << cipher;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.partial(), "ab");
        }
    }
}

TEST(LaunchToken, ChangesOnTheHourOnly) {
    // 13:00 and 13:59:59 share a token but 14:00 does not. The token decrypts to the local date
    // and hour as YYYYMMDDHH, ten bytes and so twenty hex digits.
    const auto t1300 = LaunchToken(LocalTime(2026, 12, 15, 13, 0, 0));
    const auto t1359 = LaunchToken(LocalTime(2026, 12, 15, 13, 59, 59));
    const auto t1400 = LaunchToken(LocalTime(2026, 12, 15, 14, 0, 0));
    EXPECT_EQ(t1300, t1359);
    EXPECT_NE(t1359, t1400);
    EXPECT_EQ(t1300.size(), 20u);
    EXPECT_EQ(DecryptString(t1300, BadPair::Raise), "2026121513");
    // Month, day and hour are zero-padded, and the minutes and seconds are dropped: 2027-01-02
    // 03:04:05 gives 2027010203.
    EXPECT_EQ(DecryptString(LaunchToken(LocalTime(2027, 1, 2, 3, 4, 5)), BadPair::Raise),
              "2027010203");
}

TEST(Settings, EnvironmentOverridesStoredAddressInPlainText) {
    // The environment value replaces the stored address and comes back encrypted like the stored
    // one. Once it is unset, the built-in address still decrypts to an http URL.
    setenv("LUMIO_MIRROR1_URL", "http://127.0.0.1:9/", 1);
    EXPECT_EQ(DecryptString(settings::StoredMirror1(), BadPair::Raise), "http://127.0.0.1:9/");
    unsetenv("LUMIO_MIRROR1_URL");
    EXPECT_EQ(DecryptString(settings::StoredMirror1(), BadPair::Raise).rfind("http://", 0), 0u);
}

}  // namespace
}  // namespace lumio
