/*
 * Checks conversions between UTF-8, UTF-16 and the GBK ANSI code page, and UTF-8 validation. A
 * character that GBK lacks comes out as one question mark, whatever its length in the source
 * encoding.
 */
#include <gtest/gtest.h>

#include "CodePage.h"

namespace lumio::codepage {
namespace {

TEST(CodePage, GbkBytes) {
    EXPECT_EQ(Utf8ToAnsi("┃"), "\xA9\xA7");
    EXPECT_EQ(Utf8ToAnsi("Lumio云点播"), "Lumio\xD4\xC6\xB5\xE3\xB2\xA5");
    EXPECT_EQ(AnsiToUtf8("\xA9\xA7"), "┃");
    EXPECT_EQ(AnsiToUtf16("\xD6\xD0"), u"中");
    EXPECT_EQ(Utf16ToAnsi(u"中"), "\xD6\xD0");
}

TEST(CodePage, MissingCharactersBecomeQuestionMarks) {
    // The emoji takes four UTF-8 bytes yet yields a single question mark.
    EXPECT_EQ(Utf8ToAnsi("a😀b"), "a?b");
    EXPECT_EQ(Utf8ToAnsi("é"), "\xA8\xA6");  // GBK has e acute
    EXPECT_EQ(Utf16ToAnsi(u"\u0E01"), "?");  // Thai is not in GBK
}

TEST(CodePage, Utf8Validity) {
    struct Case {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain ascii text over eight bytes", true},
        {"中文", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xC0\xAF", false},          // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
        {"\xE4\xB8", false},          // cut short
        {"\xD6\xD0", false},          // GBK bytes
        {std::string("a\0b", 3), true},
    };
    // The strict UTF-16 conversion must agree with IsValidUtf8 on every case, giving no value
    // exactly where the bytes are rejected.
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
        EXPECT_EQ(Utf8ToUtf16Strict(c.bytes).has_value(), c.valid);
    }
}

}  // namespace
}  // namespace lumio::codepage
