/*
 * Checks TSHA1 against known SHA-1 test vectors, and against sha1sum on random messages, under
 * each compression code this CPU offers. A message is fed through Transform or TransformString and
 * closed with Complete, and only then is HexDigest read. The tests also check three things:
 * HexDigest before Complete throws, feeding after Complete throws and leaves the digest unchanged,
 * and Initialize starts over. A null input address raises EAssertionFailed instead.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "BencodeFixtures.h"
#include "MessageDigests.h"

namespace lumio::vidora {
namespace {

// One-shot helper that feeds the whole string at once, completes the digest and returns its hex
// text.
std::string Sha1Hex(const std::string& bytes, Sha1Code code) {
    TSHA1 digest(code);
    digest.TransformString(bytes);
    digest.Complete();
    return digest.HexDigest();
}

// Both compression codes where this CPU runs both.
std::vector<Sha1Code> Codes() {
    // Portable and Best are tested on every machine; Accelerated is added only when
    // sha1::AcceleratedCompress reports support, so the suite still runs on CPUs without it.
    std::vector<Sha1Code> codes = {Sha1Code::Portable, Sha1Code::Best};
    if (sha1::AcceleratedCompress())
        codes.push_back(Sha1Code::Accelerated);
    return codes;
}

class Sha1Test : public ::testing::TestWithParam<Sha1Code> {};

TEST_P(Sha1Test, Fips180Vectors) {
    const std::pair<std::string, const char*> vectors[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const auto& [message, digest] : vectors) {
        // Streaming the size names the failing vector without printing a million-byte message.
        EXPECT_EQ(Sha1Hex(message, GetParam()), digest) << message.size();
    }
}

// Random messages around the padding boundaries and beyond, fed in random pieces (empty pieces
// and pieces ending on a block boundary included), against sha1sum on the same bytes.
TEST_P(Sha1Test, RandomPiecesAgreeWithSha1sum) {
    // The seed depends on the code, so each instantiation hashes different messages while every
    // run stays repeatable.
    std::mt19937 random(11 + static_cast<int>(GetParam()));
    // 55 is the longest tail whose 0x80 byte and 8-byte length still fit one 64-byte block, and 56
    // forces an extra block; 119/120 and 127/128 probe the same limits one block later.
    std::vector<std::size_t> sizes = {0, 1, 55, 56, 63, 64, 65, 119, 120, 127, 128, 1 << 20};
    for (int i = 0; i < 6; ++i)
        sizes.push_back(random() % 300000);
    for (std::size_t size : sizes) {
        std::string message(size, '\0');
        for (char& c : message)
            c = static_cast<char>(random());
        TSHA1 digest(GetParam());
        std::size_t at = 0;
        while (at < size) {
            std::size_t piece;
            switch (random() % 4) {
                case 0:
                    piece = 0;
                    break;
                case 1:
                    // Example: with at = 70 the piece is 64 - 6 = 58, so the feed ends at 128,
                    // exactly on a block boundary.
                    piece = 64 - (at % 64);
                    break;  // up to the next block boundary
                case 2:
                    piece = random() % 200;
                    break;
                default:
                    piece = random() % 20000;
                    break;
            }
            // Clamping keeps the last piece inside the message, whatever size the switch picked.
            piece = std::min(piece, size - at);
            digest.Transform(message.data() + at, piece);
            at += piece;
        }
        digest.Complete();
        ASSERT_EQ(digest.HexDigest(), test::Sha1sum(message)) << size;
    }
}

// The name generator turns each code into a readable suffix; gtest requires these names to be
// unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Codes, Sha1Test, ::testing::ValuesIn(Codes()), [](const auto& info) {
    switch (info.param) {
        case Sha1Code::Portable:
            return "Portable";
        case Sha1Code::Accelerated:
            return "ShaInstructions";
        default:
            return "Best";
    }
});

// The name check, then the completion rules: HexDigest is refused until Complete, and both feeding
// and completing again are refused afterwards.
TEST(TSHA1, CompletionRules) {
    TSHA1 digest;
    EXPECT_EQ(digest.AlgorithmName(), "SHA-1");
    try {
        (void)digest.HexDigest();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Message digest not complete.");
    }
    digest.TransformString("abc");
    digest.Complete();
    const std::string abc = digest.HexDigest();
    // The unary + turns each captureless lambda into a plain function pointer, so both share one
    // type and fit in a single initializer list.
    for (auto feed : {+[](TSHA1& d) { d.TransformString("x"); }, +[](TSHA1& d) { d.Complete(); }}) {
        try {
            feed(digest);
            FAIL();
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Message digest already complete.");
        }
        EXPECT_EQ(digest.HexDigest(), abc);  // unchanged
    }
    // Initialize clears the completed state, so the same object can hash the empty message again.
    digest.Initialize();
    digest.TransformString("");
    digest.Complete();
    EXPECT_EQ(digest.HexDigest(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

// Even with a length of zero, a null address is rejected as an assertion failure rather than
// treated as empty input.
TEST(TSHA1, NoInputAddressIsAProgrammingError) {
    TSHA1 digest;
    try {
        digest.Transform(nullptr, 0);
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_STREQ(e.what(), "Transform: M not assigned.");
    }
}

}  // namespace
}  // namespace lumio::vidora
