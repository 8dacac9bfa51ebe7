// What board/ calls of the hash tables. make_move (and make_null_move)
// prefetches the hash line of the new key so that the probe finds it in
// cache, and setup_position starts a new generation for every new root
// position, so that the entries of earlier searches are replaced first.
#pragma once

#include <cstddef>
#include <cstdint>

// The main table (TtEntry is defined in search/tt.h), which board/ only
// addresses.
struct TtEntry;
constexpr int TT_ENTRY_BYTES = 16;
extern TtEntry* hash_base;
extern int hash_mask;

// The first entry of a key's bucket: its index in the main table.
inline uint32_t tt_index(uint64_t key) { return uint32_t(key >> 32) & uint32_t(hash_mask); }

// Into every cache level: a quiescence node evaluates between the move and
// its probe, and a line fetched for the first level only was often evicted
// again by then. The line is that of tt_bucket(key).
inline void prefetch_tt_bucket(uint64_t key) {
    __builtin_prefetch(reinterpret_cast<const char*>(hash_base) + size_t(tt_index(key)) * TT_ENTRY_BYTES);
}

// Advances the generation at every position setup; past 32768 it restarts at
// 2 and every entry is restamped to 1.
void next_generation();
