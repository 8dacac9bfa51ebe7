// The castling rights of the game on the board, set up with its position:
// for each right the start squares of its king and rook and what follows
// from them (the squares that must be empty and unattacked, the move, the
// rights a move gives up, the keys). Standard chess and Chess960 run the
// same code on these tables; only their values differ.
#pragma once

#include <cstring>

#include "board/board.h"
#include "board/tables.h"
#include "board/types.h"

// A right's index is the position of its bit in castle_flags: 0 White king
// side, 1 Black king side, 2 White queen side, 3 Black queen side.
constexpr int castle_index(Color us, bool king_side) { return (king_side ? 0 : 2) + us; }

// The right a castling move uses, from the king's destination (g- or
// c-file of its first rank).
constexpr int castle_index_of(Square king_to) { return (file_of(king_to) == 6 ? 0 : 2) + (rank_of(king_to) == 7); }

struct CastlingRight {
    Bitboard empty;     // squares that must be empty but for this king and this rook
    Bitboard safe;      // the king's squares from its start to its destination, none attacked
    Bitboard behind;    // first-rank squares beyond the rook, seen from the king's destination
    Square king_from, king_to, rook_from, rook_to;
    Move move;          // king_from to king_to with FLAG_CASTLE; king_from == king_to is possible
};
extern CastlingRight castling[4];

// The castle_flags bits kept when a move starts or ends on a square: a right
// dies with any move from or onto the square of its king or its rook.
extern uint8_t castle_keep[64];

// The key of each whole castle_flags value: zob_castle, and for a right whose
// rook does not start in the corner, a key of that rook's square, so that
// positions whose rights name different rooks differ in key.
extern uint64_t castle_key[16];

// The squares the tables are built from: the rook of each right (by index)
// and the king of each colour. A right absent from the game keeps the
// standard squares, so a standard game has the standard tables.
struct CastlingSquares {
    uint8_t rook[4];
    uint8_t king[2];
    uint8_t unused[2];
};
static_assert(sizeof(CastlingSquares) == 8, "castling squares travel in a 64-bit record field");
constexpr CastlingSquares STANDARD_CASTLING = {{H1, H8, A1, A8}, {E1, E8}, {0, 0}};

// Builds every table above from the squares (any squares: a right whose
// king or rook is not there is refused before it can be used).
void setup_castling(const CastlingSquares& squares);

// The squares the tables were last built from.
const CastlingSquares& castling_squares();

// The squares as the 64-bit word a position snapshot carries to the helper
// processes, and back: adopt_castling rebuilds the tables when the word names
// other squares than this process holds.
uint64_t castling_word();
void adopt_castling(uint64_t word);

// Whether the castling of right r can be played now by Us, given the
// occupancy and the squares the enemy attacks (from the evaluation): the
// path empty, the king's squares unattacked, and no enemy rook or queen
// behind the castling rook on the first rank that would see the king on its
// destination once the rook has left (only possible in Chess960).
template <Color Us>
inline bool castling_allowed(int r, Bitboard occ, Bitboard enemy_attacks) {
    constexpr Color Them = opponent(Us);
    const CastlingRight& c = castling[r];
    if ((occ & c.empty) || (enemy_attacks & c.safe)) return false;
    const Bitboard behind = c.behind & (pos.bb[ROOK + Them] | pos.bb[QUEEN + Them]);
    if (!behind) return true;
    const Bitboard after = (occ ^ bit(c.king_from) ^ bit(c.rook_from)) | bit(c.king_to) | bit(c.rook_to);
    return !(rook_attacks(c.king_to, after) & behind);
}
