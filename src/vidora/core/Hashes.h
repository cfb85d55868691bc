#pragma once

// The string-keyed table that holds every dictionary of a bencoded value tree. A fixed number of
// buckets (128, never grown), keys compared byte for byte, the empty key refused.

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Objects.h"

namespace lumio::vidora {

class EHashError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EHashFindError : public EHashError {
public:
    using EHashError::EHashError;
};
class EHashInvalidKeyError : public EHashError {
public:
    using EHashError::EHashError;
};

// The table's hash of a key; EHashInvalidKeyError for the empty key.
std::uint32_t HashKey(std::string_view key);

struct THashRecord {
    std::uint32_t Hash = 0;     // HashKey(Key), noted when the record is made
    std::int32_t ItemSlot = 0;  // index of the slot that holds the key's item
    std::string Key;
    std::int32_t Next = -1;  // the bucket's next record, once the buckets are built
};

// Keys and the slots of their items. The items themselves are kept by a derived class.
//
// Logically every key lies in bucket HashKey(key) & FBucketMask, and a bucket keeps its records in
// the order the keys were first inserted. Most tables of a torrent hold a handful of keys, so the
// records live in one array in insertion order, and the 128 bucket chains are only built once a
// table outgrows a short scan: 100,000 small file dictionaries must not cost 128 arrays each.
class THash : public TObject {
public:
    THash() = default;
    ~THash() override = default;

    bool Exists(std::string_view key) const;
    void Clear();
    std::size_t Count() const { return FRecords.size(); }
    // The keys in the order they were first inserted.
    std::vector<std::string> Keys() const;

protected:
    struct Lookup {
        std::uint32_t hash = 0;
        std::int32_t record = -1;  // index in FRecords, -1 when the key is absent
    };
    Lookup Find(std::string_view key) const;
    // Appends a record for a key that Find reported absent; returns its new item slot.
    std::int32_t AddRecord(std::string_view key, const Lookup& where);
    const THashRecord& Record(std::int32_t index) const { return FRecords[index]; }
    void ReserveRecords(std::size_t count) { FRecords.reserve(count); }

    virtual void FreeItem(std::int32_t slot) = 0;
    virtual void CopyItem(std::int32_t fromSlot, std::int32_t toSlot) = 0;
    virtual void ResizeItems(std::int32_t count) = 0;
    virtual void ClearItems() = 0;
    virtual std::int32_t LastItemIndex() const = 0;

    static constexpr int FBucketBits = 7;
    static constexpr std::uint32_t FBucketCount = 1u << FBucketBits;
    static constexpr std::uint32_t FBucketMask = FBucketCount - 1;

private:
    static constexpr std::size_t kScanLimit = 8;  // records scanned directly before chains exist
    void BuildBuckets();
    void Chain(std::int32_t index);

    std::vector<THashRecord> FRecords;
    struct Chains {
        std::array<std::int32_t, FBucketCount> head;
        std::array<std::int32_t, FBucketCount> tail;
    };
    std::unique_ptr<Chains> FBuckets;
};

// The table of objects: owns every object stored in it.
class TObjectHash : public THash {
public:
    TObjectHash() = default;

    // The object stored under key; EHashFindError when the key is absent.
    TObject* GetItem(std::string_view key) const;
    // The object stored under key, or nullptr when the key is absent (one lookup for both).
    TObject* FindItem(std::string_view key) const;
    // Stores object under key and takes it; an object already stored there is released.
    void SetItem(std::string_view key, std::unique_ptr<TObject> object);
    // Makes room for count keys in all, so that storing them obtains no memory on the way.
    void Reserve(std::size_t count);

protected:
    void FreeItem(std::int32_t slot) override;
    void CopyItem(std::int32_t fromSlot, std::int32_t toSlot) override;
    void ResizeItems(std::int32_t count) override;
    void ClearItems() override;
    std::int32_t LastItemIndex() const override;

private:
    std::vector<std::unique_ptr<TObject>> FItems;
};

}  // namespace lumio::vidora
