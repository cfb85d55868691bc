#pragma once

// The search state of the main window, without anything that draws: the results store of the
// search page (AddSeed and friends) and the counters and flags of a running search. The window
// owns one TSearchState through a shared_ptr and hands it to each search, so the search threads
// keep it alive for as long as they can touch it (see SearchUrlListThread.h).
//
// Texts are ANSI bytes (code page of the settings) throughout.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace lumio::vidora {

// The search's lock: guards FSeedList, FSeedCount, FSeenHashes, the sort fields, and the
// coordinator's address list and cycle count. Process-wide and never destroyed, so that no thread
// can outlive it. Nothing else is locked while it is held.
std::mutex& SearchLock();

// One search result.
struct TTempSeedItem {
    std::int32_t Number = 0;  // running number given on acceptance, 1 for the first of a search
    std::string Name;         // file name without its extension, decoded
    std::string Link;         // the link exactly as found
    std::int64_t Size = 0;    // bytes, always > 0
    std::string Format;       // extension with its dot, as written in the link
};

// The four texts of a row of the results list: number, name, size text, format.
struct SeedRowTexts {
    std::string number, name, size, format;
};

class TSearchState {
public:
    // ---- results (guarded by SearchLock(); the methods below take it themselves) -------------
    std::vector<std::unique_ptr<TTempSeedItem>> FSeedList;  // display order
    std::int32_t FSeedCount = 0;                            // number given to the last result
    std::unordered_set<std::string> FSeenHashes;            // upper-case hashes of this search
    std::int32_t FSortColumn = 0;                           // column of the last sort
    std::int32_t FSortOrder = 0;  // 1 ascending, -1 descending, 0 before any

    // ---- search progress ----------------------------------------------------------------------
    std::atomic<bool> FSearching{false};  // true from a search's start until its coordinator ends
    std::int32_t FPageCount = 0;          // window thread only
    std::atomic<std::int32_t> FPagesDone{0};  // cycles done in this search, written by the workers
    std::string FKeyword;                     // window thread only: the keyword as typed
    std::vector<std::string> FFilterKeys;     // window thread only: blocked keywords

    // A found link (any thread): decoded, checked against the hashes seen and numbered; a link
    // that is not accepted is dropped silently (its hash may stay seen, as the rules say).
    void AddSeed(std::string_view link);
    // Window thread: forgets every result and sets the number back to 0; FSeenHashes stays.
    void ClearSeeds();
    // A copy of the record at index, or none outside the list.
    std::optional<TTempSeedItem> GetSeed(int index) const;
    int SeedListLength() const;
    // The texts of row index, or none outside the list.
    std::optional<SeedRowTexts> RowTexts(int index) const;

    // The sort comparison by FSortColumn and FSortOrder; negative when a comes first.
    int CompareSeeds(const TTempSeedItem& a, const TTempSeedItem& b) const;
    // A header click on column: the order flips (the first click sorts ascending) and the list is
    // sorted. Returns the new FSortOrder (1: show the ascending mark, -1: the descending one).
    int SortByColumn(int column);

    // "开始播放" on the first selected row: playLink gets its link. Errors are swallowed, as the
    // list's menu wants. Does nothing for a row outside the list (e.g. -1: nothing selected).
    void PlaySeed(int row, const std::function<void(const std::string& link)>& playLink) const;
    // "迅雷下载" on the first selected row: opens its download redirect address in the browser.
    void OpenDownloadRedirect(int row) const;
};

// "http://" + application host + "/dll/down.asp?u=" + the form-encoded link.
std::string DownloadRedirectAddress(std::string_view link);

// Form encoding: letters, digits and * @ . _ - $ ! ' ( ) stay, a blank becomes '+', every other
// byte '%' and two lower-case hexadecimal digits.
std::string FormEncode(std::string_view bytes);

// Text comparison of the results list: bytes, with a-z taken as A-Z and no other folding; the
// shorter text first when one starts the other. Negative, 0 or positive.
int CompareSeedText(std::string_view a, std::string_view b);

}  // namespace lumio::vidora
