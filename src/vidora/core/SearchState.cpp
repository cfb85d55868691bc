/*
 * Keeps the search results that worker threads add and the window reads, sorts and acts on. Every
 * access to the list, the counter, the seen hashes and the sort fields goes through SearchLock.
 * Readers get copies through GetSeed, so callbacks and formatting run with the lock released. The
 * file also holds the byte comparison used for sorting and the form encoding behind the search and
 * download addresses.
 */
#include "SearchState.h"

#include <algorithm>

#include "Process.h"
#include "SeedLink.h"
#include "Settings.h"
#include "Ucommon.h"

namespace lumio::vidora {

std::mutex& SearchLock() {
    // Deliberately leaked: workers that are still ending while the process exits may take it.
    static auto* lock = new std::mutex;
    return *lock;
}

void TSearchState::AddSeed(std::string_view link) {
    // The link is parsed and the record built before locking, which keeps the lock's hold short.
    std::optional<SeedLinkParts> parts = ParseSeedLink(link);
    if (!parts)
        return;
    auto item = std::make_unique<TTempSeedItem>();
    item->Name = std::move(parts->name);
    item->Link = std::string(link);
    item->Size = parts->size;
    item->Format = std::move(parts->format);

    std::lock_guard lock(SearchLock());
    // The hash counts as seen before the size test: a later link of the same file is dropped even
    // when this one is.
    const bool noHash = parts->hash.empty();
    if (!FSeenHashes.insert(std::move(parts->hash)).second)
        return;
    // Only a record with a hash and a positive size gets a number, so the numbers run 1, 2, 3
    // without gaps.
    if (noHash || item->Size <= 0)
        return;
    item->Number = ++FSeedCount;
    FSeedList.push_back(std::move(item));
}

void TSearchState::ClearSeeds() {
    std::lock_guard lock(SearchLock());
    FSeedCount = 0;
    FSeedList.clear();
}

std::optional<TTempSeedItem> TSearchState::GetSeed(int index) const {
    std::lock_guard lock(SearchLock());
    if (index < 0 || static_cast<size_t>(index) >= FSeedList.size())
        return std::nullopt;
    // A copy is returned because a worker's AddSeed can reallocate the vector once the lock is
    // released.
    return *FSeedList[static_cast<size_t>(index)];
}

int TSearchState::SeedListLength() const {
    std::lock_guard lock(SearchLock());
    return static_cast<int>(FSeedList.size());
}

std::optional<SeedRowTexts> TSearchState::RowTexts(int index) const {
    // GetSeed takes the lock, so this method must not hold it.
    std::optional<TTempSeedItem> seed = GetSeed(index);
    if (!seed)
        return std::nullopt;
    try {
        return SeedRowTexts{std::to_string(seed->Number), seed->Name,
                            FormatFileSize(static_cast<double>(seed->Size)), seed->Format};
    } catch (...) {
        return std::nullopt;  // the row stays empty
    }
}

int CompareSeedText(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Bytes are compared as unsigned, so bytes from 0x80 up sort after ASCII. "abc" against
        // "ABD" gives -1 at C/D, and "ab" against "abc" gives -1 by length.
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

namespace {
template <class T>
int Sign(T value) {
    return (value > 0) - (value < 0);
}
}  // namespace

int TSearchState::CompareSeeds(const TTempSeedItem& a, const TTempSeedItem& b) const {
    const int direction = FSortOrder > 0 ? 1 : -1;
    switch (FSortColumn) {
        case 0:
            // Widened to 64-bit before subtracting, so the difference cannot overflow int.
            return direction * Sign(static_cast<std::int64_t>(a.Number) - b.Number);
        case 1:
            return CompareSeedText(a.Name, b.Name) * FSortOrder;
        case 2:  // whole thousands: sizes within the same thousand are equal
            // 1500 and 1999 both give 1 and compare equal; 999 and 1000 give 0 and 1.
            return direction * Sign(a.Size / 1000 - b.Size / 1000);
        case 3:
            return CompareSeedText(a.Format, b.Format) * FSortOrder;
        default:
            return 0;
    }
}

int TSearchState::SortByColumn(int column) {
    std::lock_guard lock(SearchLock());
    FSortColumn = column;
    // The order flips whatever the column: 0 or -1 becomes 1, and 1 becomes -1. So clicking a new
    // column after an ascending sort sorts that column descending.
    FSortOrder = FSortOrder == 1 ? -1 : 1;
    // Sorted under the lock so that no AddSeed can push during the sort. std::sort is not stable,
    // so rows that compare equal may change order.
    std::sort(FSeedList.begin(), FSeedList.end(),
              [this](const auto& a, const auto& b) { return CompareSeeds(*a, *b) < 0; });
    return FSortOrder;
}

void TSearchState::PlaySeed(int row,
                            const std::function<void(const std::string&)>& playLink) const {
    try {
        // GetSeed releases the lock before playLink runs, so playLink may call back into this
        // state.
        if (auto seed = GetSeed(row))
            playLink(seed->Link);
    } catch (...) {
        // The menu ignores every error of playing.
    }
}

void TSearchState::OpenDownloadRedirect(int row) const {
    try {
        if (auto seed = GetSeed(row))
            platform::OpenAddress(DownloadRedirectAddress(seed->Link));
    } catch (...) {
        // The menu ignores every error of opening the address.
    }
}

std::string FormEncode(std::string_view bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (unsigned char c : bytes) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            std::string_view("*@._-$!'()").find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            // High nibble first, then low: ':' (0x3A) becomes "%3a", while "a b" becomes "a+b".
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string DownloadRedirectAddress(std::string_view link) {
    return "http://" + settings::AppHost() + "/dll/down.asp?u=" + FormEncode(link);
}

}  // namespace lumio::vidora
