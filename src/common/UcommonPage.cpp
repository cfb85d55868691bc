// Page fetch and ed2k link extraction.

#include <map>
#include <memory>
#include <mutex>

#include "BytePattern.h"
#include "CodePage.h"
#include "HttpClient.h"
#include "Settings.h"
#include "Ucommon.h"

namespace lumio {
namespace {

using namespace std::chrono_literals;

constexpr char kWhitespacePattern[] = "\\s";
constexpr char kTagsPattern[] = "\\<[^<>]*\\>|&nbsp;";
constexpr char kEd2kLinkPattern[] =
    "(?i)ed2k://"
    "\\|file\\|[^\"<>|=]*(\\.(avi|wmv|mkv|rmvb|rm|mp4|mpg|mpeg|flv|3gp|asf))\\|(\\d*)\\|(\\w{32})"
    "\\|";
constexpr char kVideoPagePatternHead[] = "(?i)http\\:\\/\\/";
constexpr char kVideoPagePatternTail[] = "\\/u[\\d]*\\/v\\_([\\w]*)\\.html";

// The patterns are compiled once and shared; every search has its own match data. They are never
// destroyed, so that a worker still ending while the process exits finds them intact.
const BytePattern& WhitespacePattern() {
    static const BytePattern& pattern = *new BytePattern(kWhitespacePattern);
    return pattern;
}
const BytePattern& TagsPattern() {
    static const BytePattern& pattern = *new BytePattern(kTagsPattern);
    return pattern;
}
const BytePattern& Ed2kLinkPattern() {
    static const BytePattern& pattern = *new BytePattern(kEd2kLinkPattern);
    return pattern;
}

// The play-page host is a setting that tests change at run time, so one compiled pattern is kept
// per host seen. Null when the host makes the pattern invalid.
std::shared_ptr<const BytePattern> VideoPagePattern() {
    static auto& mutex = *new std::mutex;
    static auto& byHost = *new std::map<std::string, std::shared_ptr<const BytePattern>>;
    const std::string host = settings::PlayPageHost();
    std::lock_guard lock(mutex);
    auto found = byHost.find(host);
    if (found != byHost.end())
        return found->second;
    std::shared_ptr<const BytePattern> pattern;
    try {
        // The host goes into the pattern as it stands: its dots match any character.
        pattern = std::make_shared<const BytePattern>(std::string(kVideoPagePatternHead) + host +
                                                      kVideoPagePatternTail);
    } catch (const std::exception&) {
        // A host that breaks the pattern recognises no page.
    }
    byHost.emplace(host, pattern);
    return pattern;
}

// UTF-8 to ANSI with plain ASCII copied as it stands (it is the same in every ANSI code page);
// only the stretches around other characters go through the converter. Empty when a stretch
// cannot be converted.
std::string Utf8PageToAnsi(std::string_view utf8) {
    constexpr size_t kJoinGap = 64;  // short ASCII gaps are converted with their neighbours
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    const size_t n = utf8.size();
    auto isAscii = [&](size_t k) { return static_cast<unsigned char>(utf8[k]) < 0x80; };
    while (i < n) {
        size_t start = i;
        while (i < n && isAscii(i))
            ++i;
        out.append(utf8.data() + start, i - start);
        if (i == n)
            break;
        start = i;
        size_t end = i;
        for (;;) {
            while (end < n && !isAscii(end))
                ++end;
            size_t next = end;
            while (next < n && next - end < kJoinGap && isAscii(next))
                ++next;
            if (next < n && !isAscii(next)) {
                end = next;
                continue;
            }
            break;
        }
        std::string converted = codepage::Utf8ToAnsi(utf8.substr(start, end - start));
        if (converted.empty())
            return {};
        out += converted;
        i = end;
    }
    return out;
}

}  // namespace

std::string DecodePageBody(std::string_view body) {
    if (body.empty())
        return {};
    if (codepage::IsValidUtf8(body)) {
        std::string text = Utf8PageToAnsi(body);
        if (!text.empty())
            return text;
    }
    // Not UTF-8: the bytes are ANSI text already; widening and narrowing them again turns
    // sequences the code page does not know into '?', as the wide text would hold them.
    return codepage::Utf16ToAnsi(codepage::AnsiToUtf16(body));
}

std::string HttpGetPageAnsi(std::string_view address, const std::atomic<bool>* abort) {
    try {
        platform::HttpRequest request;
        request.url = std::string(address);
        request.readTimeout = 8000ms;
        request.followRedirects = true;
        request.maxRedirects = 14;
        request.maxBodyBytes = kMaxPageBytes;
        request.abort = abort;
        request.headers = {
            {"Accept",
             "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
             "*/*"},
            {"Accept-Language", "zh-cn"},
            {"Content-Type", "application/x-www-form-urlencoded"},
            {"User-Agent",
             "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; Maxthon; .NET CLR 1.1.4322)"},
        };
        platform::HttpResponse response = platform::HttpGet(request);
        if (!response.Success())
            return {};
        return DecodePageBody(response.body);
    } catch (...) {
        return {};  // a failed fetch is an empty page, by contract
    }
}

std::u16string HttpGetPage(std::string_view address, const std::atomic<bool>* abort) {
    return codepage::AnsiToUtf16(HttpGetPageAnsi(address, abort));
}

std::string RemoveWhitespaceAnsi(std::string_view ansi) {
    return WhitespacePattern().RemoveAll(ansi);
}

std::u16string RemoveWhitespace(std::u16string_view text) {
    return codepage::AnsiToUtf16(RemoveWhitespaceAnsi(codepage::Utf16ToAnsi(text)));
}

std::string RemoveHtmlTagsAnsi(std::string_view ansi) {
    return TagsPattern().RemoveAll(ansi);
}

std::u16string RemoveHtmlTags(std::u16string_view text) {
    return codepage::AnsiToUtf16(RemoveHtmlTagsAnsi(codepage::Utf16ToAnsi(text)));
}

std::vector<std::string> FindEd2kLinksAnsi(std::string_view ansi) {
    std::vector<std::string> links;
    BytePattern::Searcher searcher(Ed2kLinkPattern(), ansi);
    BytePattern::Match m;
    size_t from = 0;
    while (searcher.Next(from, m)) {
        links.emplace_back(ansi.substr(m.begin, m.end - m.begin));
        from = m.end;
    }
    return links;
}

std::vector<std::string> FindEd2kLinks(std::u16string_view text) {
    return FindEd2kLinksAnsi(codepage::Utf16ToAnsi(text));
}

std::string ExtractVideoPageIdAnsi(std::string_view ansi) {
    auto pattern = VideoPagePattern();
    if (!pattern)
        return {};
    BytePattern::Searcher searcher(*pattern, ansi);
    BytePattern::Match m;
    if (!searcher.Next(0, m))
        return {};
    return std::string(m.Group(ansi, 1));
}

std::string ExtractVideoPageId(std::u16string_view text) {
    return ExtractVideoPageIdAnsi(codepage::Utf16ToAnsi(text));
}

void HandleResultPage(std::string_view pageAnsi,
                      const std::function<void(const std::string&)>& addLink) {
    if (pageAnsi.empty())
        return;
    for (const std::string& link : FindEd2kLinksAnsi(RemoveWhitespaceAnsi(pageAnsi)))
        addLink(link);
}

}  // namespace lumio
