// Making and taking back moves on the global board; the next ply record is
// built from the current one by incremental updates.
#pragma once

#include <cassert>

#include "board/board.h"
#include "board/board_check.h"

// Plays a move of Us (trusted to be legal) and advances to the next record.
template <Color Us>
void make_move(Move m);

// Takes back the move that led to the current record.
template <Color Us>
void unmake_move(Move m);

// Passes the turn. Taken back with unmake_null_move.
void make_null_move();

inline void unmake_null_move() {
    assert(current > ply_stack && current->move == 0);
    --current;
    --key_history_count;
    assert(incremental_state_ok());
}

// Colour dispatch for callers outside the colour templates.
inline void make_move_any(Move m) {
    if (current->turn == White) make_move<White>(m); else make_move<Black>(m);
}
inline void unmake_move_any(Move m) {
    // After the move the side to move is the opponent of the mover.
    if (current->turn == Black) unmake_move<White>(m); else unmake_move<Black>(m);
}
