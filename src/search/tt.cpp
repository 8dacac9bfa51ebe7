/*
 * Writes search results into the two shared hash tables and ages their entries. A store takes the
 * key and ply of the current node, converts its scores for the table, and updates the entry whose
 * lock matches or else overwrites a victim in the same bucket. Stores stamp the entry with
 * tt_generation, which next_generation advances, so the stamp drives both replacement and the fill
 * figure. hash_base and pv_base must point to their tables before any of this runs.
 */
#include "search/tt.h"

#include <cstring>

#include "board/board.h"

TtEntry* hash_base;
int hash_entries = DEFAULT_HASH_ENTRIES;
// A power of two less 4 has its two low bits clear, so a masked index is the first of a bucket: 7
// becomes 4. This holds only while hash_entries is a power of two and the mask changes with it.
int hash_mask = DEFAULT_HASH_ENTRIES - BUCKET_ENTRIES;
PvEntry* pv_base;
uint16_t tt_generation = 1;
bool hash_tables_written;

namespace {

// Victim of a bucket without the key: the least depth + 8 * generation, the
// first of equals.
template <typename Entry, typename DepthOf>
Entry* replacement_victim(Entry* bucket, DepthOf depth_of) {
    Entry* victim = bucket;
    // One generation weighs as much as 8 plies: depth 20 from generation 5 gives 60 and goes
    // before depth 3 from generation 8, which gives 67.
    int best = depth_of(bucket[0]) + 8 * bucket[0].generation;
    for (int i = 1; i < BUCKET_ENTRIES; ++i) {
        int v = depth_of(bucket[i]) + 8 * bucket[i].generation;
        if (v < best) {
            best = v;
            victim = bucket + i;
        }
    }
    return victim;
}

int tt_entry_depth(const TtEntry& e) { return e.lower_depth > e.upper_depth ? e.lower_depth : e.upper_depth; }
int pv_entry_depth(const PvEntry& e) { return e.depth; }

}  // namespace

void tt_store_upper(int score, int depth) {
    score = score_to_tt(score, current_ply());
    const uint64_t key = current->key;
    TtEntry* bucket = tt_bucket(key);
    const uint32_t lock = tt_lock(key);
    for (int i = 0; i < BUCKET_ENTRIES; ++i) {
        TtEntry& e = bucket[i];
        if (e.lock != lock) continue;
        e.generation = tt_generation;
        if (depth >= e.upper_depth) {
            e.upper_depth = uint8_t(depth);
            e.upper_score = int16_t(score);
            // Keeps the bounds from crossing when the older one is no deeper: a lower bound of 50
            // at depth 6 drops to 30 when an upper bound of 30 arrives at depth 8.
            if (e.lower_depth <= depth && e.lower_score > score) e.lower_score = int16_t(score);
        }
        return;
    }
    TtEntry& e = *replacement_victim(bucket, tt_entry_depth);
    e.lock = lock;
    e.generation = tt_generation;
    e.move = 0;
    e.lower_score = 0;
    e.upper_score = int16_t(score);
    e.reserved = 0;
    e.lower_depth = 0;
    e.upper_depth = uint8_t(depth);
}

void tt_store_lower(Move move, int score, int depth) {
    score = score_to_tt(score, current_ply());
    const uint64_t key = current->key;
    TtEntry* bucket = tt_bucket(key);
    const uint32_t lock = tt_lock(key);
    for (int i = 0; i < BUCKET_ENTRIES; ++i) {
        TtEntry& e = bucket[i];
        if (e.lock != lock) continue;
        e.generation = tt_generation;
        // A shallower result still supplies a move if the entry has none, but never replaces one.
        if (e.move == 0) e.move = uint16_t(move);
        if (depth >= e.lower_depth) {
            e.lower_depth = uint8_t(depth);
            e.lower_score = int16_t(score);
            e.move = uint16_t(move);
            if (e.upper_depth <= depth && e.upper_score < score) e.upper_score = int16_t(score);
        }
        return;
    }
    TtEntry& e = *replacement_victim(bucket, tt_entry_depth);
    e.lock = lock;
    e.generation = tt_generation;
    e.move = uint16_t(move);
    e.lower_score = int16_t(score);
    e.upper_score = 0;
    e.reserved = 0;
    e.lower_depth = uint8_t(depth);
    e.upper_depth = 0;
}

void pv_store(Move move, int score, int depth, int others_bound, int others_depth) {
    score = score_to_tt(score, current_ply());
    others_bound = score_to_tt(others_bound, current_ply());
    const uint64_t key = current->key;
    PvEntry* bucket = pv_bucket(key);
    const uint32_t lock = tt_lock(key);
    for (int i = 0; i < BUCKET_ENTRIES; ++i) {
        PvEntry& e = bucket[i];
        if (e.lock != lock) continue;
        e.generation = tt_generation;
        // A deeper result stays and only its generation is renewed; equal depth overwrites.
        if (e.depth > depth) return;
        e.score = int16_t(score);
        e.depth = uint8_t(depth);
        e.move = uint16_t(move);
        // With others_depth 0 there is no new bound to record, so the earlier pair survives.
        if (others_depth != 0) {
            e.others_bound = int16_t(others_bound);
            e.others_depth = uint8_t(others_depth);
        }
        return;
    }
    PvEntry& e = *replacement_victim(bucket, pv_entry_depth);
    e.lock = lock;
    e.generation = tt_generation;
    e.move = uint16_t(move);
    e.score = int16_t(score);
    e.others_bound = int16_t(others_bound);
    e.depth = uint8_t(depth);
    e.others_depth = uint8_t(others_depth);
}

void next_generation() {
    ++tt_generation;
    if (tt_generation > 32768) {
        tt_generation = 2;
        hash_tables_written = true;
        // Without the restamp, old entries near 32768 would outweigh new ones at 2 and never be
        // chosen as victims.
        for (int i = 0; i < hash_entries; ++i) hash_base[i].generation = 1;
        for (int i = 0; i < PV_HASH_ENTRIES; ++i) pv_base[i].generation = 1;
    }
}

int hash_entries_for_mb(long long mb) {
    if (mb < 1) mb = 1;
    if (mb > 1024) mb = 1024;
    int p = 1;
    while (p * 2 <= mb) p *= 2;
    // 100 MB rounds down to 64, giving 4194304 entries; the cap of 1024 gives 67108864, which fits
    // an int.
    return p * 65536;
}

int hashfull_permille() {
    constexpr int SAMPLE = 1000;
    int used = 0;
    for (int i = 0; i < SAMPLE; ++i) used += hash_base[i].generation == tt_generation;
    return used;
}
