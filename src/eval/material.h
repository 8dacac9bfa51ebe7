// Material table: everything that depends only on the piece counts, computed
// once for every configuration within range and read with one load.
#pragma once

#include "board/types.h"
#include "eval/incremental.h"

// The index (material_radix, MATERIAL_OVERFLOW, material_out_of_range) is
// declared in eval/incremental.h, since board/ keeps it up to date.
constexpr int MATERIAL_TABLE_SIZE = 944784;
extern uint32_t material_table[MATERIAL_TABLE_SIZE];

// The table in slices of one pair of pawn counts each, slice 9 * black pawns +
// white pawns, material_radix[WHITE_PAWN] entries apiece; slices share
// nothing, so they may be built concurrently.
constexpr int MATERIAL_SLICES = 81;

// Computes the entries of one slice from the piece counts their indices
// encode. Needs nothing else; safe to call again.
void build_material_slice(int slice);

// Every slice in turn (build_tables spreads them over threads instead).
void build_material_table();

// MaterialEntry fields.
inline int material_score(uint32_t e) { return int16_t(e & 0xffff); }
inline int material_white_scale(uint32_t e) { return (e >> 16) & 15; }
inline int material_black_scale(uint32_t e) { return (e >> 20) & 15; }
inline int material_phase(uint32_t e) { return (e >> 24) & 63; }
inline bool material_white_single_bishop(uint32_t e) { return (e >> 30) & 1; }
inline bool material_black_single_bishop(uint32_t e) { return (e >> 31) & 1; }
