// Entry formats, stores, replacement and generations of the two hash tables.
#include <gtest/gtest.h>

#include <cstring>

#include "board/board.h"
#include "search/tt.h"
#include "smp/hash_tables.h"
#include "support/engine_fixture.h"

namespace {

// Keys that share one bucket: the same high half, different locks.
uint64_t key_in_bucket(uint32_t lock) { return (uint64_t(0x1234) << 32) | lock; }

class TtTest : public ::testing::Test {
protected:
    void SetUp() override {
        init_engine_for_tests();
        hash_tables_written = true;
        clear_hash_tables();
        saved_key = current->key;
    }
    void TearDown() override { current->key = saved_key; }
    void at(uint64_t key) { current->key = key; }
    uint64_t saved_key = 0;
};

TEST_F(TtTest, HashSizeRoundsDownToAPowerOfTwoWithinRange) {
    EXPECT_EQ(hash_entries_for_mb(100), 4194304);
    EXPECT_EQ(hash_entries_for_mb(64), 4194304);
    EXPECT_EQ(hash_entries_for_mb(0), 65536);
    EXPECT_EQ(hash_entries_for_mb(-5), 65536);
    EXPECT_EQ(hash_entries_for_mb(5000), 1024 * 65536);
    EXPECT_EQ(hash_entries_for_mb(99999999999LL), 1024 * 65536);
    EXPECT_EQ(hash_entries_for_mb(3), 2 * 65536);
}

TEST_F(TtTest, NewEntriesHoldOnlyTheirOwnBound) {
    at(key_in_bucket(7));
    tt_store_upper(-40, 6);
    TtEntry* e = tt_probe(current->key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->upper_score, -40);
    EXPECT_EQ(e->upper_depth, 6);
    EXPECT_EQ(e->lower_depth, 0);
    EXPECT_EQ(e->move, 0);
    EXPECT_EQ(e->generation, tt_generation);

    at(key_in_bucket(8));
    tt_store_lower(0x1234, 55, 9);
    e = tt_probe(current->key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->lower_score, 55);
    EXPECT_EQ(e->lower_depth, 9);
    EXPECT_EQ(e->upper_depth, 0);
    EXPECT_EQ(e->move, 0x1234);
}

TEST_F(TtTest, BoundsCorrectEachOther) {
    at(key_in_bucket(1));
    tt_store_upper(20, 8);
    // A deeper lower bound above the upper bound raises the upper bound.
    tt_store_lower(0x111, 50, 10);
    TtEntry* e = tt_probe(current->key);
    EXPECT_EQ(e->lower_score, 50);
    EXPECT_EQ(e->upper_score, 50);
    EXPECT_EQ(e->upper_depth, 8);
    // An upper bound below the lower bound, at least as deep, lowers it.
    tt_store_upper(30, 10);
    EXPECT_EQ(e->upper_score, 30);
    EXPECT_EQ(e->lower_score, 30);
    // A shallower store only refreshes the generation; a lower store fills
    // a missing move but keeps the deeper bound.
    ++tt_generation;
    tt_store_upper(-100, 4);
    EXPECT_EQ(e->upper_score, 30);
    EXPECT_EQ(e->generation, tt_generation);
    at(key_in_bucket(2));
    tt_store_upper(0, 12);
    tt_store_lower(0x222, 5, 3);
    e = tt_probe(current->key);
    EXPECT_EQ(e->move, 0x222);
    EXPECT_EQ(e->lower_depth, 3);
    tt_store_lower(0x333, 7, 2);
    EXPECT_EQ(e->move, 0x222);
    EXPECT_EQ(e->lower_score, 5);
}

TEST_F(TtTest, ReplacementTakesTheShallowestOldestEntry) {
    tt_generation = 5;
    const int depths[4] = {10, 3, 3, 20};
    for (int i = 0; i < 4; ++i) {
        at(key_in_bucket(100 + i));
        tt_store_lower(0, 0, depths[i]);
    }
    TtEntry* bucket = tt_bucket(key_in_bucket(0));
    // Equal values: the first one (depth 3 at index 1) is replaced.
    at(key_in_bucket(200));
    tt_store_upper(1, 1);
    EXPECT_EQ(bucket[1].lock, 200u);
    // An older generation outweighs depth: 8 per generation.
    bucket[3].generation = 2;   // 20 + 16 < 1 + 40
    at(key_in_bucket(201));
    tt_store_upper(1, 1);
    EXPECT_EQ(bucket[3].lock, 201u);
}

TEST_F(TtTest, PvStoreKeepsDeeperResultsAndSingularDataOnlyWhenGiven) {
    at(key_in_bucket(9));
    pv_store(0x100, 30, 10, 12, 6);
    PvEntry* e = pv_probe(current->key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->others_bound, 12);
    EXPECT_EQ(e->others_depth, 6);
    pv_store(0x200, 40, 8, 0, 0);   // shallower: only the generation
    EXPECT_EQ(e->move, 0x100);
    pv_store(0x300, 45, 10, 99, 0);  // others_depth 0 leaves the test result
    EXPECT_EQ(e->move, 0x300);
    EXPECT_EQ(e->score, 45);
    EXPECT_EQ(e->others_bound, 12);
    EXPECT_EQ(e->others_depth, 6);
    pv_store(0, 0, 127, 0, 0);   // the stalemate record
    EXPECT_EQ(e->depth, 127);
    EXPECT_EQ(e->move, 0);
    EXPECT_EQ(e->score, 0);
}

TEST_F(TtTest, GenerationWrapRestampsEveryEntry) {
    at(key_in_bucket(3));
    tt_store_lower(0x10, 1, 1);
    at(key_in_bucket(4));
    pv_store(0x10, 1, 1, 0, 0);
    tt_generation = 32768;
    next_generation();
    EXPECT_EQ(tt_generation, 2);
    EXPECT_EQ(tt_probe(key_in_bucket(3))->generation, 1);
    EXPECT_EQ(pv_probe(key_in_bucket(4))->generation, 1);
    EXPECT_EQ(hash_base[0].generation, 1);

    tt_generation = 100;
    next_generation();
    EXPECT_EQ(tt_generation, 101);
}

TEST_F(TtTest, ClearingEmptiesBothTables) {
    at(key_in_bucket(5));
    tt_store_lower(0x10, 1, 1);
    pv_store(0x10, 1, 1, 0, 0);
    tt_generation = 77;
    hash_tables_written = true;
    clear_hash_tables();
    EXPECT_EQ(tt_generation, 1);
    EXPECT_EQ(tt_probe(key_in_bucket(5)), nullptr);
    EXPECT_EQ(pv_probe(key_in_bucket(5)), nullptr);
}

}  // namespace

namespace {

// A mate found at one ply and met again at another keeps its distance from
// the position: both tables store it relative to the node that stores it.
TEST_F(TtTest, MateScoresKeepTheirDistanceFromThePosition) {
    PlyState* const root = current;
    const struct {
        int score_at_3;   // as the node at ply 3 sees it (distance from the root)
        int score_at_1;   // the same entry read by a node at ply 1
    } cases[] = {
        {MATE - 7, MATE - 5},           // giving mate 4 plies after the node
        {-(MATE - 6), -(MATE - 4)},     // being mated 3 plies after the node
        {250, 250},                     // ordinary scores are kept as they are
        {-29000, -29000},
    };
    for (const auto& c : cases) {
        hash_tables_written = true;
        clear_hash_tables();
        at(key_in_bucket(99));
        current = root + 3;
        current->key = key_in_bucket(99);
        tt_store_lower(0x123, c.score_at_3, 10);
        tt_store_upper(c.score_at_3, 10);
        pv_store(0x123, c.score_at_3, 10, c.score_at_3 - 1, 6);
        EXPECT_EQ(tt_read(tt_probe(current->key)).lower_score, c.score_at_3) << "read back where it was stored";

        current = root + 1;
        current->key = key_in_bucket(99);
        const TtEntry e = tt_read(tt_probe(current->key));
        EXPECT_EQ(e.lower_score, c.score_at_1);
        EXPECT_EQ(e.upper_score, c.score_at_1);
        const PvEntry p = pv_read(pv_probe(current->key));
        EXPECT_EQ(p.score, c.score_at_1);
        EXPECT_EQ(p.others_bound, c.score_at_1 - 1);
        current = root;
    }
}

}  // namespace
