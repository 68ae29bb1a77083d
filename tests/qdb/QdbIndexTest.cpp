// The in-memory index keeps its order and positions through any mix of inserts and
// erases, across its chunks.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "qdb/QdbIndex.h"

namespace {

// Checks both directions for every key: At(position) must return the key the reference std::set
// holds at that rank, and Find must map the key back to that same rank. So the list's order has to
// agree with std::string comparison, where "k10" sorts before "k2".
void ExpectSame(const TIndexList& list, const std::set<std::string>& reference) {
    ASSERT_EQ(list.Count(), reference.size());
    size_t position = 0;
    for (const auto& key : reference) {
        ASSERT_EQ(list.At(position).Key, key) << position;
        size_t found = 0;
        ASSERT_TRUE(list.Find(key, found));
        ASSERT_EQ(found, position);
        ++position;
    }
}

}  // namespace

TEST(QdbIndexList, RandomInsertsAndErasesKeepOrderAndPositions) {
    // The fixed seed makes every run repeat the same sequence. Drawing from 4000 keys over 6000
    // rounds makes duplicates common, so the erase and duplicate-insert branches both run often.
    std::mt19937 gen(7);
    TIndexList list;
    list.SetCaseSensitive(true);
    std::set<std::string> reference;
    for (int round = 0; round < 6000; ++round) {
        std::string key = "k" + std::to_string(gen() % 4000);
        size_t position = 0;
        // About one round in three tries an erase. When the key is absent, Find fails and the
        // round falls through to the insert branch instead.
        if (gen() % 3 == 0 && list.Find(key, position)) {
            list.Erase(position);
            reference.erase(key);
        } else if (!reference.count(key)) {
            size_t at = list.Insert(key, TIndex{round, 1, 0});
            ASSERT_EQ(list.At(at).Key, key);
            reference.insert(key);
        } else {
            EXPECT_THROW(list.Insert(key, TIndex{}), EQDBIndexError);
        }
        // This checks at rounds 0, 1000, …, 5000, and the full check after the loop covers the
        // final state.
        if (round % 1000 == 0) ExpectSame(list, reference);
    }
    ExpectSame(list, reference);
    // "k" sorts before every "k<digits>" key and "z" after all of them, so the bounds are 0 and
    // the count.
    EXPECT_EQ(list.LowerBound("k"), 0u);
    EXPECT_EQ(list.LowerBound("z"), reference.size());
}

// The keys key102999 … key100000 all have six digits, so string order matches number order.
// Appending from offset 2999 down and then reversing leaves offset i at position i, already sorted
// for EnsureSorted.
TEST(QdbIndexList, LoadedOrderIsReversedAndEqualKeysKept) {
    TIndexList list;
    for (int i = 2999; i >= 0; --i)
        list.Append("key" + std::to_string(100000 + i), TIndex{i, 0, 0});
    list.Reverse();
    list.EnsureSorted();
    ASSERT_EQ(list.Count(), 3000u);
    for (size_t i = 0; i < 3000; ++i) ASSERT_EQ(list.At(i).Index.Offset, int(i));
    TIndexList internal;
    // With 600 equal keys, each insert lands after the earlier equal ones, so the offsets read
    // back in insertion order.
    for (int i = 0; i < 600; ++i) internal.InsertKeepingEqual("same", TIndex{i, 0, 0});
    for (size_t i = 0; i < 600; ++i) ASSERT_EQ(internal.At(i).Index.Offset, int(i));
}
