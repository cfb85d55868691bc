/*
 * Tests LoadFilterKeyList, which reads a file into one string per line and returns an empty list
 * when the file cannot be used.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FilterKeyList.h"
#include "TempDir.h"

namespace lumio::vidora {
namespace {

using Keys = std::vector<std::string>;

TEST(LoadFilterKeyList, SplitsAtEveryLineEndAndKeepsEmptyLines) {
    test::TempDir dir;
    const std::vector<std::pair<std::string, Keys>> cases = {
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"a\r\rb\r\n", {"a", "", "b"}},
        {" a \r\n\xC9\xAB\xC7\xE9", {" a ", "\xC9\xAB\xC7\xE9"}},  // not trimmed, ANSI kept
        {"", {}},
        {"\r\n", {""}},
    };
    // Every case rewrites the same file; a final line end adds no entry, so "a\n\nb\n" gives three
    // keys, while "\r\n" alone gives one empty key.
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(LoadFilterKeyList(dir.write("FilterKeyList.dat", text)), expected) << text;
    }
}

TEST(LoadFilterKeyList, MissingUnreadableOrHugeFilesBlockNothing) {
    test::TempDir dir;
    EXPECT_TRUE(LoadFilterKeyList(dir.file("FilterKeyList.dat")).empty());
    std::filesystem::create_directory(dir.file("dir.dat"));
    EXPECT_TRUE(LoadFilterKeyList(dir.file("dir.dat")).empty());
    {
        std::ofstream out(dir.file("huge.dat"), std::ios::binary);
        // Seeking to the limit and writing one byte leaves a file of kMaxFilterKeyListBytes plus
        // one byte without writing its contents.
        out.seekp(static_cast<std::streamoff>(kMaxFilterKeyListBytes));
        out.put('\n');
    }
    EXPECT_TRUE(LoadFilterKeyList(dir.file("huge.dat")).empty());
}

}  // namespace
}  // namespace lumio::vidora
