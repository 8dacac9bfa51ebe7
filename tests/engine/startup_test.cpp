/*
 * Rebuilds the engine's global lookup tables and checks that their contents do not change. One
 * test snapshots the hash keys, the seed and the slider attacks, then builds again over the live
 * tables. The other compares the material and king-and-pawn tables with a build on one thread,
 * then checks slider lookups against attacks walked square by square. Both work on the shared
 * globals in place, so the suite's setup has to run first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "board/slider_walk.h"
#include "board/tables.h"
#include "engine/startup.h"
#include "eval/kpk.h"
#include "eval/material.h"
#include "support/engine_fixture.h"

namespace {

class StartupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_engine_for_tests(); }
};

TEST_F(StartupTest, SecondBuildGivesIdenticalTables) {
    std::vector<uint64_t> before(zob_piece[0], zob_piece[0] + 16 * 64);
    before.insert(before.end(), zob_castle, zob_castle + 16);
    before.insert(before.end(), zob_ep, zob_ep + 8);
    before.push_back(zob_turn);
    const uint64_t seed = zob_seed;
    std::vector<Bitboard> magic(magic_attacks, magic_attacks + MAGIC_TABLE_SIZE);

    build_tables();

    std::vector<uint64_t> after(zob_piece[0], zob_piece[0] + 16 * 64);
    after.insert(after.end(), zob_castle, zob_castle + 16);
    after.insert(after.end(), zob_ep, zob_ep + 8);
    after.push_back(zob_turn);
    EXPECT_EQ(before, after);
    // The seed must also end where it began, or a later build could draw different keys.
    EXPECT_EQ(seed, zob_seed);
    EXPECT_TRUE(std::equal(magic.begin(), magic.end(), magic_attacks));
}

// build_tables spreads the large tables over threads; the builders run one
// after another on this thread must leave every entry as it was.
TEST_F(StartupTest, ThreadedBuildMatchesTheBuildersInTurn) {
    build_tables();
    std::vector<uint32_t> material(material_table, material_table + MATERIAL_TABLE_SIZE);
    std::vector<uint64_t> kpk(&kpk_table[0][0][0], &kpk_table[0][0][0] + 2 * 64 * 64);

    // Cleared first, so that an entry the builders fail to write cannot pass on its old value.
    std::memset(material_table, 0, sizeof material_table);
    std::memset(kpk_table, 0, sizeof kpk_table);
    build_material_table();
    build_kpk_table();

    EXPECT_TRUE(std::equal(material.begin(), material.end(), material_table));
    EXPECT_TRUE(std::equal(kpk.begin(), kpk.end(), &kpk_table[0][0][0]));
    // Every slot a slider can reach holds the walked attack set.
    for (Square s = 0; s < 64; ++s)
        for (int rook = 0; rook < 2; ++rook) {
            const Bitboard mask = rook ? rook_mask[s] : bishop_mask[s];
            Bitboard subset = 0;
            do {
                ASSERT_EQ(rook ? rook_attacks(s, subset) : bishop_attacks(s, subset), walk_rays(s, subset, rook))
                    << "square " << s << " occupancy " << std::hex << subset;
                // Steps through the subsets of mask in increasing order: for mask 5 they are 0, 1,
                // 4, 5, then 0 again, which ends the loop. The test comes last because the empty
                // occupancy is itself a case.
                subset = (subset - mask) & mask;
            } while (subset);
        }
}

}  // namespace
