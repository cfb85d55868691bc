/*
 * Tests the search side. TSearchState::AddSeed parses ed2k links into numbered seeds,
 * percent-decodes names into the ANSI code page and drops duplicates by hash. The tests also cover
 * column sorting and its comparison keys, form encoding and the addresses built from
 * LUMIO_APP_HOST and LUMIO_SEARCH_HOST. Keyword and page-count checks are tested along with the
 * order of checks in BeginSearch. The progress text from BatchTimerTick and the line splitting of
 * LoadFilterKeys finish the file. Open and play requests go to hooks or callbacks instead of a
 * browser or player.
 */
#include "SearchState.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <memory>

#include "CodePage.h"
#include "Process.h"
#include "SearchRequest.h"
#include "TempDir.h"
#include "Ucommon.h"

namespace lumio::vidora {
namespace {

using codepage::Ansi;

// The default hash is lower case; one test reuses it in upper case to show that duplicate
// detection ignores case.
const std::string kHash = "0123456789abcdef0123456789abcdef";

// Fields appear in the order AddSeed reads them: name, size, hash.
std::string Link(const std::string& name, const std::string& size,
                 const std::string& hash = kHash) {
    return "ed2k://|file|" + name + "|" + size + "|" + hash + "|";
}

// A link either becomes one seed, numbered 1, with its decoded name split at the last extension,
// or it is dropped. The size must be a positive integer that fits a signed 64-bit value, the hash
// must not be empty, and every percent escape must be two hex digits.
TEST(AddSeed, AcceptsDecodesOrDropsEachLink) {
    struct Case {
        std::string link;
        bool accepted;
        std::string name, format;
        std::int64_t size;
    } cases[] = {
        {Link("movie.avi", "700"), true, "movie", ".avi", 700},
        {Link("Movie.AVI", "5"), true, "Movie", ".AVI", 5},
        {Link("a.avi.b.avi", "1"), true, "a.b", ".avi",
         1},                                             // every occurrence of the extension goes
        {Link("a+b.mkv", "1"), true, "a+b", ".mkv", 1},  // no '%': '+' stays
        {Link("a+b%21.mkv", "1"), true, "a b!", ".mkv", 1},  // with '%': '+' is a blank
        {Link("100%%.mkv", "1"), true, "100%", ".mkv", 1},
        {Link("%e4%b8%ad%E6%96%87.rmvb", "1"), true, Ansi("中文"), ".rmvb", 1},  // UTF-8
        {Link("%d6%d0%ce%c4.rmvb", "1"), true, "\xd6\xd0\xce\xc4", ".rmvb",
         1},                                                    // not UTF-8: as ANSI
        {Link("%f0%9f%98%80.mp4", "1"), true, "?", ".mp4", 1},  // lacking in the code page
        {Link("noext", "1"), true, "noext", "", 1},
        {Link("a.avi", "9223372036854775807"), true, "a", ".avi", 9223372036854775807LL},
        {Link("a%2.avi", "1"), false, "", "", 0},  // bad escape
        {Link("a%zz.avi", "1"), false, "", "", 0},
        {Link("a%.avi", "1"), false, "", "", 0},
        {Link("a.avi", ""), false, "", "", 0},
        {Link("a.avi", "0"), false, "", "", 0},
        {Link("a.avi", "-5"), false, "", "", 0},
        {Link("a.avi", "12x"), false, "", "", 0},
        {Link("a.avi", "9223372036854775808"), false, "", "", 0},  // beyond 64 bits
        {Link("a.avi", "1", ""), false, "", "", 0},                // empty hash
        {"ed2k://|file|a.avi|1", false, "", "", 0},                // too few fields
        {"ed2k://|file", false, "", "", 0},
        {"no bars at all", false, "", "", 0},
        {"", false, "", "", 0},
    };
    // A fresh state for each case keeps the duplicate-hash memory from affecting the next link.
    for (const auto& c : cases) {
        TSearchState state;
        state.AddSeed(c.link);
        ASSERT_EQ(state.SeedListLength(), c.accepted ? 1 : 0) << c.link;
        if (!c.accepted)
            continue;
        auto seed = state.GetSeed(0);
        ASSERT_TRUE(seed);
        EXPECT_EQ(seed->Number, 1);
        EXPECT_EQ(seed->Name, c.name) << c.link;
        EXPECT_EQ(seed->Format, c.format) << c.link;
        EXPECT_EQ(seed->Size, c.size) << c.link;
        EXPECT_EQ(seed->Link, c.link);
    }
}

// A link rejected for its size still marks its hash as seen, so a later valid link with that hash
// is dropped; a link rejected for a bad escape leaves its hash unseen. Numbers count accepted
// seeds only, so two.avi gets 2.
TEST(AddSeed, DuplicatesByHashAndTheSeenRule) {
    TSearchState state;
    std::string other = "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF";
    std::string third = "EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE";
    state.AddSeed(Link("one.avi", "10"));
    state.AddSeed(
        Link("again.mkv", "20", "0123456789ABCDEF0123456789ABCDEF"));  // same hash, other case
    state.AddSeed(Link("zero.avi", "0", other));                       // dropped, but seen
    state.AddSeed(Link("later.avi", "30", other));                     // so dropped too
    state.AddSeed(Link("bad%g.avi", "1", third));                      // dropped unseen
    state.AddSeed(Link("two.avi", "40", third));
    ASSERT_EQ(state.SeedListLength(), 2);
    EXPECT_EQ(state.GetSeed(0)->Name, "one");
    EXPECT_EQ(state.GetSeed(1)->Name, "two");
    EXPECT_EQ(state.GetSeed(1)->Number, 2);
    EXPECT_FALSE(state.GetSeed(2));
    EXPECT_FALSE(state.GetSeed(-1));

    // ClearSeeds restarts the numbers but keeps the hashes seen.
    state.ClearSeeds();
    EXPECT_EQ(state.SeedListLength(), 0);
    // one.avi's hash is still seen and is dropped, so only new.avi remains, renumbered from 1.
    state.AddSeed(Link("one.avi", "10"));
    state.AddSeed(Link("new.avi", "10", "DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD"));
    ASSERT_EQ(state.SeedListLength(), 1);
    EXPECT_EQ(state.GetSeed(0)->Number, 1);
}

// Uses the rhash tool on the PATH to make real links for files with blanks, '+' and Chinese names;
// HandleResultPage gives each link it finds to AddSeed.
TEST(AddSeed, NamesOfARealEd2kToolComeOutAsGbk) {
    test::TempDir dir;
    const std::vector<std::string> names = {"中文 电影 01.avi", "周末 愉快.mkv", "a b+c.rmvb"};
    std::string command = "cd '" + dir.path().string() + "' && rhash --ed2k-link";
    for (const auto& n : names) {
        dir.write(n, "content of " + n);
        command += " '" + n + "'";
    }
    // The pclose deleter closes the pipe and waits for rhash whenever the pointer leaves scope,
    // including on a failed assertion.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string output;
    std::array<char, 4096> buffer;
    // Reads until fread returns 0, collecting the whole output however long it is.
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
        output.append(buffer.data(), n);
    TSearchState state;
    HandleResultPage(output, [&](const std::string& link) { state.AddSeed(link); });
    ASSERT_EQ(state.SeedListLength(), 3) << output;
    EXPECT_EQ(state.GetSeed(0)->Name, Ansi("中文 电影 01"));  // %20 is a blank after decoding
    EXPECT_EQ(state.GetSeed(1)->Name, Ansi("周末 愉快"));
    EXPECT_EQ(state.GetSeed(1)->Format, ".mkv");
    EXPECT_EQ(state.GetSeed(2)->Name, "a b+c");  // rhash writes '+' as %2b
    EXPECT_EQ(state.GetSeed(2)->Size,
              static_cast<std::int64_t>(std::string("content of a b+c.rmvb").size()));
}

// Hashes of 32 'A's, 'B's and so on keep the four rows distinct, so they get numbers 1 to 4 in row
// order.
void FillForSorting(TSearchState& state) {
    const std::pair<const char*, const char*> rows[] = {
        {"beta.avi", "1000999"},
        {"Alpha.MKV", "999"},
        {"alpha2.avi", "1000000"},
        {"_x.rm", "5000"},
    };
    char hash = 'A';
    for (auto [name, size] : rows)
        state.AddSeed(Link(name, size, std::string(32, hash++)));
}

std::vector<int> Numbers(const TSearchState& state) {
    std::vector<int> out;
    for (int i = 0; i < state.SeedListLength(); ++i)
        out.push_back(state.GetSeed(i)->Number);
    return out;
}

TEST(SortByColumn, OrderFlipsOnEveryClickAndKeysFollowTheRules) {
    TSearchState state;
    FillForSorting(state);
    EXPECT_EQ(state.SortByColumn(1), 1);  // first click: ascending
    // Names: "_x" (0x5F) sorts after letters folded to upper case (0x41..0x5A).
    EXPECT_EQ(Numbers(state), (std::vector<int>{2, 3, 1, 4}));
    EXPECT_EQ(state.SortByColumn(0), -1);  // another column: descending
    EXPECT_EQ(Numbers(state), (std::vector<int>{4, 3, 2, 1}));
    // Format also compares with letters folded, so .avi, .AVI and .MKV come before .rm, leaving
    // .rm at index 3.
    EXPECT_EQ(state.SortByColumn(3), 1);
    EXPECT_EQ(state.GetSeed(3)->Format, ".rm");
    // Size compares by whole thousands: 1000999 and 1000000 both give 1000, 5000 gives 5 and 999
    // gives 0, so descending order ends with seeds 4 and then 2.
    EXPECT_EQ(state.SortByColumn(2), -1);
    EXPECT_EQ(state.GetSeed(2)->Number, 4);  // 5000 bytes: 5 thousands
    EXPECT_EQ(state.GetSeed(3)->Number, 2);  // 999 bytes: 0 thousands
    // 1,000,000 and 1,000,999 compare as equal.
    state.FSortColumn = 2;
    state.FSortOrder = 1;
    auto a = *state.GetSeed(0), b = *state.GetSeed(1);
    EXPECT_EQ(state.CompareSeeds(a, b), 0);
}

// Only a-z fold to upper case; every other byte compares by its unsigned value.
TEST(CompareSeedText, FoldsOnlyAsciiLetters) {
    EXPECT_EQ(CompareSeedText("abc", "ABC"), 0);
    EXPECT_LT(CompareSeedText("ab", "abc"), 0);
    EXPECT_GT(CompareSeedText("b", "A"), 0);
    EXPECT_NE(CompareSeedText("\xe4", "\xc4"), 0);   // no folding beyond a-z
    EXPECT_GT(CompareSeedText("\xb0\xa1", "z"), 0);  // bytes compare unsigned
}

TEST(SearchText, FormEncodingAndAddresses) {
    // Letters, digits and *@._-$!'() stay as they are, a blank becomes '+', and every other byte
    // becomes a lower-case %xx escape.
    EXPECT_EQ(FormEncode("aZ09*@._-$!'() +/|%"), "aZ09*@._-$!'()+%2b%2f%7c%25");
    EXPECT_EQ(FormEncode("\xe4\xb8\xad"), "%e4%b8%ad");
    // The hosts come from the environment; both variables are removed at the end of the test.
    setenv("LUMIO_APP_HOST", "app.test:81", 1);
    setenv("LUMIO_SEARCH_HOST", "search.test", 1);
    // The whole link is form encoded into the u parameter, so its blank becomes '+' and its ':',
    // '/' and '|' are escaped.
    EXPECT_EQ(DownloadRedirectAddress("ed2k://|file|a b.avi|1|H|"),
              "http://app.test:81/dll/down.asp?u=ed2k%3a%2f%2f%7cfile%7ca+b.avi%7c1%7cH%7c");
    // Leading and trailing blanks of the keyword become '+'; one address is built per page,
    // numbered from 1, and a zero or negative count builds none.
    auto pages = BuildPageAddresses(Ansi(" 中 x "), 3);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], "http://search.test//search/+%e4%b8%ad+x+?page=1&mode=auto");
    EXPECT_EQ(pages[2], "http://search.test//search/+%e4%b8%ad+x+?page=3&mode=auto");
    EXPECT_TRUE(BuildPageAddresses("x", 0).empty());
    EXPECT_TRUE(BuildPageAddresses("x", -4).empty());

    std::vector<std::string> opened;
    platform::SetOpenAddressHook([&](const std::string& a) { opened.push_back(a); });
    TSearchState state;
    state.AddSeed(Link("a.avi", "1"));
    // -1 stands for no selection and opens nothing, so only index 0 produces an address.
    state.OpenDownloadRedirect(-1);  // nothing selected
    state.OpenDownloadRedirect(0);
    platform::SetOpenAddressHook({});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], DownloadRedirectAddress(Link("a.avi", "1")));
    std::string played;
    // An index beyond the list never calls the callback, and an exception thrown by the callback
    // is caught inside PlaySeed.
    state.PlaySeed(5, [&](const std::string& l) { played = l; });
    EXPECT_EQ(played, "");
    state.PlaySeed(0, [&](const std::string& l) { played = l; });
    EXPECT_EQ(played, Link("a.avi", "1"));
    state.PlaySeed(0,
                   [](const std::string&) { throw std::runtime_error("no player"); });  // swallowed
    unsetenv("LUMIO_APP_HOST");
    unsetenv("LUMIO_SEARCH_HOST");
}

TEST(SearchRequest, KeywordChecks) {
    // Empty text and the ANSI placeholder both count as missing, but a single blank does not.
    EXPECT_TRUE(IsKeywordMissing(""));
    EXPECT_TRUE(IsKeywordMissing(Ansi(kKeywordPlaceholder)));
    EXPECT_FALSE(IsKeywordMissing(" "));
    const std::vector<std::string> keys = {"Bad", "", Ansi("禁词")};
    // Blocking ignores surrounding blanks and letter case but needs the whole keyword to match a
    // key, so "bad word" passes.
    EXPECT_TRUE(IsKeywordBlocked("  bAD\t", keys));
    EXPECT_TRUE(IsKeywordBlocked(Ansi(" 禁词 "), keys));
    EXPECT_TRUE(IsKeywordBlocked("   ", keys));  // the empty line blocks a blank keyword
    EXPECT_FALSE(IsKeywordBlocked("bad word", keys));
    // Case folding is by character: two GBK characters whose trail bytes are 'A' and 'a' differ.
    EXPECT_FALSE(SameTextIgnoringCase("\x81\x41", "\x81\x61"));
    // ParsePageCount accepts any integer, negatives included, and gives no value for empty,
    // fractional or oversized text.
    EXPECT_EQ(ParsePageCount("10"), 10);
    EXPECT_EQ(ParsePageCount("-3"), -3);
    EXPECT_FALSE(ParsePageCount(""));
    EXPECT_FALSE(ParsePageCount("1.5"));
    EXPECT_FALSE(ParsePageCount("99999999999"));
}

// BeginSearch leaves FKeyword untouched when the keyword is missing or when a search is busy. The
// blocked-keyword and bad-count checks store the keyword first. None of these four cases touches
// the seeds or FSearching.
TEST(SearchRequest, BeginSearchStopsBeforeChangingState) {
    auto state = std::make_shared<TSearchState>();
    state->FFilterKeys = {"blocked"};
    state->AddSeed(Link("kept.avi", "1"));
    EXPECT_EQ(BeginSearch(state, Ansi(kKeywordPlaceholder), "10", nullptr),
              SearchStart::MissingKeyword);
    EXPECT_EQ(state->FKeyword, "");
    EXPECT_EQ(BeginSearch(state, " Blocked ", "10", nullptr), SearchStart::BlockedKeyword);
    EXPECT_EQ(state->FKeyword, " Blocked ");
    EXPECT_EQ(BeginSearch(state, "fine", "ten", nullptr), SearchStart::BadPageCount);
    EXPECT_EQ(state->FKeyword, "fine");
    EXPECT_EQ(state->SeedListLength(), 1);
    EXPECT_FALSE(state->FSearching);
    state->FSearching = true;
    EXPECT_EQ(BeginSearch(state, "other", "10", nullptr), SearchStart::Busy);
    EXPECT_EQ(state->FKeyword, "fine");
}

TEST(SearchRequest, ProgressText) {
    TSearchState state;
    state.FKeyword = "kw";
    state.FSearching = true;
    state.FPageCount = 10;
    // With FPagesDone at its initial value, the tick reports Unchanged rather than a progress
    // text.
    EXPECT_EQ(BatchTimerTick(state).kind, BatchTick::Unchanged);
    struct Case {
        int done, count, percent;
    } cases[] = {{4, 10, 40}, {29, 100, 29}, {1, 3, 33}, {10, 10, 99}, {15, 10, 99}};
    for (auto c : cases) {
        state.FPagesDone = c.done;
        state.FPageCount = c.count;
        BatchTick tick = BatchTimerTick(state);
        EXPECT_EQ(tick.kind, BatchTick::Progress);
        EXPECT_EQ(tick.text, Ansi(kSearchingText) + std::to_string(c.percent) + "%");
    }
    // A page count of zero gives Unchanged instead of a percentage; once FSearching is false, the
    // tick reports Finished with the keyword as its text.
    state.FPageCount = 0;
    EXPECT_EQ(BatchTimerTick(state).kind, BatchTick::Unchanged);
    state.FSearching = false;
    EXPECT_EQ(BatchTimerTick(state).kind, BatchTick::Finished);
    EXPECT_EQ(BatchTimerTick(state).text, "kw");
}

// A missing file gives no keys. CR LF, LF and CR each end a line, and an empty line is kept as an
// empty key. A final line end adds no extra key, and blanks inside a line are kept.
TEST(LoadFilterKeys, LineEndingsAndEmptyLines) {
    test::TempDir dir;
    EXPECT_TRUE(LoadFilterKeys(dir.file("missing.dat")).empty());
    struct Case {
        std::string bytes;
        std::vector<std::string> keys;
    } cases[] = {
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"a\r\rb\r", {"a", "", "b"}},
        {" x \r\n" + Ansi("色情") + "\n", {" x ", Ansi("色情")}},
        {"\n", {""}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoadFilterKeys(dir.write("FilterKeyList.dat", c.bytes)), c.keys);
    }
}

}  // namespace
}  // namespace lumio::vidora
