// The two shared hash tables: the main table with separate lower and upper
// bounds, and the fixed-size PV table with exact scores and the result of the
// singular test. Buckets of four 16-byte entries, one cache line.
#pragma once

#include "board/board.h"
#include "search/conventions.h"
#include "search/tt_board.h"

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
static_assert(sizeof(TtEntry) == TT_ENTRY_BYTES, "main hash entries are 16 bytes");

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

constexpr int BUCKET_ENTRIES = 4;
constexpr int PV_HASH_ENTRIES = 1 << 20;
constexpr uint32_t PV_HASH_MASK = 0xFFFFC;
constexpr int DEFAULT_HASH_ENTRIES = 4194304;   // 64 MB

// hash_base and hash_mask, the prefetch and the generation step are declared
// in search/tt_board.h, since board/ calls them.
extern int hash_entries;
extern PvEntry* pv_base;
extern uint16_t tt_generation;

// Set when a search (or a generation wrap) may have written to the tables
// since they were last cleared; a clear of unwritten tables has nothing to do.
extern bool hash_tables_written;

inline TtEntry* tt_bucket(uint64_t key) { return hash_base + tt_index(key); }
inline PvEntry* pv_bucket(uint64_t key) { return pv_base + ((key >> 32) & PV_HASH_MASK); }
inline uint32_t tt_lock(uint64_t key) { return uint32_t(key); }

// A probe hit marks its entry as used by this search; written only when it
// changes, since every process shares the line.
template <typename Entry>
inline void refresh_generation(Entry* e) {
    if (e->generation != tt_generation) e->generation = tt_generation;
}

// First entry of the bucket whose lock matches, or null.
inline TtEntry* tt_probe(uint64_t key) {
    TtEntry* e = tt_bucket(key);
    uint32_t lock = tt_lock(key);
    for (int i = 0; i < BUCKET_ENTRIES; ++i)
        if (e[i].lock == lock) return e + i;
    return nullptr;
}
inline PvEntry* pv_probe(uint64_t key) {
    PvEntry* e = pv_bucket(key);
    uint32_t lock = tt_lock(key);
    for (int i = 0; i < BUCKET_ENTRIES; ++i)
        if (e[i].lock == lock) return e + i;
    return nullptr;
}

// Mate scores are kept in the tables as distances from the node that stores
// them and read back as distances from the root, so that an entry means the
// same mate at whatever ply its position is met again. Other scores are kept
// as they are.
inline int score_to_tt(int score, int ply) {
    if (score > MATE_BOUND) return score + ply < MATE ? score + ply : MATE;
    if (score < -MATE_BOUND) return score - ply > -MATE ? score - ply : -MATE;
    return score;
}
inline int score_from_tt(int stored, int ply) {
    if (stored > MATE_BOUND) return stored - ply;
    if (stored < -MATE_BOUND) return stored + ply;
    return stored;
}

// Copies of a probed entry with their scores as seen from the current node.
inline TtEntry tt_read(const TtEntry* e) {
    TtEntry r = *e;
    const int ply = current_ply();
    r.lower_score = int16_t(score_from_tt(r.lower_score, ply));
    r.upper_score = int16_t(score_from_tt(r.upper_score, ply));
    return r;
}
inline PvEntry pv_read(const PvEntry* e) {
    PvEntry r = *e;
    const int ply = current_ply();
    r.score = int16_t(score_from_tt(r.score, ply));
    r.others_bound = int16_t(score_from_tt(r.others_bound, ply));
    return r;
}

// Stores for the current record's key; scores are given as seen from the
// current node (mate distances from the root). A stalemate is recorded at depth 127
// with move 0 and score 0 (in the PV table: pv_store(0, 0, 127, 0, 0)).
void tt_store_upper(int score, int depth);
void tt_store_lower(Move move, int score, int depth);
void pv_store(Move move, int score, int depth, int others_bound, int others_depth);

// Permille of the main table written or refreshed by the current search,
// from its first 1000 entries (the table has at least 65536).
int hashfull_permille();

// Rounds a Hash option value in MB to the number of main-table entries.
int hash_entries_for_mb(long long mb);
