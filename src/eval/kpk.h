// King and pawn versus king: won positions for the pawn's side, found by
// retrograde analysis at start-up and stored from a white pawn's view.
#pragma once

#include "board/types.h"

// Bit b of kpk_table[t][p][w] is set when the pawn side wins with side t to
// move (0 = pawn side), pawn on p, its king on w and the lone king on b.
extern uint64_t kpk_table[2][64][64];

// Builds the table (called from build_tables); returns the number of passes.
int build_kpk_table();

// Probes with White's pawn; turn is the side to move of the position.
inline bool kpk_white_wins(int turn, Square pawn, Square wking, Square bking) {
    return (kpk_table[turn][pawn][wking] >> bking) & 1;
}
// Probes with Black's pawn by turning the board half a turn.
inline bool kpk_black_wins(int turn, Square pawn, Square bking, Square wking) {
    return (kpk_table[turn ^ 1][63 - pawn][63 - bking] >> (63 - wking)) & 1;
}
