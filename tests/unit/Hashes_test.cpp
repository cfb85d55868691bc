/*
 * Tests HashKey and TObjectHash, a string-keyed table that takes ownership of TObject items
 * through unique_ptr. Probe raises a counter owned by the test when destroyed, so each test can
 * see which items the table released on replace, Clear or its own destruction. SlotView exposes
 * the protected LastItemIndex to check that Clear resets slot numbering.
 */
#include <gtest/gtest.h>

#include <string>

#include "Hashes.h"

namespace lumio::vidora {
namespace {

// Counts its own releases, so tests see who releases what.
struct Probe : TObject {
    // The counter is held by reference so it outlives the probe and is read by the test after the
    // table released it.
    explicit Probe(int& released, int id = 0) : released(released), id(id) {}
    ~Probe() override { ++released; }
    int& released;
    int id;
};

// Shows the slot bookkeeping the table keeps hidden.
struct SlotView : TObjectHash {
    using TObjectHash::LastItemIndex;
};

TEST(HashKey, KnownValuesAndBuckets) {
    EXPECT_EQ(HashKey("abc"), 0x456767C3u);
    // The test masks the hash with 127: the low byte 0xC3 & 127 is 0x43, which is 67.
    EXPECT_EQ(HashKey("abc") & 127, 67u);
    EXPECT_EQ(HashKey("a"), 0x23456761u);
    EXPECT_EQ(HashKey("a") & 127, 97u);
    // Bytes count as 0-255, so a high byte must not sign-extend into the sum.
    EXPECT_EQ(HashKey("\xff"), 0x234567FFu);
}

TEST(HashKey, EmptyKeyIsRefusedEverywhere) {
    try {
        HashKey("");
        FAIL();
    } catch (const EHashInvalidKeyError& e) {
        EXPECT_STREQ(e.what(), "Key cannot be an empty string");
    }
    TObjectHash table;
    int released = 0;
    table.SetItem("k", std::make_unique<Probe>(released));
    // Each entry point checks the key, so lookups and inserts fail alike and the table keeps its
    // one item.
    EXPECT_THROW(table.Exists(""), EHashInvalidKeyError);
    EXPECT_THROW(table.GetItem(""), EHashInvalidKeyError);
    EXPECT_THROW(table.SetItem("", std::make_unique<Probe>(released)), EHashInvalidKeyError);
    EXPECT_EQ(table.Count(), 1u);
    EXPECT_TRUE(table.Exists("k"));
}

TEST(TObjectHash, MissingKeyNamesTheKey) {
    TObjectHash table;
    try {
        table.GetItem("announce");
        FAIL();
    } catch (const EHashFindError& e) {
        EXPECT_STREQ(e.what(), "Key \"announce\" not found");
    }
    EXPECT_EQ(table.FindItem("announce"), nullptr);
}

TEST(TObjectHash, ReplacingReleasesTheOldObjectAndKeepsTheKeyOnce) {
    int released = 0;
    TObjectHash table;
    table.SetItem("age", std::make_unique<Probe>(released, 7));
    // Replacing destroys the probe with id 7, so released becomes 1 and the count stays 1.
    table.SetItem("age", std::make_unique<Probe>(released, 9));
    EXPECT_EQ(released, 1);
    EXPECT_EQ(table.Count(), 1u);
    EXPECT_EQ(static_cast<Probe*>(table.GetItem("age"))->id, 9);
}

TEST(TObjectHash, KeysAreExactBytes) {
    int released = 0;
    TObjectHash table;
    table.SetItem("Name", std::make_unique<Probe>(released, 1));
    // The key is built with an explicit length so the NUL and "me" belong to it; a table that
    // stopped at the NUL would find "na".
    table.SetItem(std::string("na\0me", 5), std::make_unique<Probe>(released, 2));
    EXPECT_FALSE(table.Exists("name"));
    EXPECT_FALSE(table.Exists("na"));
    EXPECT_EQ(static_cast<Probe*>(table.GetItem(std::string("na\0me", 5)))->id, 2);
}

TEST(TObjectHash, ManyKeysSharingBucketsStayReachableThroughClear) {
    int released = 0;
    SlotView table;
    for (int round = 0; round < 2; ++round) {
        // 2000 keys leave many sharing a bucket; every seventh is then looked up to check that
        // none is lost.
        for (int i = 0; i < 2000; ++i) {
            table.SetItem("key" + std::to_string(i), std::make_unique<Probe>(released, i));
        }
        ASSERT_EQ(table.Count(), 2000u);
        for (int i = 0; i < 2000; i += 7) {
            auto* probe = static_cast<Probe*>(table.GetItem("key" + std::to_string(i)));
            ASSERT_EQ(probe->id, i);
        }
        EXPECT_FALSE(table.Exists("key2000"));
        // Keys returns insertion order, so the first and last inserted keys lead and close the
        // list.
        EXPECT_EQ(table.Keys().front(), "key0");
        EXPECT_EQ(table.Keys().back(), "key1999");
        table.Clear();
        // The counter is never reset, so it reads 2000 after the first Clear and 4000 after the
        // second, which also shows the table refills after Clear.
        EXPECT_EQ(released, 2000 * (round + 1));
        EXPECT_EQ(table.Count(), 0u);
        EXPECT_FALSE(table.Exists("key0"));
    }
    // After Clear the next key gets item slot 0 again.
    table.SetItem("x", std::make_unique<Probe>(released));
    EXPECT_EQ(table.LastItemIndex(), 0);
}

TEST(TObjectHash, ReleasingTheTableReleasesItsObjects) {
    int released = 0;
    {
        TObjectHash table;
        for (int i = 0; i < 20; ++i) {
            table.SetItem(std::to_string(i), std::make_unique<Probe>(released));
        }
    }
    // All 20 probes are released when the table leaves the scope, without any Clear.
    EXPECT_EQ(released, 20);
}

}  // namespace
}  // namespace lumio::vidora
