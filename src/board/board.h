// The one board of this process: piece placement, the ply stack with its
// current record, the key history for repetition detection and the node count.
#pragma once

#include "board/types.h"

extern Placement pos;
extern PlyState ply_stack[MAX_PLY];
extern PlyState* current;               // the record of the node being searched
extern uint64_t key_history[KEY_HISTORY_SIZE];
extern int key_history_count;           // index of the current position's key
extern uint64_t nodes;                  // moves and null moves made by this process

inline int current_ply() { return int(current - ply_stack); }

// The deepest record that make_move, make_null_move or restore_position may
// have written since the last clear_ply_records; every record below it in the
// stack has been zero since that clear.
extern PlyState* ply_high_water;

// The deepest record a move has reached since reset_deepest_ply: how far the
// longest line of the search went (the output's seldepth).
extern PlyState* deepest_ply;
inline void reset_deepest_ply() { deepest_ply = current; }
inline int deepest_ply_reached() { return int(deepest_ply - ply_stack); }

// Records that a move or a restore at the given record writes into mark it.
inline void mark_ply_written(PlyState* r) {
    if (r > ply_high_water) ply_high_water = r;
}

// Leaves ply records 1..127 zero, so that killers, seldepth marks and
// evaluation keys of an earlier tree do not leak into the next search. Only
// the records up to the high-water mark can hold anything, so only those are
// written.
void clear_ply_records();
inline Color side_to_move() { return Color(current->turn); }
inline Bitboard occupancy() { return pos.bb[0] | pos.bb[1]; }
inline Square king_square(Color c) { return lsb(pos.bb[KING + c]); }
inline Bitboard bishops(Color c) { return pos.bb[BISHOP_LIGHT + c] | pos.bb[BISHOP_DARK + c]; }

// The side to move is in check when its king stands in the opponent's
// attack set of the evaluated record.
template <Color Us>
inline bool in_check() {
    const Bitboard enemy = Us == White ? current->black_attacks : current->white_attacks;
    return (enemy & pos.bb[KING + Us]) != 0;
}
