/*
 * Unit tests for ZipReader and SafeEntryPath. Each test builds an archive in a temporary directory
 * with WriteZip, unpacks it with ExtractAll, and checks both the files on disk and the counts in
 * the returned report. The cases cover name normalization and refusal, replacing files while
 * keeping read-only ones and existing modes, hostile names and symbolic links, the name decoder
 * callback, damaged and empty archives, and the stop flag. Beyond the disk contents, the tests
 * assert the report fields files, skipped, refused, failed and stopped, together with Complete().
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "TempDir.h"
#include "ZipBuilder.h"
#include "ZipReader.h"

namespace lumio::platform {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteZip;
using test::ZipEntrySpec;

// Accepted names come back relative with '/' separators, and "." segments, doubled separators and
// a trailing slash are dropped. A name yields nullopt if it has any ".." segment, starts with a
// slash or backslash, or has a drive letter. It also yields nullopt if nothing is left after
// normalization.
TEST(SafeEntryPath, KeepsNamesBelowTheDestinationAndRefusesTheRest) {
    struct Case {
        const char* name;
        std::optional<std::string> expected;
    } cases[] = {
        {"a.txt", "a.txt"},
        {"dir/a.txt", "dir/a.txt"},
        {"dir\\sub\\a.txt", "dir/sub/a.txt"},  // archives from Windows
        {"./dir//a.txt", "dir/a.txt"},
        {"dir/", "dir"},
        {"a..b/c..", "a..b/c.."},  // dots inside a name are harmless
        {"../evil", std::nullopt},
        {"..\\evil", std::nullopt},
        {"dir/../../evil", std::nullopt},
        {"dir\\..\\x", std::nullopt},  // ".." even when it would stay inside
        {"/etc/passwd", std::nullopt},
        {"\\evil", std::nullopt},
        {"\\\\server\\share\\x", std::nullopt},
        {"C:\\Windows\\x", std::nullopt},
        {"c:x", std::nullopt},
        {"", std::nullopt},
        {"./", std::nullopt},
    };
    for (const auto& c : cases) {
        // Streaming the name makes a failing row identify itself.
        EXPECT_EQ(SafeEntryPath(c.name), c.expected) << c.name;
    }
}

// symlink_status does not follow links, so a link left outside counts as present even when it
// dangles. The error_code overload makes a missing path give false instead of throwing.
bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

TEST(ZipReader, UnpacksFoldersReplacesWritableFilesAndKeepsReadOnlyOnes) {
    TempDir dir;
    const std::string dest = dir.file("install");
    dir.write("install/sub/writable.txt", "old");
    std::string readOnly = dir.write("install/sub/readonly.txt", "keep me");
    // With 0444 set, the reader has to leave the file alone because of its mode bits, since
    // opening it for writing would succeed for root.
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);  // no write bit; we may well be root
    std::string zip = dir.file("a.zip");
    // 0100755 is the regular-file type with mode 0755 in the entry's Unix attribute.
    WriteZip(zip, {
                      {.name = "sub/", .directory = true},
                      {.name = "sub/readonly.txt", .data = "replaced"},
                      {.name = "sub/writable.txt", .data = "new"},
                      {.name = "sub/deeper/new.txt", .data = "made"},
                      {.name = "tool.sh", .data = "#!/bin/sh\n", .unixMode = 0100755},
                  });

    ZipReader reader(zip);
    EXPECT_EQ(reader.EntryCount(), 5u);
    auto report = reader.ExtractAll(dest);
    EXPECT_TRUE(report.Complete());
    // Three files are written (writable.txt, new.txt and tool.sh) and one is skipped
    // (readonly.txt); the directory entry counts as neither.
    EXPECT_EQ(report.files, 3);
    EXPECT_EQ(report.skipped, 1);
    EXPECT_EQ(ReadFileBytes(dest + "/sub/writable.txt"), "new");
    EXPECT_EQ(ReadFileBytes(readOnly), "keep me");
    EXPECT_EQ(ReadFileBytes(dest + "/sub/deeper/new.txt"), "made");
    EXPECT_EQ(fs::status(dest + "/tool.sh").permissions() & fs::perms::all,
              static_cast<fs::perms>(0755));
    // Nothing is left beside the targets.
    int count = 0;
    for (auto& e : fs::recursive_directory_iterator(dest))
        count += e.is_regular_file();
    // Four regular files remain: the three written plus the kept read-only one, so no temporary
    // copy survives.
    EXPECT_EQ(count, 4);
}

TEST(ZipReader, ReplacedFileKeepsItsModeWhenTheArchiveHasNone) {
    TempDir dir;
    std::string program = dir.write("install/vidora", "old program");
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    std::string zip = dir.file("a.zip");
    WriteZip(zip, {{.name = "vidora", .data = "new program"}});  // made on "DOS": no Unix mode
    ZipReader(zip).ExtractAll(dir.file("install"));
    EXPECT_EQ(ReadFileBytes(program), "new program");
    // With no Unix mode stored, the replaced file keeps its existing 0755 instead of getting some
    // default mode.
    EXPECT_EQ(fs::status(program).permissions() & fs::perms::all, static_cast<fs::perms>(0755));
}

TEST(ZipReader, HostileNamesAndLinksNeverLandOutside) {
    TempDir dir;
    const std::string dest = dir.file("install/inner");
    std::string zip = dir.file("evil.zip");
    WriteZip(zip, {
                      {.name = "../escaped.txt", .data = "x"},
                      {.name = "..\\escaped2.txt", .data = "x"},
                      {.name = "ok/../../escaped3.txt", .data = "x"},
                      {.name = dir.file("absolute.txt"), .data = "x"},
                      {.name = "C:\\drive.txt", .data = "x"},
                      {.name = "link", .data = "/etc", .unixMode = 0120777},
                      {.name = "link/passwd", .data = "x"},
                      {.name = "fine.txt", .data = "fine"},
                  });
    auto report = ZipReader(zip).ExtractAll(dest);
    // Six refusals: the three ".." names, the absolute path, the drive path and the symbolic link
    // entry itself.
    EXPECT_EQ(report.refused, 6);
    EXPECT_EQ(report.files, 2);  // fine.txt and link/passwd as a plain folder and file
    EXPECT_EQ(ReadFileBytes(dest + "/fine.txt"), "fine");
    // The refused link is never made, so "link/passwd" creates a real directory named link instead
    // of writing through to /etc.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(dest + "/link")));
    for (const char* name : {"escaped.txt", "escaped2.txt", "escaped3.txt", "absolute.txt"}) {
        // Both the parent of dest and the temporary root are checked. "ok/../../escaped3.txt"
        // would climb to install/, while the absolute name points at the root.
        EXPECT_FALSE(Exists(dir.file(std::string("install/") + name))) << name;
        EXPECT_FALSE(Exists(dir.file(name))) << name;
    }
}

TEST(ZipReader, AnsiNamesGoThroughTheDecoder) {
    TempDir dir;
    std::string zip = dir.file("names.zip");
    const std::string gbk = "\xCA\xFD\xBE\xDD.txt";  // 数据.txt in GBK, unmarked
    WriteZip(zip, {{.name = gbk, .data = "a"}, {.name = "标记.txt", .data = "b", .utf8 = true}});
    std::vector<std::pair<std::string, bool>> seen;
    ZipExtractOptions options;
    // The callback sees the stored bytes and the UTF-8 flag of each entry, and its result becomes
    // the path below the destination.
    options.decodeName = [&](std::string_view stored, bool markedUtf8) {
        seen.emplace_back(std::string(stored), markedUtf8);
        return markedUtf8 ? std::string(stored) : std::string("数据.txt");
    };
    auto report = ZipReader(zip).ExtractAll(dir.file("out"), options);
    EXPECT_EQ(report.files, 2);
    ASSERT_EQ(seen.size(), 2u);
    // Calls come in archive order, and the unmarked name arrives undecoded with the flag false.
    EXPECT_EQ(seen[0], std::make_pair(gbk, false));
    EXPECT_EQ(seen[1], std::make_pair(std::string("标记.txt"), true));
    EXPECT_EQ(ReadFileBytes(dir.file("out/数据.txt")), "a");
    EXPECT_EQ(ReadFileBytes(dir.file("out/标记.txt")), "b");
}

TEST(ZipReader, DamagedArchivesFailWithoutHarmingInstalledFiles) {
    TempDir dir;
    EXPECT_THROW(ZipReader(dir.file("missing.zip")), ZipError);
    // Construction itself reads the archive's directory, so a missing file or plain text throws
    // before any extraction.
    EXPECT_THROW(ZipReader(dir.write("text.zip", "not an archive")), ZipError);

    std::string zip = dir.file("a.zip");
    // .store keeps the data uncompressed, so the bytes can be found and altered in the file
    // contents below.
    WriteZip(zip, {{.name = "first.txt", .data = "AAAAAAAAAAAAAAAA", .store = true},
                   {.name = "second.txt", .data = "second", .store = true}});
    std::string bytes = ReadFileBytes(zip);
    // Cut in the middle: the central directory is gone.
    EXPECT_THROW(ZipReader(dir.write("cut.zip", bytes.substr(0, bytes.size() / 2))), ZipError);

    // Flip a byte of the first entry's stored data: its checksum no longer matches.
    auto at = bytes.find("AAAAAAAAAAAAAAAA");
    ASSERT_NE(at, std::string::npos);
    bytes[at + 3] = 'B';
    std::string damaged = dir.write("damaged.zip", bytes);
    std::string installed = dir.write("install/first.txt", "installed");
    auto report = ZipReader(damaged).ExtractAll(dir.file("install"));
    // One entry fails, yet the existing file keeps its content and the second entry is still
    // unpacked, so a failure does not end the run.
    EXPECT_EQ(report.failed, 1);
    EXPECT_FALSE(report.Complete());
    EXPECT_EQ(ReadFileBytes(installed), "installed");
    EXPECT_EQ(ReadFileBytes(dir.file("install/second.txt")), "second");
}

TEST(ZipReader, EmptyArchiveUnpacksNothing) {
    TempDir dir;
    // The end-of-central-directory record alone.
    std::string zip = dir.write("empty.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    ZipReader reader(zip);
    EXPECT_EQ(reader.EntryCount(), 0u);
    EXPECT_TRUE(reader.ExtractAll(dir.file("out")).Complete());
}

TEST(ZipReader, StopFlagEndsBetweenEntries) {
    TempDir dir;
    std::string zip = dir.file("a.zip");
    WriteZip(zip, {{.name = "a", .data = "a"}, {.name = "b", .data = "b"}});
    // The flag is already set, so the reader stops before the first entry and writes nothing.
    std::atomic<bool> stop{true};
    ZipExtractOptions options;
    options.stop = &stop;
    auto report = ZipReader(zip).ExtractAll(dir.file("out"), options);
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(report.files, 0);
}

}  // namespace
}  // namespace lumio::platform
