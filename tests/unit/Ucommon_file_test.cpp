/*
 * Tests the file helpers: the CRC-32 kernels and GetFileCRC32 against zlib's crc32, the hex text
 * of a file checksum, SplitString and FormatFileSize. Contents come from a seeded generator so
 * failures reproduce. Unreadable inputs, short checksums and files still being written each have
 * their expected result checked.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <fstream>
#include <random>
#include <thread>

#include "Crc32.h"
#include "TempDir.h"
#include "Ucommon.h"

namespace lumio {
namespace {

using test::TempDir;

std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(n, '\0');
    for (auto& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// zlib's crc32 started from 0 is the reference the project's CRC must match.
uint32_t ZlibCrc(const std::string& bytes) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

TEST(Crc32, KernelsAgreeWithZlibOnEveryAlignmentAndLength) {
    const std::string bytes = RandomBytes(4096 + 64, 1);
    // Offsets 1, 7 and 15 put the data off 4- and 16-byte alignment. Lengths step by one up to 140
    // and then by 37, covering every short length and some longer ones.
    for (size_t offset : {0u, 1u, 7u, 15u}) {
        for (size_t n = 0; n < 700; n += (n < 140 ? 1 : 37)) {
            std::string part = bytes.substr(offset, n);
            ASSERT_EQ(Crc32Update(0, part.data(), n), ZlibCrc(part)) << offset << " " << n;
            // The portable kernel is checked on the same inputs, so both kernels agree with zlib
            // and with each other.
            ASSERT_EQ(Crc32UpdatePortable(0, part.data(), n), ZlibCrc(part));
        }
    }
    EXPECT_EQ(Crc32Update(0, "123456789", 9), 0xCBF43926u);
}

TEST(GetFileCRC32, MatchesZlibAroundTheBlockSize) {
    TempDir dir;
    std::mt19937 random(3);
    // Sizes at 65520, 65521 and 65522, and at 131042 and 131043, straddle the block boundary the
    // test names. Zero, one byte and a million are added.
    std::vector<size_t> sizes = {0, 1, 65520, 65521, 65522, 131042, 131043, 1000000};
    for (int i = 0; i < 6; ++i)
        sizes.push_back(random() % 400000);
    for (size_t size : sizes) {
        // Seeding with the size gives each size its own content.
        std::string bytes = RandomBytes(size, static_cast<unsigned>(size));
        std::string path = dir.write("f.bin", bytes);
        EXPECT_EQ(GetFileCRC32(path), ZlibCrc(bytes)) << size;
    }
}

TEST(GetFileCRC32, UnreadableThingsGiveZero) {
    TempDir dir;
    EXPECT_EQ(GetFileCRC32(dir.file("missing")), 0u);
    // A missing file and an empty file both give "0000", the text of a zero checksum.
    EXPECT_EQ(GetFileCRCText(dir.file("missing")), "0000");
    EXPECT_EQ(GetFileCRCText(dir.write("empty", "")), "0000");
    EXPECT_EQ(GetFileCRC32(dir.file()), 0u);  // a directory
    std::string locked = dir.write("locked", "secret");
    chmod(locked.c_str(), 0);
    if (geteuid() != 0) {  // root reads anything
        EXPECT_EQ(GetFileCRC32(locked), 0u);
    }
}

TEST(GetFileCRC32, FileOpenForWritingGivesItsPresentContent) {
    TempDir dir;
    std::string path = dir.file("growing");
    // The writer stays open, so the file is read while another handle holds it for writing.
    std::ofstream writer(path, std::ios::binary);
    writer << "123456789";
    writer.flush();
    EXPECT_EQ(GetFileCRC32(path), 0xCBF43926u);
    // Growing while being read: either the old or a longer content, never an error.
    std::thread grow([&] {
        for (int i = 0; i < 2000; ++i)
            writer << RandomBytes(512, static_cast<unsigned>(i));
        writer.flush();
    });
    for (int i = 0; i < 20; ++i)
        (void)GetFileCRC32(path);
    grow.join();
    writer.close();
    // After the writer closes, the checksum must match the whole final content.
    EXPECT_EQ(GetFileCRC32(path), ZlibCrc(test::ReadFileBytes(path)));
}

TEST(GetFileCRCText, Format) {
    TempDir dir;
    EXPECT_EQ(GetFileCRCText(dir.write("digits", "123456789")), "CBF43926");
    // Find short contents whose checksums have leading zero digits.
    bool sawShort = false;
    // Searches decimal strings for one whose CRC is below 0x10000. Its text must be four digits,
    // so leading zeros are dropped only down to a width of four.
    for (int i = 0; i < 200000 && !sawShort; ++i) {
        std::string content = std::to_string(i);
        uint32_t crc = ZlibCrc(content);
        if (crc < 0x10000) {
            EXPECT_EQ(GetFileCRCText(dir.write("short", content)).size(), 4u);
            sawShort = true;
        }
    }
    EXPECT_TRUE(sawShort);
}

TEST(SplitString, Table) {
    const std::string bar = "\xA9\xA7";  // the GBK bytes of the Player field separator
    // An empty delimiter returns the text whole and empty text gives one empty part. A trailing
    // delimiter adds a trailing empty part, and the search resumes after each match.
    struct Case {
        std::string delimiter, text;
        std::vector<std::string> parts;
    } cases[] = {
        {bar, "a" + bar + "b" + bar + bar + "c", {"a", "b", "", "c"}},
        {bar, "a" + bar, {"a", ""}},
        {"|", "", {""}},
        {"", "abc", {"abc"}},
        {"|", "ed2k://|file|x.avi|1|H|", {"ed2k://", "file", "x.avi", "1", "H", ""}},
        {"aa", "aaa", {"", "a"}},  // occurrences do not overlap
        {"ab", "xabyab", {"x", "y", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitString(c.delimiter, c.text), c.parts) << c.text;
    }
}

TEST(FormatFileSize, Table) {
    const std::string unknown = "\xB2\xBB\xCF\xEA";  // "不详" in GBK
    // Sizes below one byte give the unknown text. From one byte up, values print with two decimals
    // in KB, switching to MB at 1048576 and to GB at 1073741824, and GB stays the largest unit.
    // For example, 128 / 1024 = 0.125 prints as 0.13KB, and 5000000000 / 1073741824 = 4.657 prints
    // as 4.66GB.
    struct Case {
        double bytes;
        std::string text;
    } cases[] = {
        {-5, unknown},
        {0, unknown},
        {0.5, unknown},
        {1, "0.00KB"},
        {128, "0.13KB"},
        {1048575, "1024.00KB"},
        {1048576, "1.00MB"},
        {1073741823, "1024.00MB"},
        {1073741824, "1.00GB"},
        {5000000000.0, "4.66GB"},
        {1024 * 1.005, "1.01KB"},
        {5120, "5.00KB"},
        {1e15, "931322.57GB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFileSize(c.bytes), c.text) << c.bytes;
    }
}

}  // namespace
}  // namespace lumio
