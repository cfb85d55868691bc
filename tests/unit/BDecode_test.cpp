#include <gtest/gtest.h>

#include <string>

#include "BDecode.h"
#include "BencodeFixtures.h"
#include "Ucommon.h"

namespace lumio::vidora {
namespace {

using test::Dump;
using test::Read;

struct Case {
    std::string bytes;
    std::string tree;
};

TEST(ReadBencodedValue, LenientCases) {
    const Case cases[] = {
        {"", "none"},
        {"e", "none"},
        {"?i1e", "none"},
        {"3:abc", "'abc'"},
        {"3xabc", "'abc'"},  // any byte ends the length
        {"0:", "''"},
        {"3", "''"},                  // the data end inside the length
        {"5:ab", "'ab'"},             // a text past the end gets the bytes that remain
        {"4294967299:abc", "'abc'"},  // the length wraps in 32 bits: 3
        {"2147483648:ab", "''"},      // ... and a negative length reads nothing
        {"i42e", "42"},
        {"i-42e", "-42"},
        {"i4-2e", "-42"},
        {"i--42e", "-42"},
        {"ie", "0"},
        {"i", "0"},
        {"i9223372036854775807e", "9223372036854775807"},
        {"i18446744073709551617e", "1"},  // wraps in 64 bits
        {"le", "[]"},
        {"l", "[]"},
        {"li1e?i2ee", "[1,2]"},
        {"ll3:abcei7ee", "[['abc'],7]"},
        {"d3:agei7e3:agei9ee", "{age:9}"},
        {"d0:i1e1:ai2ee", "{a:2}"},  // the empty key is never stored
        {"d1:a?1:bi2ee", "{b:2}"},   // a key without a value is not stored
        {"d1:a", "{}"},
        {"d", "{}"},
        {"d4:infod1:ai1eee", "{info:{a:1},_info_start:7,_info_length:8}"},
        {"d4:info?e", "{_info_start:7,_info_length:1}"},
        {"d4:infoi1e4:info3:abce", "{info:'abc',_info_start:16,_info_length:5}"},
        {"d1:xd4:infoleee", "{x:{info:[],_info_start:11,_info_length:2}}"},
        // Data keys named like the markers cannot move them off the info bytes.
        {"d4:infole11:_info_starti0e12:_info_lengthi99ee",
         "{info:[],_info_start:7,_info_length:2}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Dump(Read(c.bytes).get()), c.tree) << c.bytes;
    }
}

TEST(ReadBencodedValue, LeavesTheStreamAfterTheValue) {
    ByteStream stream("i1e3:abcli2eeX");
    EXPECT_EQ(Dump(ReadBencodedValue(stream).get()), "1");
    EXPECT_EQ(stream.Position(), 3u);
    EXPECT_EQ(Dump(ReadBencodedValue(stream).get()), "'abc'");
    EXPECT_EQ(Dump(ReadBencodedValue(stream).get()), "[2]");
    EXPECT_EQ(stream.Position(), 13u);
    EXPECT_EQ(ReadBencodedValue(stream), nullptr);  // the X is consumed
    EXPECT_EQ(stream.Position(), 14u);
}

TEST(ReadBencodedValue, FailsOnADictionaryKeyThatIsNoString) {
    // The tree built before the failure is released (the sanitizer runs check for leaks).
    for (const char* bytes : {"di1e", "d1:ai1eli1e3:abcee", "ld1:ad1:bi1eXeee", "d1:ad?"}) {
        EXPECT_THROW(Read(bytes), EConvertError) << bytes;
    }
}

TEST(ReadBencodedValue, NestingIsBoundedAndFailsLikeABadKey) {
    auto nested = [](int depth, const char* open) {
        std::string bytes;
        for (int i = 0; i < depth; ++i)
            bytes += open;
        return bytes + std::string(depth, 'e');
    };
    EXPECT_NE(Read(nested(kMaxNestingDepth, "l")), nullptr);
    EXPECT_NE(Read("d1:a" + nested(kMaxNestingDepth - 1, "l") + "e"), nullptr);
    EXPECT_THROW(Read(nested(kMaxNestingDepth + 1, "l")), EConvertError);
    EXPECT_THROW(Read(nested(kMaxNestingDepth + 1, "d1:a")), EConvertError);
    // Far deeper than any stack would take, without an end.
    EXPECT_THROW(Read(std::string(1 << 20, 'l')), EConvertError);
}

TEST(ReadBencodedValue, DeclaredLengthObtainsNoMoreThanTheData) {
    // Two gigabytes declared, three bytes there: the text holds the three.
    auto value = Read("2147483647:abc");
    EXPECT_EQ(Dump(value.get()), "'abc'");
    EXPECT_LE(static_cast<TIntString*>(value.get())->Text.capacity(), 64u);
}

TEST(ReadBencodedValue, TextKeepsEveryByte) {
    const std::string bytes("\0\xff\r\n\xa9\xa7", 6);
    auto value = Read("6:" + bytes);
    EXPECT_EQ(static_cast<TIntString*>(value.get())->Text, bytes);
    EXPECT_FALSE(static_cast<TIntString*>(value.get())->IsInteger);
}

TEST(AsClass, WrongClassIsAnError) {
    auto list = Read("li1ee");
    EXPECT_THROW(AsClass<TObjectHash>(list.get()), EInvalidCast);
    EXPECT_THROW(AsClass<TIntString>(nullptr), EInvalidCast);
    EXPECT_EQ(AsClass<TObjectList>(list.get()).Count(), 1u);
}

}  // namespace
}  // namespace lumio::vidora
