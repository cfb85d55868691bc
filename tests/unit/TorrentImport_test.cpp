/*
 * Checks PlayTorrentFile end to end against files on disk. Torrents made by external creator tools
 * must yield a magnet link whose info hash matches what transmission-show reports. Only names
 * ending in a case-insensitive ASCII .torrent extension are taken, and long paths work. Every
 * unreadable, malformed, special or oversized file yields no link. Played wraps each call,
 * collecting what the callback receives and checking that the return value agrees with it. Each
 * test writes its own fixtures into a TempDir.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "BencodeFixtures.h"
#include "TempDir.h"
#include "TorrentImport.h"

namespace lumio::vidora {
namespace {

using lumio::test::TempDir;
using test::B;
using test::D;
using test::I;

// Runs the command through the shell with stderr merged into stdout and returns everything it
// printed. If popen fails the result is empty. The exit status is discarded, so callers check
// effects such as a file existing or a Hash: line rather than success.
std::string RunCommand(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[512];
        // fgets stops at each newline or after 511 bytes, so a line longer than the buffer arrives
        // in several pieces that are appended in order.
        while (fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        pclose(pipe);
    }
    return output;
}

std::string Quote(const std::string& path) {
    // Single quotes keep spaces and non-ASCII characters in a fixture path as one shell word; the
    // paths used here must not themselves contain a single quote.
    return "'" + path + "'";
}

// The info hash as transmission-show reads it from a torrent file, upper case.
std::string JudgedHash(const std::string& torrentPath) {
    const std::string output = RunCommand("transmission-show " + Quote(torrentPath));
    const auto at = output.find("Hash: ");
    // With no Hash: line, the tool's whole output is returned instead, so the caller's
    // 40-character assertion fails and prints it.
    if (at == std::string::npos)
        return "transmission-show said: " + output;
    // Skips the six characters of "Hash: " and takes the 40 hex digits of the hash; upper-casing
    // them matches the form the expected magnet link uses.
    std::string hash = output.substr(at + 6, 40);
    for (char& c : hash)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return hash;
}

// Each seed gives the same bytes on every run, so hashes and failures reproduce; each mt19937
// output is truncated to its low byte.
std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// What PlayTorrentFile hands over, or "nothing".
std::string Played(const std::string& path) {
    std::vector<std::string> links;
    const bool played =
        PlayTorrentFile(path, [&](const std::string& link) { links.push_back(link); });
    // A true return with no callback, or a callback with a false return, fails here; at most one
    // link may be handed over per file.
    EXPECT_EQ(played, !links.empty());
    EXPECT_LE(links.size(), 1u);
    return links.empty() ? "nothing" : links[0];
}

// A minimal single-file torrent with an announce URL, a three-byte length and one 20-byte piece
// string; every extension and size case reuses it as the valid payload.
const std::string kGoodTorrent = D({{"announce", B("http://t/a")},
                                    {"info", D({{"length", I(3)},
                                                {"name", B("a")},
                                                {"piece length", I(16384)},
                                                {"pieces", B(std::string(20, 'p'))}})}});

// Torrents written by real creators, single- and multi-file, give the hash their judge reports.
TEST(PlayTorrentFile, TorrentsOfRealCreatorsGiveTheJudgedInfoHash) {
    TempDir dir;
    // The content covers a space in a name, nested directories, a non-ASCII file name and a 1 MiB
    // single file, so the multi-file torrents list several paths.
    dir.write("content/movie one.avi", RandomBytes(300000, 1));
    dir.write("content/sub/dir/two.mkv", RandomBytes(70000, 2));
    dir.write("content/sub/三.txt", "three");
    dir.write("single.mp4", RandomBytes(1 << 20, 3));
    const std::string content = dir.file("content"), single = dir.file("single.mp4");
    // Each command holds one {} placeholder for the output path. The creators differ in piece
    // size, private flag and tracker scheme, and the mixed-case extensions also exercise the
    // case-insensitive match.
    struct Creation {
        std::string file, command;
    } creations[] = {
        {"mk-multi.torrent",
         "mktorrent -l 15 -a http://127.0.0.1:1/announce -o {} " + Quote(content)},
        {"mk-single.TORRENT",
         "mktorrent -p -l 16 -a udp://127.0.0.1:1 -c note -o {} " + Quote(single)},
        {"tr-multi.torrent",
         "transmission-create -s 32 -t http://127.0.0.1:1/a -o {} " + Quote(content)},
        {"tr-single.Torrent",
         "transmission-create -p -t http://127.0.0.1:1/a -o {} " + Quote(single)},
    };
    for (const auto& c : creations) {
        const std::string out = dir.file(c.file);
        std::string command = c.command;
        // Only the first {} is replaced; each command holds exactly one.
        command.replace(command.find("{}"), 2, Quote(out));
        RunCommand(command);
        // The command text is printed on failure because RunCommand discards the exit status.
        ASSERT_TRUE(std::filesystem::exists(out)) << command;
        const std::string judged = JudgedHash(out);
        // Forty characters means a Hash: line was found; otherwise the tool's output is shown.
        ASSERT_EQ(judged.size(), 40u) << judged;
        EXPECT_EQ(Played(out), "magnet:?xt=urn:btih:" + judged) << c.file;
    }
}

TEST(PlayTorrentFile, OnlyTheTorrentExtensionInAnyCaseOfAsciiLetters) {
    TempDir dir;
    // Only the final component's suffix counts. A bare ".torrent" name plays. A trailing space, an
    // extra suffix, a plural, a shortened form or a non-ASCII letter does not.
    const struct {
        const char* name;
        bool plays;
    } cases[] = {
        {"a.torrent", true},         {"b.TORRENT", true},   {"c.ToRrEnT", true},
        {"种子 文件.torrent", true}, {".torrent", true},    {"d", false},
        {"e.torrent.bak", false},    {"f.torrents", false}, {"g.torren", false},
        {"h.ＴORRENT", false},  // a full-width letter is not A-Z
        {"i.torrent ", false},
    };
    for (const auto& c : cases) {
        const std::string path = dir.write(c.name, kGoodTorrent);
        EXPECT_EQ(Played(path) != "nothing", c.plays) << c.name;
    }
    // A dot in a directory name is no extension of the file.
    const std::string inDottedDir = dir.write("x.torrent/file", kGoodTorrent);
    EXPECT_EQ(Played(inDottedDir), "nothing");
}

TEST(PlayTorrentFile, LongPathsAreTakenWhole) {
    TempDir dir;
    std::string name;
    // Six levels of 60 letters plus a slash add 366 characters, so the path exceeds 300 whatever
    // the temporary directory's length.
    for (int i = 0; i < 6; ++i)
        name += std::string(60, char('a' + i)) + "/";
    const std::string path = dir.write(name + "long.torrent", kGoodTorrent);
    ASSERT_GT(path.size(), 300u);
    EXPECT_NE(Played(path), "nothing");
}

TEST(PlayTorrentFile, EveryFailureIsSilent) {
    TempDir dir;
    // The same info dictionary as kGoodTorrent but with no announce key, which must be refused.
    const std::string noAnnounce = D({{"info", D({{"length", I(3)},
                                                  {"name", B("a")},
                                                  {"piece length", I(16384)},
                                                  {"pieces", B(std::string(20, 'p'))}})}});
    // Missing, empty, non-bencoded and half-cut files must each produce no link.
    std::vector<std::string> paths = {
        dir.file("missing.torrent"),
        dir.write("empty.torrent", ""),
        dir.write("text.torrent", "This is a plain text file.\n"),
        dir.write("no-announce.torrent", noAnnounce),
        dir.write("truncated.torrent", kGoodTorrent.substr(0, kGoodTorrent.size() / 2)),
    };
    // A directory passes the extension check but is no file to read.
    std::filesystem::create_directory(dir.file("folder.torrent"));
    paths.push_back(dir.file("folder.torrent"));
    // A pipe nobody writes to would block a reader forever: it is not read at all.
    const std::string fifo = dir.file("pipe.torrent");
    // mkfifo returns 0 on success; the pipe gets owner read and write only.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    paths.push_back(fifo);
    // Larger than any metainfo: refused before it is read (a sparse file, no disk used).
    const std::string huge = dir.write("huge.torrent", kGoodTorrent);
    // The valid torrent sits at the start and the file is one byte over kMaxTorrentFileSize, so
    // only the size check can refuse it.
    std::filesystem::resize_file(huge, kMaxTorrentFileSize + 1);
    paths.push_back(huge);
    for (const auto& path : paths)
        EXPECT_EQ(Played(path), "nothing") << path;

    // A valid torrent exactly at the limit still plays (the padding after the root is never read).
    std::filesystem::resize_file(huge, kMaxTorrentFileSize);
    // Shrinking the same file to exactly kMaxTorrentFileSize shows the bound is inclusive.
    EXPECT_NE(Played(huge), "nothing");
}

}  // namespace
}  // namespace lumio::vidora
