// Pawn structure, king shelter and storm, cached in a private pawn hash keyed
// by the pawn key (pawns, kings and castle flags).
#pragma once

#include "board/types.h"
#include "eval/incremental.h"

struct PawnEntry {
    uint64_t key;
    int32_t king_danger_white;
    int32_t king_danger_black;
    uint8_t colour_pawns[4];   // white light, black light, white dark, black dark
    uint8_t passer_files[2];
    uint8_t draw_weight[2];
    int32_t pawn_score;        // PackedScore, White's view
};
static_assert(sizeof(PawnEntry) == PAWN_ENTRY_BYTES, "pawn hash entries are 32 bytes");

// The table itself (pawn_hash) is declared in eval/incremental.h, since
// board/ prefetches its entries.
extern PawnEntry* pawn_entry;

inline PawnEntry* pawn_hash_entry(uint64_t pawn_key) { return &pawn_hash[pawn_index(pawn_key)]; }

// Fills *pawn_entry for the current position.
template <bool Hw>
void evaluate_pawns();
