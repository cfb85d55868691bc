// The demo network against the system's own page fetch and link extraction: what the search and
// the video tab will find on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <regex>
#include <set>
#include <string>

#include "CodePage.h"
#include "DemoNetwork.h"
#include "SearchState.h"
#include "Settings.h"
#include "TestPaths.h"
#include "Ucommon.h"

namespace lumio::test {
namespace {

// Keyword is form-encoded from UTF-8; the path keeps its double slash and asks for the given page
// in auto mode.
std::string SearchPageAddress(const std::string& keywordUtf8, int page) {
    return "http://" + settings::SearchHost() + "//search/" + vidora::FormEncode(keywordUtf8) +
           "?page=" + std::to_string(page) + "&mode=auto";
}

// Asks the demo site script how many distinct results the keyword has over that many pages and
// reads the first output line; -1 when the script cannot be run or prints nothing.
int ExpectedResults(const std::string& keyword, int pages) {
    std::string command = std::string(kPython) + " " + kSourceDir +
                          "/tools/demo/demo_site.py --expect '" + keyword + "' " +
                          std::to_string(pages);
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char line[64] = {};
    bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    return read ? std::atoi(line) : -1;
}

class DemoNetworkTest : public ::testing::Test {
protected:
    // Each test starts with the network's settings exported.
    void SetUp() override { network_.Export(); }
    DemoNetwork network_;
};

TEST_F(DemoNetworkTest, SearchPagesHoldTheLinksTheSiteCounts) {
    for (const std::string keyword : {"电影", "hello world"}) {
        SCOPED_TRACE(keyword);
        std::set<std::string> hashes;
        int pagesWithLinks = 0;
        // Fifteen pages are fetched, more than the site fills, so trailing pages without links are
        // skipped and counted out.
        for (int page = 1; page <= 15; ++page) {
            const std::string text = HttpGetPageAnsi(SearchPageAddress(keyword, page));
            ASSERT_FALSE(text.empty()) << "page " << page;
            std::vector<std::string> links;
            HandleResultPage(text, [&](const std::string& link) { links.push_back(link); });
            if (links.empty())
                continue;
            ++pagesWithLinks;
            // Ten video links a page, the zip file left out; the keyword in the names survives
            // the UTF-8 pages and the GBK ones alike (whitespace is gone from the names).
            EXPECT_EQ(links.size(), 10u) << "page " << page;
            // The expected name is the keyword in the ANSI code page with spaces dropped, e.g.
            // "hello world" becomes "helloworld".
            std::string name = codepage::Ansi(keyword);
            name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
            EXPECT_NE(links[0].find(name), std::string::npos) << links[0];
            // Only the first ten pages feed the hash set, to match ExpectedResults(keyword, 10).
            if (page <= 10) {
                for (const std::string& link : links) {
                    // A link has six "|" fields; a hash in field 4 counts only when field 3 is a
                    // positive number.
                    auto parts = SplitString("|", link);
                    ASSERT_EQ(parts.size(), 6u) << link;
                    if (!parts[3].empty() && std::stoll(parts[3]) > 0) {
                        // Uppercasing folds hashes that differ only in letter case into one set
                        // entry.
                        std::string hash = parts[4];
                        for (char& c : hash)
                            c = static_cast<char>(std::toupper(c));
                        hashes.insert(hash);
                    }
                }
            }
        }
        // Between 5 and 12 of the 15 pages must carry links.
        EXPECT_GE(pagesWithLinks, 5);
        EXPECT_LE(pagesWithLinks, 12);
        EXPECT_EQ(static_cast<int>(hashes.size()), ExpectedResults(keyword, 10));
    }
}

TEST_F(DemoNetworkTest, PortalLinksOpenPlayPagesOfThePlayPageHost) {
    // Captures the address of each link written exactly as href then target="_blank".
    const std::regex newWindowLink("href=\"([^\"]+)\" target=\"_blank\"");
    for (const char* path : {"/", "/dsj/", "/dy/", "/zy/"}) {
        SCOPED_TRACE(path);
        const std::string page = HttpGetPageAnsi("http://" + settings::PortalHost() + path);
        ASSERT_FALSE(page.empty());
        int playPages = 0;
        int others = 0;
        for (std::sregex_iterator it(page.begin(), page.end(), newWindowLink), end; it != end;
             ++it) {
            const std::string address = (*it)[1];
            // An address without a video page id is not a play page; every play page must also
            // fetch non-empty.
            if (ExtractVideoPageIdAnsi(address).empty()) {
                ++others;
            } else {
                ++playPages;
                EXPECT_FALSE(HttpGetPageAnsi(address).empty()) << address;
            }
        }
        // Each portal page needs at least six play pages and exactly one other new-window link.
        EXPECT_GE(playPages, 6);
        EXPECT_EQ(others, 1);  // "more" opens another category page, not a play page
    }
}

// Home must call Play with an ed2k link, the apps page man_apps, and the download redirect must
// echo the encoded address.
TEST_F(DemoNetworkTest, HomeAndApplicationsPagesCallThePageScriptingObject) {
    const std::string home = HttpGetPageAnsi("http://" + settings::AppHost() + "/");
    const std::string apps = HttpGetPageAnsi("http://" + settings::AppHost() + "//Apps/");
    EXPECT_NE(home.find("window.external.Play('ed2k://|file|"), std::string::npos);
    EXPECT_NE(apps.find("window.external.man_apps("), std::string::npos);
    const std::string redirect =
        HttpGetPageAnsi("http://" + settings::AppHost() +
                        "/dll/down.asp?u=" + vidora::FormEncode("ed2k://|file|a"));
    EXPECT_NE(redirect.find("ed2k://|file|a"), std::string::npos);
}

}  // namespace
}  // namespace lumio::test
