/*
 * Tests the page-scraping helpers. These cover ed2k link matching in ANSI and wide text,
 * whitespace and HTML tag removal, and HandleResultPage's per-link callback. They also cover video
 * page id extraction against a host read from an environment variable, and HttpGetPage fetching
 * from a local FixtureServer. Each wide-string form must agree with its ANSI form through the
 * codepage conversions. The HTTP tests share one server started once per suite, and each test sets
 * the paths it fetches.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <memory>
#include <thread>

#include "CodePage.h"
#include "FixtureServer.h"
#include "TempDir.h"
#include "Ucommon.h"

namespace lumio {
namespace {

using namespace std::chrono_literals;
using codepage::Ansi;
using test::FixtureServer;

// 32 hex digits in mixed case, the length the link pattern requires; one case takes a digit away
// and adds one to show both bounds.
const std::string kHash = "0123456789abcdef0123456789ABCDEF";

std::string Link(const std::string& name, const std::string& size = "1000",
                 const std::string& hash = kHash) {
    return "ed2k://|file|" + name + "|" + size + "|" + hash + "|";
}

TEST(FindEd2kLinks, PatternCases) {
    // A link matches only with a video extension as its last suffix, a decimal size that may be
    // empty, exactly 32 hash characters (an underscore is accepted) and a closing bar. Names may
    // not contain '=' or '"'. Matching ignores case, and NUL or 0xFF bytes around a link do not
    // stop the search.
    struct Case {
        std::string text;
        std::vector<std::string> links;
    } cases[] = {
        {"<a href=\"" + Link("a.avi") + "/\">x</a>",
         {Link("a.avi")}},  // the closing '/' is not taken
        {"ED2K://|FILE|MOVIE.AVI|5|" + kHash + "|", {"ED2K://|FILE|MOVIE.AVI|5|" + kHash + "|"}},
        {Link("a.zip"), {}},
        {Link("a.rm") + Link("b.rmvb"), {Link("a.rm"), Link("b.rmvb")}},
        {Link("a=b.avi") + Link("a\"b.avi"), {}},
        {Link("a.avi", ""), {Link("a.avi", "")}},  // empty size still matches
        {Link("a.avi", "1", kHash.substr(1)) + Link("a.avi", "1", kHash + "0"), {}},  // 31, 33
        {Link("x.mkv") + "text" + Link("x.mkv"), {Link("x.mkv"), Link("x.mkv")}},
        {Link("part.avi.mkv"), {Link("part.avi.mkv")}},
        {Link("part.mkv.zip"), {}},
        {Link(".avi"), {Link(".avi")}},  // empty name
        {Link("a.avi", "12a"), {}},
        {Link("a.avi", "1", "0123456789_bcdef0123456789ABCDEF"),
         {Link("a.avi", "1", "0123456789_bcdef0123456789ABCDEF")}},
        {Link(Ansi("中文电影") + "01.mp4"), {Link(Ansi("中文电影") + "01.mp4")}},
        {std::string("\0\0", 2) + Link("n.flv") + std::string("\xff\0", 2), {Link("n.flv")}},
        {"ed2k://|file|a.avi|1|" + kHash, {}},  // no closing bar
        {"", {}},
    };
    // Index 13, reused after the loop, is the case with a non-ASCII name, so the wide-to-ANSI path
    // is tried on multibyte text.
    for (const auto& c : cases) {
        EXPECT_EQ(FindEd2kLinksAnsi(c.text), c.links) << c.text;
    }
    // The wide form narrows first and gives the same links.
    EXPECT_EQ(FindEd2kLinks(codepage::AnsiToUtf16(cases[13].text)), cases[13].links);
}

TEST(FindEd2kLinks, EveryExtensionInAnyCase) {
    // Eleven extensions, each tried in lower and upper case; the mp3 link afterwards shows audio
    // extensions are left out.
    for (const char* ext :
         {"avi", "wmv", "mkv", "rmvb", "rm", "mp4", "mpg", "mpeg", "flv", "3gp", "asf"}) {
        std::string upper;
        for (const char* p = ext; *p; ++p)
            upper += static_cast<char>(std::toupper(*p));
        for (const std::string& e : {std::string(ext), upper}) {
            auto links = FindEd2kLinksAnsi(Link("name." + e));
            ASSERT_EQ(links.size(), 1u) << e;
        }
    }
    EXPECT_TRUE(FindEd2kLinksAnsi(Link("name.mp3")).empty());
}

TEST(RemovePatterns, WhitespaceAndTags) {
    // Space, tab, CR, LF and form feed are all removed.
    EXPECT_EQ(RemoveWhitespaceAnsi(" a\tb\r\nc\fd\n "), "abcd");
    EXPECT_EQ(RemoveWhitespaceAnsi(Ansi("中 文")), Ansi("中文"));
    EXPECT_EQ(RemoveWhitespace(u" \u4E2D\t\u6587 "), u"\u4E2D\u6587");
    // Only the lower-case &nbsp; entity is dropped; the upper-case one stays.
    EXPECT_EQ(RemoveHtmlTagsAnsi("<b>bold</b>&nbsp;x&NBSP;<a <b>c>"),
              "boldx&NBSP;<a c>");  // one pass: what a removal leaves is not looked at again
    EXPECT_EQ(RemoveHtmlTags(u"<p>\u4E2D</p>"), u"\u4E2D");
    // Characters the code page lacks come back as '?'.
    EXPECT_EQ(RemoveWhitespace(u"\U0001F600 x"), u"?x");
}

TEST(HandleResultPage, LinksWithoutTheirWhitespaceInPageOrder) {
    // The first link is broken by CRLF and spaces inside an href and followed by '/'. The expected
    // output shows whitespace removed before matching and the '/' left out.
    std::string page = "<html>\r\n<a href=\"ed2k://|file|my \r\n movie.avi|\r\n700|" + kHash +
                       "|/\">a</a>\n" + Link("two.mkv") + "\n" + Link("my movie.avi") + "</html>";
    std::vector<std::string> got;
    HandleResultPage(page, [&](const std::string& link) { got.push_back(link); });
    // Links come back in page order; a repeated link is reported again, not merged.
    EXPECT_EQ(got, (std::vector<std::string>{Link("mymovie.avi", "700"), Link("two.mkv"),
                                             Link("mymovie.avi")}));
    got.clear();
    // An empty page gives no callback at all.
    HandleResultPage("", [&](const std::string& link) { got.push_back(link); });
    EXPECT_TRUE(got.empty());
}

TEST(FindEd2kLinks, FindsLinksOfARealEd2kTool) {
    test::TempDir dir;
    const std::vector<std::string> names = {"中文 电影 01.avi", "a b c.rmvb", "周末.MKV"};
    // rhash prints one ed2k link per file. Names with spaces and Chinese characters check that the
    // tool's percent-encoded output is recognised.
    std::string command = "cd '" + dir.path().string() + "' && rhash --ed2k-link";
    for (size_t i = 0; i < names.size(); ++i) {
        // Sizes of 1000, 2000 and 3000 bytes let each link be told apart by its size field.
        dir.write(names[i], std::string(1000 * (i + 1), 'v'));
        command += " '" + names[i] + "'";
    }
    // pclose as deleter closes the pipe on every exit path, including a failed ASSERT.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string output;
    std::array<char, 4096> buffer;
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
        output.append(buffer.data(), n);
    std::vector<std::string> links;
    // Wrapping the output in <pre> puts it through the same tag and whitespace handling as a page.
    HandleResultPage("<pre>" + output + "</pre>",
                     [&](const std::string& l) { links.push_back(l); });
    ASSERT_EQ(links.size(), 3u) << output;
    // rfind at position 0 tests for a prefix; only the part up to the size is compared, not the
    // hash.
    EXPECT_EQ(
        links[0].rfind("ed2k://|file|%e4%b8%ad%e6%96%87%20%e7%94%b5%e5%bd%b1%2001.avi|1000|", 0),
        0u)
        << links[0];
    EXPECT_EQ(links[1].rfind("ed2k://|file|a%20b%20c.rmvb|2000|", 0), 0u) << links[1];
    // The third link is checked only for its upper-case extension followed by the size.
    EXPECT_NE(links[2].find(".MKV|3000|"), std::string::npos) << links[2];
    for (const auto& l : links)
        EXPECT_EQ(l.back(), '|');
}

class VideoPageTest : public ::testing::Test {
protected:
    // The play-page host comes from this variable; each test sets it and clears it afterwards so
    // no other test sees it.
    void SetUp() override { setenv("LUMIO_PLAYPAGE_HOST", "v.example.com", 1); }
    void TearDown() override { unsetenv("LUMIO_PLAYPAGE_HOST"); }
};

TEST_F(VideoPageTest, ExtractVideoPageId) {
    // Scheme, host and .html match without regard to case, while the id is returned as written.
    // Text may surround the URL. https, another host, .htm or an empty id give an empty result.
    struct Case {
        const char* text;
        const char* id;
    } cases[] = {
        {"http://v.example.com/u123/v_abcXYZ.html", "abcXYZ"},
        {"http://v.example.com/u/v_abc_1.html", "abc_1"},
        {"HTTP://V.EXAMPLE.COM/U1/V_Abc.HTML", "Abc"},
        {"go to http://v.example.com/u9/v_zz.html?from=x now", "zz"},
        {"http://vXexampleYcom/u1/v_q.html", "q"},  // the host's dots match any character
        {"http://other.example.com/u1/v_abc.html", ""},
        {"http://v.example.com/u1/v_abc.htm", ""},
        {"http://v.example.com/u1/v_.html", ""},
        {"https://v.example.com/u1/v_abc.html", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractVideoPageIdAnsi(c.text), c.id) << c.text;
        // The wide form must agree with the ANSI form on every case.
        EXPECT_EQ(ExtractVideoPageId(codepage::AnsiToUtf16(c.text)), c.id) << c.text;
    }
    setenv("LUMIO_PLAYPAGE_HOST", "play.test:8080", 1);  // the host is read on every call
    EXPECT_EQ(ExtractVideoPageIdAnsi("http://play.test:8080/u1/v_k.html"), "k");
    setenv("LUMIO_PLAYPAGE_HOST", "bad(host", 1);  // a host that breaks the pattern finds nothing
    EXPECT_EQ(ExtractVideoPageIdAnsi("http://bad(host/u1/v_k.html"), "");
}

class HttpGetPageTest : public ::testing::Test {
protected:
    // One server serves the whole suite, created before its first test and destroyed after its
    // last; the static pointer is how the test bodies reach it.
    static void SetUpTestSuite() { server_ = std::make_unique<FixtureServer>(); }
    static void TearDownTestSuite() { server_.reset(); }
    static std::unique_ptr<FixtureServer> server_;
};
std::unique_ptr<FixtureServer> HttpGetPageTest::server_;

TEST_F(HttpGetPageTest, DecodesUtf8AndAnsiPagesToTheSameText) {
    const std::string text = "<p>中文电影 ok</p>";
    // The same text served as UTF-8 and as ANSI bytes must decode to identical UTF-16, so the
    // fetch has to tell the two encodings apart.
    server_->Set("/utf8", text);
    server_->Set("/gbk", Ansi(text));
    const std::u16string expected = codepage::Utf8ToUtf16(text);
    EXPECT_EQ(HttpGetPage(server_->Url("/utf8")), expected);
    EXPECT_EQ(HttpGetPage(server_->Url("/gbk")), expected);
    EXPECT_EQ(HttpGetPageAnsi(server_->Url("/gbk")), Ansi(text));

    // Characters outside the code page become '?'; so do bytes that are neither UTF-8 nor ANSI.
    server_->Set("/emoji", "a\xF0\x9F\x98\x80z");
    EXPECT_EQ(HttpGetPage(server_->Url("/emoji")), u"a?z");
    server_->Set("/binary", std::string("a\0\xff", 3));
    std::u16string binary = HttpGetPage(server_->Url("/binary"));
    // The NUL byte stays inside the result rather than ending it, and the 0xFF byte does not come
    // through as U+00FF.
    EXPECT_EQ(binary.substr(0, 2), std::u16string(u"a\0", 2));
    EXPECT_EQ(binary.find(u'\xff'), std::u16string::npos);
    // An empty body gives an empty string.
    EXPECT_EQ(HttpGetPage(server_->Url("/text?s=")), u"");
}

TEST_F(HttpGetPageTest, FailuresGiveEmptyText) {
    // Error statuses and a 302 are failures. Fifteen redirects are one too many, while fourteen
    // below are followed. A body one byte over 8 MiB sent without a Content-Length exceeds the
    // size bound.
    for (std::string target :
         {"/text?s=x&status=404", "/text?s=x&status=500", "/text?s=x&status=302",
          "/redirect?n=15&to=/text%3Fs%3Dy", "/big?size=8388609&cl=none"}) {
        EXPECT_EQ(HttpGetPage(server_->Url(target)), u"") << target;
    }
    EXPECT_EQ(HttpGetPage(server_->Url("/redirect?n=14&to=/text%3Fs%3Dy")), u"y");
    // Port 1 on loopback refuses the connection, and text with no scheme cannot be fetched; both
    // give empty text.
    EXPECT_EQ(HttpGetPage("http://127.0.0.1:1/"), u"");
    EXPECT_EQ(HttpGetPage("no address at all"), u"");
    // An abort flag already set before the call makes the fetch give up instead of waiting out the
    // five-second stall.
    std::atomic<bool> abort{true};
    EXPECT_EQ(HttpGetPage(server_->Url("/text?s=x&stall=5000"), &abort), u"");
}

TEST_F(HttpGetPageTest, SendsTheBrowserHeadersAndThePathAsItStands) {
    server_->Requests(true);
    // A doubled leading slash, percent escapes and a '+' must reach the server unchanged, neither
    // normalised nor re-encoded.
    HttpGetPage(server_->Url("//search/%e4%b8%ad+x?page=3&mode=auto"));
    std::string log = server_->RequestLogText(true);
    for (const char* line : {
             "GET //search/%e4%b8%ad+x?page=3&mode=auto\n",
             "  Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
             "application/x-shockwave-flash, */*\n",
             "  Accept-Language: zh-cn\n",
             "  Content-Type: application/x-www-form-urlencoded\n",
             "  User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; Maxthon; .NET "
             "CLR 1.1.4322)\n",
         }) {
        // Each header line must appear somewhere in the log; their order is not checked.
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    }
}

TEST_F(HttpGetPageTest, AStalledReadEndsAfterEightSeconds) {
    auto start = std::chrono::steady_clock::now();
    // The server sends part of the body and then stays silent for 20 seconds. The fetch must
    // return empty text after about eight seconds, hence the bounds of 7.9 and 10 seconds.
    EXPECT_EQ(HttpGetPage(server_->Url("/big?size=1000&midstall=20000")), u"");
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 7900ms);
    EXPECT_LT(took, 10s);
}

}  // namespace
}  // namespace lumio
