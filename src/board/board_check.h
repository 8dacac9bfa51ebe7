// Recomputation of what make_move and unmake_move keep incrementally, and the
// soundness of a position, for set-up, the tests and the assertions of the
// debug build.
#pragma once

#include "board/types.h"

// Everything a record and the piece sets derive from the squares of a
// placement and a record's turn, castling rights and en passant square.
struct DerivedState {
    Bitboard bb[16];        // as Placement::bb
    uint64_t key;
    uint64_t pawn_key;
    int32_t material;       // material index, MATERIAL_OVERFLOW when a count is out of range
    int32_t pst;
    Bitboard attacks[64];   // slider attack sets on slider squares, 0 elsewhere
};

// Derives the fields from p.board and the turn, castle_flags and ep_square of
// st. Reads nothing else (not p.bb) and writes nothing.
DerivedState derive_from_scratch(const Placement& p, const PlyState& st);

// True when the board and the current record agree with a recomputation:
// piece sets, key, pawn key, material index, piece-square sum and slider
// attack sets, with the record's key on top of the key history. Reports the
// first disagreement on standard error. Costs a full derivation; for asserts.
bool incremental_state_ok();

// True when the current position is one the search can handle: one king a
// side, at most 16 pieces and 8 pawns a side, no pawn on the first or last
// rank, the side not to move not in check, castling rights only with king
// and rook on the squares the castling tables name, and an en passant square
// only where a pawn of the side to move can take. Reports the first fault on
// standard error.
bool position_is_sound();
