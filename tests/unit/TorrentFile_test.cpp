/*
 * Tests TTorrentFile::Load on bencoded bytes built with the fixture helpers D, L, B and I. Every
 * failure raises ETorrentLoadError with one fixed message and the specific reason nested inside,
 * and the checks fail in a fixed order. Fields set before a failure stay, while the next load
 * clears the file list and hash. Single-file and multi-file info both give file rows with offsets
 * and a total, and 64-bit values are handled. The info hash is taken over the raw bytes of the
 * info value. MagnetLink is tested last.
 */
#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "BencodeFixtures.h"
#include "TorrentFile.h"
#include "TorrentImport.h"

namespace lumio::vidora {
namespace {

using test::B;
using test::D;
using test::I;
using test::L;

// Forty filler bytes serve as the pieces value; the tests only need the text to come back
// unchanged.
const std::string kPieces(40, 'P');

std::string SingleInfo() {
    return D({{"length", I(1000)},
              {"name", B("movie.avi")},
              {"piece length", I(16384)},
              {"pieces", B(kPieces)}});
}

// The announce default lets most cases change only the info value.
std::string Torrent(const std::string& info, const std::string& announce = "http://t/a") {
    return D({{"announce", B(announce)}, {"info", info}});
}

// Loads bytes; on failure gives the inner reason (the outer message is checked to be the one
// error of Load), on success the empty text.
std::string LoadFailure(TTorrentFile& torrent, const std::string& bytes) {
    // On success the helper asserts that Load returned true and gives empty text; on failure it
    // checks the outer message and gives the reason nested inside it.
    ByteStream stream(bytes);
    try {
        EXPECT_TRUE(torrent.Load(stream));
        return {};
    } catch (const ETorrentLoadError& outer) {
        EXPECT_STREQ(outer.what(),
                     "Something bad happened while trying to load the file, probably corrupt "
                     "metainfo.");
        try {
            std::rethrow_if_nested(outer);
        } catch (const std::exception& inner) {
            return inner.what();
        }
        // Reached only when the outer error carries no nested exception.
        return "no reason";
    }
}

// Each case passes every earlier check and breaks the next one: parsing, then announce, info,
// name, piece length, pieces, length or files, and each file entry. A value of the wrong bencode
// type gives "Invalid class typecast".
TEST(TTorrentFile, FailuresInTheOrderOfTheChecks) {
    const std::string name = B("n"), pl = I(16384), pieces = B(kPieces);
    const std::string good = L({B("a")});
    struct Case {
        std::string bytes, reason;
    } cases[] = {
        {"", "Error parsing file; does not appear to be valid bencoded metainfo."},
        {"hello world", "Error parsing file; does not appear to be valid bencoded metainfo."},
        {"li1ee", "Invalid class typecast"},
        {"di1ee", "'i' is not a valid integer value"},
        {D({{"info", SingleInfo()}}), "Corrupt File: Missing \"announce\" segment."},
        {D({{"announce", L({})}, {"info", SingleInfo()}}), "Invalid class typecast"},
        {D({{"announce", B("x")}}), "Corrupt File: Missing \"info\" segment."},
        {Torrent(B("info")), "Invalid class typecast"},
        {Torrent(D({{"piece length", pl}})), "Corrupt File: Missing \"info.name\" segment."},
        {Torrent(D({{"name", name}, {"pieces", pieces}})),
         "Corrupt File: Missing \"info.piece length\" segment."},
        {Torrent(D({{"name", name}, {"piece length", pl}})),
         "Corrupt File: Missing \"info.pieces\" segment."},
        {Torrent(D({{"name", name}, {"piece length", pl}, {"pieces", pieces}})),
         "Corrupt File: Missing both \"info.length\" and \"info.files\" segments (should have "
         "one or the other)."},
        {Torrent(D({{"name", name}, {"piece length", pl}, {"pieces", pieces}, {"length", L({})}})),
         "Invalid class typecast"},
        {Torrent(D({{"files", B("x")}, {"name", name}, {"piece length", pl}, {"pieces", pieces}})),
         "Invalid class typecast"},
        {Torrent(D({{"files", L({D({{"length", I(1)}, {"path", good}}), D({{"path", good}})})},
                    {"name", name},
                    {"piece length", pl},
                    {"pieces", pieces}})),
         "Corrupt File: files[1] is missing a \"length\" segment."},
        {Torrent(D({{"files", L({D({{"length", I(1)}})})},
                    {"name", name},
                    {"piece length", pl},
                    {"pieces", pieces}})),
         "Corrupt File: files[0] is missing a \"path\" segment."},
        {Torrent(D({{"files", L({D({{"length", I(1)}, {"path", L({L({})})}})})},
                    {"name", name},
                    {"piece length", pl},
                    {"pieces", pieces}})),
         "Invalid class typecast"},  // a path element that is a list
        {Torrent(
             D({{"files", L({L({})})}, {"name", name}, {"piece length", pl}, {"pieces", pieces}})),
         "Invalid class typecast"},
    };
    for (const auto& c : cases) {
        TTorrentFile torrent;
        // Streaming the bytes names the failing case.
        EXPECT_EQ(LoadFailure(torrent, c.bytes), c.reason) << c.bytes;
    }
}

// The failed second load still set FAnnounce, FName and FPieceLength before it stopped at pieces,
// while the file count, files and hash from the first load were already cleared.
TEST(TTorrentFile, FieldsSetBeforeAFailureStayAndTheNextLoadClearsThem) {
    TTorrentFile torrent;
    ASSERT_EQ(LoadFailure(torrent, Torrent(SingleInfo())), "");
    EXPECT_EQ(torrent.FFileCount, 1);
    const std::string noPieces = Torrent(D({{"name", B("kept")}, {"piece length", I(7)}}), "A");
    EXPECT_EQ(LoadFailure(torrent, noPieces), "Corrupt File: Missing \"info.pieces\" segment.");
    EXPECT_EQ(torrent.FAnnounce, "A");
    EXPECT_EQ(torrent.FName, "kept");
    EXPECT_EQ(torrent.FPieceLength, 7);
    EXPECT_EQ(torrent.FFileCount, 0);
    EXPECT_TRUE(torrent.FFiles.empty());
    EXPECT_EQ(torrent.FInfoHash, "");
}

// With both "length" and "files" present, "length" wins: the only file takes the torrent's name,
// an empty path, offset 0 and length 1000.
TEST(TTorrentFile, SingleFile) {
    TTorrentFile torrent;
    const std::string info = D({{"files", L({D({{"length", I(5)}, {"path", L({B("x")})}})})},
                                {"length", I(1000)},
                                {"name", B("movie.avi")},
                                {"piece length", I(16384)},
                                {"pieces", B(kPieces)}});
    ASSERT_EQ(LoadFailure(torrent, Torrent(info, "http://tracker/announce")), "");
    EXPECT_EQ(torrent.FAnnounce, "http://tracker/announce");
    EXPECT_EQ(torrent.FName, "movie.avi");
    EXPECT_FALSE(torrent.FMultiFile);  // "length" wins over "files"
    EXPECT_EQ(torrent.FPieces, kPieces);
    EXPECT_EQ(torrent.FPieceLength, 16384);
    ASSERT_EQ(torrent.FFiles.size(), 1u);
    const auto& file = torrent.FFiles[0];
    EXPECT_EQ(file.FName, "movie.avi");
    EXPECT_EQ(file.FPath, "");
    EXPECT_EQ(file.FLength, 1000);
    EXPECT_EQ(file.FLengthCopy, 1000);
    EXPECT_EQ(file.FOffset, 0);
    EXPECT_EQ(torrent.FTotalLength, 1000);
    EXPECT_EQ(torrent.FFileCount, 1);
}

// Path elements before the last are each followed by a backslash, and the last element is the file
// name. Offsets are running sums of the lengths, so 0, 10 and then 30, and an empty path gives
// empty path and name.
TEST(TTorrentFile, MultiFileOffsetsAndDirectories) {
    TTorrentFile torrent;
    const std::string info =
        D({{"files", L({D({{"length", I(10)}, {"path", L({B("a"), B("b"), B("c.avi")})}}),
                        D({{"length", I(20)}, {"path", L({B("d.avi")})}}),
                        D({{"length", I(0)}, {"path", L({})}})})},
           {"name", B("dir")},
           {"piece length", I(16384)},
           {"pieces", B(kPieces)}});
    ASSERT_EQ(LoadFailure(torrent, Torrent(info)), "");
    EXPECT_TRUE(torrent.FMultiFile);
    ASSERT_EQ(torrent.FFileCount, 3);
    ASSERT_EQ(torrent.FFiles.size(), 3u);
    auto row = [&](int i) {
        const auto& f = torrent.FFiles[i];
        return f.FPath + "|" + f.FName + "|" + std::to_string(f.FOffset) + "|" +
               std::to_string(f.FLength);
    };
    EXPECT_EQ(row(0), "a\\b\\|c.avi|0|10");
    EXPECT_EQ(row(1), "|d.avi|10|20");
    EXPECT_EQ(row(2), "||30|0");  // an empty path: no directory, no name
    EXPECT_EQ(torrent.FTotalLength, 30);
}

// A piece length of 2^32 + 5 reads back as 5, so only its low 32 bits are kept; file lengths and
// offsets keep 64 bits, so the second offset is 3,000,000,000.
TEST(TTorrentFile, SixtyFourBitValues) {
    TTorrentFile torrent;
    const std::int64_t big = 3'000'000'000;
    const std::string info = D({{"files", L({D({{"length", I(big)}, {"path", L({B("1")})}}),
                                             D({{"length", I(big)}, {"path", L({B("2")})}})})},
                                {"name", B("n")},
                                {"piece length", I((1LL << 32) + 5)},
                                {"pieces", B(kPieces)}});
    ASSERT_EQ(LoadFailure(torrent, Torrent(info)), "");
    EXPECT_EQ(torrent.FPieceLength, 5);
    EXPECT_EQ(torrent.FFiles[1].FOffset, big);
    EXPECT_EQ(torrent.FTotalLength, 2 * big);
}

// The hash matches sha1sum of the info bytes whatever the announce, extra keys or bytes after the
// top-level dictionary.
TEST(TTorrentFile, InfoHashCoversTheRawInfoBytesOnly) {
    // Not canonical bencode on purpose (unsorted keys): the hash is of the bytes as they stand.
    const std::string info =
        D({{"pieces", B(kPieces)}, {"name", B("x")}, {"length", I(3)}, {"piece length", I(16384)}});
    const std::string expected = test::Sha1sum(info);
    const std::string variants[] = {
        Torrent(info),
        Torrent(info, "udp://other:80"),
        D({{"comment", B("hi")}, {"announce", B("a")}, {"info", info}, {"z", L({I(1)})}}),
        Torrent(info) + "trailing bytes that are never read",
    };
    for (const auto& bytes : variants) {
        TTorrentFile torrent;
        ASSERT_EQ(LoadFailure(torrent, bytes), "") << bytes;
        EXPECT_EQ(torrent.FInfoHash, expected);
    }
}

// Hex letters are upper cased and nothing follows the hash: 20 characters of prefix plus 40 of
// hash make 60.
TEST(MagnetLink, UpperCaseHashAndNothingElse) {
    const std::string link = MagnetLink("0123456789abcdef0123456789abcdef0a1b2c3d");
    EXPECT_EQ(link, "magnet:?xt=urn:btih:0123456789ABCDEF0123456789ABCDEF0A1B2C3D");
    EXPECT_EQ(link.size(), 60u);
}

}  // namespace
}  // namespace lumio::vidora
