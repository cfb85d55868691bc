#pragma once

// The request side of the search page, without anything that draws: what SearchButtonClick and
// BatchTimerTimer decide, for the window to show. Texts are ANSI bytes unless said otherwise.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Dispatcher.h"
#include "SearchState.h"

namespace lumio::vidora {

// UI texts of the search bar, in UTF-8 (the window converts them).
inline constexpr char kKeywordPlaceholder[] = "请输入搜索关键词";
inline constexpr char kBlockedKeywordText[] = "该关键词已被屏蔽，禁止搜索与色情、政治相关的敏感词";
inline constexpr char kWarningCaption[] = "警告";
inline constexpr char kSearchingText[] = "正在玩命搜索中，请稍候...";
inline constexpr int kSearchWorkers = 5;

enum class SearchStart {
    Started,         // the search runs: show kSearchingText, disable the button, start BatchTimer
    MissingKeyword,  // warn kKeywordPlaceholder, focus the keyword box; nothing changed
    BlockedKeyword,  // warn kBlockedKeywordText; only FKeyword changed
    BadPageCount,    // the page count is not a whole number: show the conversion error
    Busy,            // a search is still running: nothing changed
};

// SearchButtonClick without its UI: boxText is the keyword box's text and pageText the depth
// box's, both ANSI. For Started and BadPageCount the window also appends FKeyword to the box's
// drop-down list unless it holds it already (SameTextIgnoringCase).
SearchStart BeginSearch(const std::shared_ptr<TSearchState>& state, std::string_view boxText,
                        std::string_view pageText,
                        std::shared_ptr<platform::Dispatcher> dispatcher);

// The steps of BeginSearch, for callers that need them one by one.
bool IsKeywordMissing(std::string_view boxText);  // empty, or the placeholder
// Blanks and control characters removed at both ends.
std::string TrimKeyword(std::string_view keyword);
// The trimmed keyword equals a line of filterKeys, letter case ignored.
bool IsKeywordBlocked(std::string_view keyword, const std::vector<std::string>& filterKeys);
bool SameTextIgnoringCase(std::string_view a, std::string_view b);
// A whole decimal number (optional sign, 32-bit), else none.
std::optional<int> ParsePageCount(std::string_view text);
// "http://" + search host + "//search/" + form-encoded UTF-8 keyword + "?page=" + p + "&mode=auto"
// for p = 1 .. pageCount; none for a count below 1.
std::vector<std::string> BuildPageAddresses(std::string_view keyword, int pageCount);
// Counters set, FSeenHashes emptied, ClearSeeds, and the coordinator started with `workers`.
// dispatcher (required) runs the workers' end notifications on the window thread.
void StartSearch(const std::shared_ptr<TSearchState>& state, std::vector<std::string> addresses,
                 int pageCount, std::shared_ptr<platform::Dispatcher> dispatcher,
                 int workers = kSearchWorkers);

// What a tick of BatchTimer does.
struct BatchTick {
    enum Kind {
        Unchanged,  // searching, no cycle done yet: leave the box as it is
        Progress,   // searching: the box shows text
        Finished,   // the search has ended: stop the timer, RefreshSeedList, the box shows text
                    // (FKeyword), enable the button
    } kind;
    std::string text;
};
BatchTick BatchTimerTick(const TSearchState& state);

// "FilterKeyList.dat": one keyword a line (CR, LF or CR LF), empty lines kept, nothing trimmed.
// A missing file gives no keywords; a file that cannot be read throws std::runtime_error.
std::vector<std::string> LoadFilterKeys(const std::string& path);

}  // namespace lumio::vidora
