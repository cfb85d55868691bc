/*
 * Turns the search bar's texts into a started search, and the timer's ticks into texts for the
 * keyword box. BeginSearch runs its checks in a fixed order and passes the page addresses to
 * StartSearch. StartSearch resets the shared TSearchState and starts the coordinator thread.
 * BatchTimerTick then reads FSearching and FPagesDone, which the workers move, until FSearching
 * drops. LoadFilterKeys supplies the FFilterKeys that the block check compares against.
 */
#include "SearchRequest.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "CodePage.h"
#include "ProgramDir.h"
#include "SearchUrlListThread.h"
#include "Settings.h"

namespace lumio::vidora {

bool IsKeywordMissing(std::string_view boxText) {
    // The placeholder is stored as UTF-8 and converted here, so that it can match the box's ANSI
    // text.
    return boxText.empty() || boxText == codepage::Ansi(kKeywordPlaceholder);
}

std::string TrimKeyword(std::string_view keyword) {
    // Every byte up to and including the blank counts as space, so tabs, CR and LF are trimmed
    // too.
    auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!keyword.empty() && isSpace(keyword.front()))
        keyword.remove_prefix(1);
    while (!keyword.empty() && isSpace(keyword.back()))
        keyword.remove_suffix(1);
    return std::string(keyword);
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
    if (a == b)
        return true;
    // Folded as characters, not bytes: a trail byte of a double-byte character may look like a
    // letter.
    std::u16string wa = codepage::AnsiToUtf16(a), wb = codepage::AnsiToUtf16(b);
    UErrorCode status = U_ZERO_ERROR;
    int result =
        u_strCaseCompare(reinterpret_cast<const UChar*>(wa.data()), static_cast<int32_t>(wa.size()),
                         reinterpret_cast<const UChar*>(wb.data()), static_cast<int32_t>(wb.size()),
                         U_FOLD_CASE_DEFAULT, &status);
    // A failing compare status answers false, so such a key does not block.
    return U_SUCCESS(status) && result == 0;
}

bool IsKeywordBlocked(std::string_view keyword, const std::vector<std::string>& filterKeys) {
    // Only the keyword is trimmed; keys are compared exactly as loaded, so a key with trailing
    // blanks never matches.
    const std::string trimmed = TrimKeyword(keyword);
    for (const auto& key : filterKeys) {
        if (SameTextIgnoringCase(key, trimmed))
            return true;
    }
    return false;
}

std::optional<int> ParsePageCount(std::string_view text) {
    // A leading '+' is skipped because from_chars accepts only '-': "+12" gives 12.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "12a" and "" give none, and so does a value outside int.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::vector<std::string> BuildPageAddresses(std::string_view keyword, int pageCount) {
    std::vector<std::string> addresses;
    if (pageCount < 1)
        return addresses;
    // Built once; for pageCount 2 the list holds prefix + "1&mode=auto" and prefix +
    // "2&mode=auto".
    const std::string prefix = "http://" + settings::SearchHost() + "//search/" +
                               FormEncode(codepage::AnsiToUtf8(keyword)) + "?page=";
    addresses.reserve(static_cast<size_t>(pageCount));
    for (int p = 1; p <= pageCount; ++p)
        addresses.push_back(prefix + std::to_string(p) + "&mode=auto");
    return addresses;
}

void StartSearch(const std::shared_ptr<TSearchState>& state, std::vector<std::string> addresses,
                 int pageCount, std::shared_ptr<platform::Dispatcher> dispatcher, int workers) {
    if (!dispatcher)  // the workers' end notifications must run on the window thread
        throw std::invalid_argument("a search needs the window's dispatcher");
    // Everything the timer reads is reset before the coordinator starts. FPagesDone at 0 keeps
    // BatchTimerTick at Unchanged until the first cycle ends.
    state->FPageCount = pageCount;
    state->FPagesDone.store(0);
    state->FSearching.store(true);
    {
        std::lock_guard lock(SearchLock());
        state->FSeenHashes.clear();
    }
    // Called after the lock block has closed, because ClearSeeds takes SearchLock itself and
    // std::mutex is not recursive.
    state->ClearSeeds();
    platform::WorkerThread::Start<TSearchUrlList>(std::move(dispatcher), state,
                                                  std::move(addresses), workers);
}

SearchStart BeginSearch(const std::shared_ptr<TSearchState>& state, std::string_view boxText,
                        std::string_view pageText,
                        std::shared_ptr<platform::Dispatcher> dispatcher) {
    // Busy is checked first, so a click during a search changes nothing, not even FKeyword.
    if (state->FSearching.load())
        return SearchStart::Busy;
    if (IsKeywordMissing(boxText))
        return SearchStart::MissingKeyword;
    // Stored before the block check, so a blocked or bad-count click still leaves FKeyword set for
    // the window.
    state->FKeyword = std::string(boxText);
    if (IsKeywordBlocked(state->FKeyword, state->FFilterKeys))
        return SearchStart::BlockedKeyword;
    std::optional<int> pages = ParsePageCount(pageText);
    if (!pages)
        return SearchStart::BadPageCount;
    StartSearch(state, BuildPageAddresses(state->FKeyword, *pages), *pages, std::move(dispatcher));
    return SearchStart::Started;
}

BatchTick BatchTimerTick(const TSearchState& state) {
    if (!state.FSearching.load())
        return {BatchTick::Finished, state.FKeyword};
    const std::int64_t done = state.FPagesDone.load(), count = state.FPageCount;
    if (done <= 0 || count <= 0)
        return {BatchTick::Unchanged, {}};
    // Capped at 99 so that 100% never shows while the search runs: 3 of 4 pages gives 75, and 4 of
    // 4 gives 99 until FSearching drops.
    const std::int64_t percent = std::min<std::int64_t>(done * 100 / count, 99);
    return {BatchTick::Progress, codepage::Ansi(kSearchingText) + std::to_string(percent) + "%"};
}

std::vector<std::string> LoadFilterKeys(const std::string& path) {
    std::vector<std::string> keys;
    if (!platform::FileExists(path))
        return keys;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw std::runtime_error("cannot read " + path);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            keys.push_back(text.substr(start));
            break;
        }
        keys.push_back(text.substr(start, end - start));
        // A CR directly followed by LF ends one line; any other break is one byte. "a\r\nb\n"
        // gives "a" and "b", and "a\n\nb" gives "a", "" and "b". No empty key follows a final
        // break.
        start =
            end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return keys;
}

}  // namespace lumio::vidora
