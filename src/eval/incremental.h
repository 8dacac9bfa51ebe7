// What board/ reads of the evaluation. The position keeps eval's sums up to
// date move by move: make_move updates the material index and the
// piece-square sum of each new record from these tables and prefetches the
// pawn hash entry of its pawn key, and board_check derives the same sums from
// scratch (for setup_position, and to check a record). The evaluation then
// finds them ready instead of counting the board at every node.
#pragma once

#include <cstddef>

#include "board/types.h"

// Material index: the sum of material_radix[code] over the pieces on the
// board, with MATERIAL_OVERFLOW set while a piece count lies outside the
// table's range.
constexpr int32_t MATERIAL_OVERFLOW = 0x40000000;
extern const int32_t material_radix[16];

// True when some piece count of the piece sets bb (indexed by piece code, as
// Placement::bb) lies outside the table's range (a third knight, rook or
// queen, or a second bishop of one square colour, for either side).
bool material_out_of_range(const Bitboard* bb);

// The same for the current placement.
bool material_out_of_range();

// Piece-square table, PackedScore per piece code and square, White's view.
extern PackedScore pst_table[16][64];

// The pawn hash, one 32-byte PawnEntry per slot (defined in eval/pawns.h).
struct PawnEntry;
constexpr int PAWN_HASH_ENTRIES = 1 << 20;
constexpr int PAWN_ENTRY_BYTES = 32;
extern PawnEntry pawn_hash[PAWN_HASH_ENTRIES];

// The slot of a pawn key.
inline uint32_t pawn_index(uint64_t pawn_key) { return uint32_t(pawn_key) & (PAWN_HASH_ENTRIES - 1); }

// Fetches the line of the entry pawn_hash_entry(pawn_key) returns.
inline void prefetch_pawn_entry(uint64_t pawn_key) {
    __builtin_prefetch(reinterpret_cast<const char*>(pawn_hash) + size_t(pawn_index(pawn_key)) * PAWN_ENTRY_BYTES);
}
