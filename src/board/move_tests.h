// Questions about a move of the side to move in the current, evaluated
// position, answered without making it.
#pragma once

#include "board/types.h"

// Can this stored move (hash move, killer) be played here? Pins and check
// are left to the legality filter.
template <Color Us> int is_pseudo_legal(Move m);

// Does the move check the enemy king (en passant discoveries, castling-rook
// checks and diagonal or knight checks by a promoted piece are not seen)?
template <Color Us> int gives_check(Move m);

// Does the exchange the move starts gain at least margin?
template <Color Us> int see_ok(Move m, int margin);

// Does the move take a threatened piece away or newly attack a threatened
// square?
template <Color Us> int answers_threat(Move m, Bitboard threatened);

// Legality filter for pseudo-legal moves: pinned pieces stay on their line,
// and an en passant capture may not uncover a rank attack on the king.
template <Color Us> int is_legal(Move m);

// Colour dispatch for callers outside the colour templates.
inline int is_pseudo_legal_any(Move m, Color us) {
    return us == White ? is_pseudo_legal<White>(m) : is_pseudo_legal<Black>(m);
}
inline int is_legal_any(Move m, Color us) {
    return us == White ? is_legal<White>(m) : is_legal<Black>(m);
}
