// The two shared hash tables: the main table with separate lower and upper
// bounds, and the fixed-size PV table with exact scores and the result of the
// singular test. Buckets of four 16-byte entries, one cache line.
#pragma once

#include "board/types.h"

struct TtEntry {
    uint32_t lock;
    uint16_t generation;
    uint16_t move;
    int16_t lower_score;
    int16_t upper_score;
    uint16_t reserved;
    uint8_t lower_depth;
    uint8_t upper_depth;
};
static_assert(sizeof(TtEntry) == 16, "main hash entries are 16 bytes");

struct PvEntry {
    uint32_t lock;
    uint16_t generation;
    uint16_t move;
    int16_t score;
    int16_t others_bound;
    uint8_t depth;
    uint8_t others_depth;
    uint16_t reserved;
};
static_assert(sizeof(PvEntry) == 16, "PV hash entries are 16 bytes");

constexpr int PV_HASH_ENTRIES = 1 << 20;
constexpr uint32_t PV_HASH_MASK = 0xFFFFC;
constexpr int DEFAULT_HASH_ENTRIES = 4194304;   // 64 MB

extern TtEntry* hash_base;
extern int hash_entries;
extern int hash_mask;
extern PvEntry* pv_base;
extern uint16_t tt_generation;

// Set when a table has just been mapped and nothing has used it yet.
extern bool main_hash_fresh;
extern bool pv_hash_fresh;

inline TtEntry* tt_bucket(uint64_t key) { return hash_base + ((key >> 32) & uint32_t(hash_mask)); }
inline PvEntry* pv_bucket(uint64_t key) { return pv_base + ((key >> 32) & PV_HASH_MASK); }
inline uint32_t tt_lock(uint64_t key) { return uint32_t(key); }

// First entry of the bucket whose lock matches, or null.
inline TtEntry* tt_probe(uint64_t key) {
    TtEntry* e = tt_bucket(key);
    uint32_t lock = tt_lock(key);
    for (int i = 0; i < 4; ++i)
        if (e[i].lock == lock) return e + i;
    return nullptr;
}
inline PvEntry* pv_probe(uint64_t key) {
    PvEntry* e = pv_bucket(key);
    uint32_t lock = tt_lock(key);
    for (int i = 0; i < 4; ++i)
        if (e[i].lock == lock) return e + i;
    return nullptr;
}

// Into every cache level: a quiescence node evaluates between the move and
// its probe, and a line fetched for the first level only was often evicted
// again by then.
inline void prefetch_tt_bucket(uint64_t key) { __builtin_prefetch(tt_bucket(key)); }

// Stores for the current record's key. A stalemate is recorded at depth 127
// with move 0 and score 0 (in the PV table: pv_store(0, 0, 127, 0, 0)).
void tt_store_upper(int score, int depth);
void tt_store_lower(Move move, int score, int depth);
void pv_store(Move move, int score, int depth, int others_bound, int others_depth);

// Advances the generation at every position setup; past 32768 it restarts at
// 2 and every entry is restamped to 1.
void next_generation();

// Zeroes both tables and sets the generation to 1.
void tt_clear();

// Rounds a Hash option value in MB to the number of main-table entries.
int hash_entries_for_mb(long long mb);
