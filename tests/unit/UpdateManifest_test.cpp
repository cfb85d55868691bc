/*
 * Tests the update-manifest helpers. These cover splitting a body into lines, strict number
 * parsing, writing records through the cipher, and mapping backslash paths under the program
 * directory. They also cover deciding per record whether a file needs updating, and scaling
 * download progress. Each line is an encrypted record of six '|'-separated fields: path, size,
 * checksum, URL, a number these tests do not inspect, and a mode.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "CodePage.h"
#include "CreateMirIDCode.h"
#include "RegisterMirCoreThread.h"
#include "TempDir.h"
#include "Ucommon.h"
#include "UpdateManifest.h"

namespace lumio::loading {
namespace {

using test::TempDir;

TEST(SplitManifestLines, BreaksAtCrLfAndCrLfAndStopsAtNul) {
    using Lines = std::vector<std::string>;
    // CRLF, a lone LF and a lone CR each end a line, so two CRs in a row make an empty line
    // between.
    struct Case {
        std::string body;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"A1\r\nB2\r\n", {"A1", "B2"}},  // a final break adds no line
        {"A1\nB2\rC3", {"A1", "B2", "C3"}},
        {"A1\r\n\r\nB2", {"A1", "", "B2"}},  // empty lines in between are kept
        {"A1\r\rB2", {"A1", "", "B2"}},
        {"\n", {""}},
        {std::string("A1\nB2\0C3\n", 9), {"A1", "B2"}},  // NUL ends the text
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitManifestLines(c.body), c.lines) << c.body;
    }
}

TEST(ParseManifestNumber, TakesSigned32BitDecimalsOnly) {
    EXPECT_EQ(ParseManifestNumber("0"), 0);
    EXPECT_EQ(ParseManifestNumber("5000"), 5000);
    EXPECT_EQ(ParseManifestNumber("-12"), -12);
    EXPECT_EQ(ParseManifestNumber("+7"), 7);
    EXPECT_EQ(ParseManifestNumber("2147483647"), 2147483647);
    // Leading or trailing spaces, overflow past 2147483647, hex and decimal fractions, double
    // signs and the empty string all throw EManifestNumber.
    for (const char* bad : {"", "x", "12a", " 1", "1 ", "2147483648", "+-1", "0x10", "1.5"}) {
        EXPECT_THROW(ParseManifestNumber(bad), EManifestNumber) << bad;
    }
}

TEST(WriteManifest, RecordsRoundTripThroughTheCipherAndTheReader) {
    // The second record has a GBK path, an empty checksum and zero numbers. The first line is
    // compared whole after decryption, the second only by its path.
    std::vector<ManifestRecord> records = {
        {".\\Web\\Loading.jpg", 5000, "1A2B", "http://m/1.zip", 300, 1},
        {codepage::Ansi(".\\数据\\a.dat"), 0, "", "http://m/2.zip", 0, 0},
    };
    // WriteManifest gives one encrypted line per record, in record order.
    auto lines = SplitManifestLines(WriteManifest(records));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(DecryptString(lines[0], BadPair::Raise),
              ".\\Web\\Loading.jpg|5000|1A2B|http://m/1.zip|300|1");
    EXPECT_EQ(SplitString("|", DecryptString(lines[1], BadPair::Raise))[0],
              codepage::Ansi(".\\数据\\a.dat"));
}

TEST(ResolveInstallPath, MapsManifestPathsBelowTheProgramDirectory) {
    // The program directory keeps its trailing slash, and the mapped path is appended to it.
    const std::string dir = "/opt/lumio/";
    // Backslashes become slashes, every ".\" is removed and a leading backslash means an absolute
    // path. A result leaving the program directory, or one naming a drive, gives an empty string.
    struct Case {
        std::string path;
        std::string expected;
    } cases[] = {
        {".\\Web\\Loading.jpg", "/opt/lumio/Web/Loading.jpg"},
        {".\\a.\\b", "/opt/lumio/ab"},  // every ".\" goes, not only the first
        {".\\vidora", "/opt/lumio/vidora"},
        {codepage::Ansi(".\\数据\\表.dat"), "/opt/lumio/数据/表.dat"},  // GBK, converted first
        {"\\usr\\share\\x", "/usr/share/x"},                            // absolute: as it stands
        {"Web\\x", "/opt/lumio/Web/x"},                         // never below the current directory
        {".\\..\\..\\etc\\passwd", "/opt/lumio/..etc/passwd"},  // "..\\" holds ".\\" itself
        {".\\sub/../../etc/passwd", ""},                        // escapes the program directory
        {".\\a\\..", ""},
        {"C:\\Windows\\x", ""},  // a drive letter means nothing here
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResolveInstallPath(c.path, dir), c.expected) << c.path;
    }
    // DirectoryPart keeps the trailing slash.
    EXPECT_EQ(DirectoryPart("/opt/lumio/Web/Loading.jpg"), "/opt/lumio/Web/");
}

TEST(LineNeedsUpdate, ChecksEachModeAgainstTheInstallation) {
    TempDir dir;
    const std::string program = dir.file();
    dir.write("f5000", std::string(5000, 'x'));
    // The checksum text of the 5000-byte file, the matching value for mode 2.
    const std::string crc = GetFileCRCText(dir.file("f5000"));
    std::string lowerCrc = crc;
    for (auto& c : lowerCrc)
        c = static_cast<char>(std::tolower(c));
    ASSERT_NE(crc, lowerCrc);  // the checksum holds a letter
    std::filesystem::create_directory(dir.file("folder"));

    // Builds a six-field line for a path under ".\" with the given size, checksum and mode; the
    // URL and fifth field are fixed.
    auto record = [](std::string path, std::string size, std::string crc, std::string mode) {
        return ".\\" + path + "|" + size + "|" + crc + "|http://m/a.zip|1|" + mode;
    };
    // Mode 0 asks only whether a regular file exists. Mode 1 compares the size, mode 2 compares
    // the checksum text exactly, and any other mode never asks for an update. A line with fewer
    // than six fields is not an update, but extra fields are allowed.
    struct Case {
        std::string record;
        bool needed;
    } cases[] = {
        {record("f5000", "1", "0000", "0"), false},  // present: size and checksum not looked at
        {record("missing", "1", "0000", "0"), true},
        {record("folder", "0", "0000", "0"), true},  // a directory is no file
        {record("f5000", "5000", "", "1"), false},
        {record("f5000", "4999", "", "1"), true},
        {record("missing", "0", "", "1"), true},
        {record("f5000", "x", crc, "2"), false},       // field 1 is read only in mode 1
        {record("f5000", "0", lowerCrc, "2"), true},   // case-sensitive
        {record("f5000", "0", crc + " ", "2"), true},  // nothing trimmed
        {record("missing", "0", crc, "2"), true},
        {record("missing", "0", "", "3"), false},  // other modes: never
        {record("missing", "0", "", "-1"), false},
        {record("missing", "0", "", "0") + "|extra|fields", true},
        {".\\missing|1|2|3|4", false},  // five fields
        {"no separator", false},
        {"", false},
        {".\\..\\..\\..\\tmp\\x|0||u|0|0", true},  // "..\" holds ".\": nothing escapes
        {".\\sub/../../x|0||u|0|0", false},        // refused
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LineNeedsUpdate(c.record, program), c.needed) << c.record;
    }
    // A non-numeric mode, or an empty size in mode 1, throws rather than returning an answer.
    EXPECT_THROW(LineNeedsUpdate(record("f5000", "0", "", "x"), program), EManifestNumber);
    EXPECT_THROW(LineNeedsUpdate(record("f5000", "", "", "1"), program), EManifestNumber);
    EXPECT_EQ(GetFileSize64(dir.file("f5000")), 5000);
    // A directory and a missing file both give 0, yet a missing file with size 0 in mode 1 still
    // needs an update above.
    EXPECT_EQ(GetFileSize64(dir.file("folder")), 0);
    EXPECT_EQ(GetFileSize64(dir.file("missing")), 0);
}

TEST(DownloadProgress, BarFollowsBytesAndStatusFollowsFiles) {
    // Bytes done over total becomes a whole percentage truncated toward zero and held within 0 to
    // 100; a zero total counts as complete.
    EXPECT_EQ(BytesToBarPosition(100, 1000), 10);
    EXPECT_EQ(BytesToBarPosition(400, 1000), 40);
    EXPECT_EQ(BytesToBarPosition(999, 1000), 99);  // truncated
    EXPECT_EQ(BytesToBarPosition(1200, 1000), 100);
    EXPECT_EQ(BytesToBarPosition(-5, 1000), 0);
    EXPECT_EQ(BytesToBarPosition(0, 0), 100);  // nothing to count: full
    // The expectations fit index times 100 over count minus one, truncated: 1 of 4 is 100/3 = 33,
    // and the last of 3 is 100. A single record gives 1.
    EXPECT_EQ(FilesToPercent(0, 3), 0);
    EXPECT_EQ(FilesToPercent(1, 3), 50);
    EXPECT_EQ(FilesToPercent(2, 3), 100);
    EXPECT_EQ(FilesToPercent(1, 4), 33);
    EXPECT_EQ(FilesToPercent(0, 1), 1);  // a single record
}

}  // namespace
}  // namespace lumio::loading
