/*
 * Records sit in one vector in insertion order, each holding its key's hash and its item slot,
 * while TObjectHash keeps the owned objects in a parallel vector. Lookups scan the records
 * directly until a table grows past kScanLimit; AddRecord then builds the 128 chains, and each
 * later record joins its chain's tail. Find returns the hash with its result, so SetItem passes it
 * to AddRecord without hashing the key twice.
 */
#include "Hashes.h"

#include <utility>

namespace lumio::vidora {

std::uint32_t HashKey(std::string_view key) {
    if (key.empty())
        throw EHashInvalidKeyError("Key cannot be an empty string");
    std::uint32_t h = 0x12345670u;
    for (unsigned char c : key) {
        // The shift drops the top four bits on every byte. The fold only sets bits 4 to 7 and
        // never clears the top nibble.
        h = (h << 4) + c;
        // The top nibble is folded in with OR and left in place: stored tables depend on it.
        if (std::uint32_t g = h & 0xF0000000u)
            h |= g >> 24;
    }
    return h;
}

THash::Lookup THash::Find(std::string_view key) const {
    Lookup result;
    result.hash = HashKey(key);
    const std::uint32_t bucket = result.hash & FBucketMask;
    const auto count = static_cast<std::int32_t>(FRecords.size());
    // Without chains the records are scanned in insertion order. The bucket test avoids most key
    // compares, and the first match is the one a chain walk would find.
    if (!FBuckets) {
        for (std::int32_t i = 0; i < count; ++i) {
            const THashRecord& r = FRecords[i];
            if ((r.Hash & FBucketMask) == bucket && r.Key == key) {
                result.record = i;
                break;
            }
        }
        return result;
    }
    // A chain holds only its bucket's records, so no bucket test is needed here; -1 ends the
    // chain.
    for (std::int32_t i = FBuckets->head[bucket]; i >= 0; i = FRecords[i].Next) {
        if (FRecords[i].Key == key) {
            result.record = i;
            break;
        }
    }
    return result;
}

bool THash::Exists(std::string_view key) const {
    return Find(key).record >= 0;
}

std::int32_t THash::AddRecord(std::string_view key, const Lookup& where) {
    // The new item slot is one past the derived class's last item, so items grow in step with
    // records. For example, 3 items give slot 3 and a resize to 4.
    const std::int32_t slot = LastItemIndex() + 1;
    ResizeItems(slot + 1);
    THashRecord record;
    record.Hash = where.hash;
    record.ItemSlot = slot;
    record.Key.assign(key);
    FRecords.push_back(std::move(record));
    if (FBuckets) {
        Chain(static_cast<std::int32_t>(FRecords.size()) - 1);
    } else if (FRecords.size() > kScanLimit) {
        BuildBuckets();
    }
    return slot;
}

void THash::Chain(std::int32_t index) {
    const std::uint32_t bucket = FRecords[index].Hash & FBucketMask;
    FRecords[index].Next = -1;
    // An empty bucket has tail -1, so the record becomes its head. Otherwise it is linked after
    // the old tail, which keeps insertion order.
    if (FBuckets->tail[bucket] < 0) {
        FBuckets->head[bucket] = index;
    } else {
        FRecords[FBuckets->tail[bucket]].Next = index;
    }
    FBuckets->tail[bucket] = index;
}

void THash::BuildBuckets() {
    FBuckets = std::make_unique<Chains>();
    FBuckets->head.fill(-1);
    FBuckets->tail.fill(-1);
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(FRecords.size()); ++i)
        Chain(i);
}

std::vector<std::string> THash::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(FRecords.size());
    for (const THashRecord& record : FRecords)
        keys.push_back(record.Key);
    return keys;
}

void THash::Clear() {
    ClearItems();
    FRecords.clear();
    FBuckets.reset();
}

TObject* TObjectHash::GetItem(std::string_view key) const {
    const Lookup found = Find(key);
    if (found.record < 0)
        throw EHashFindError("Key \"" + std::string(key) + "\" not found");
    return FItems[Record(found.record).ItemSlot].get();
}

TObject* TObjectHash::FindItem(std::string_view key) const {
    const Lookup found = Find(key);
    return found.record < 0 ? nullptr : FItems[Record(found.record).ItemSlot].get();
}

void TObjectHash::SetItem(std::string_view key, std::unique_ptr<TObject> object) {
    const Lookup found = Find(key);
    if (found.record >= 0) {
        const std::int32_t slot = Record(found.record).ItemSlot;
        // The old object is released before the new one takes its slot. The record stays, so the
        // key keeps its first position in Keys.
        FreeItem(slot);
        FItems[slot] = std::move(object);
        return;
    }
    const std::int32_t slot = AddRecord(key, found);
    FItems[slot] = std::move(object);
}

void TObjectHash::Reserve(std::size_t count) {
    ReserveRecords(count);
    FItems.reserve(count);
}

void TObjectHash::FreeItem(std::int32_t slot) {
    FItems[slot].reset();
}

void TObjectHash::CopyItem(std::int32_t fromSlot, std::int32_t toSlot) {
    // A reference moves between slots; the table still holds the object once.
    FItems[toSlot] = std::move(FItems[fromSlot]);
}

void TObjectHash::ResizeItems(std::int32_t count) {
    if (static_cast<std::size_t>(count) != FItems.size())
        FItems.resize(count);
}

void TObjectHash::ClearItems() {
    FItems.clear();
}

std::int32_t TObjectHash::LastItemIndex() const {
    return static_cast<std::int32_t>(FItems.size()) - 1;
}

}  // namespace lumio::vidora
