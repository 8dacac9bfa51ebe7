// Reference slider attacks for the tests of the magic tables: each ray walked
// square by square.
#pragma once

#include "board/types.h"

inline Bitboard walk_rays(Square s, Bitboard occ, bool rook) {
    static const int dirs[2][4][2] = {{{1, 1}, {1, -1}, {-1, 1}, {-1, -1}}, {{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};
    Bitboard a = 0;
    for (const auto& d : dirs[rook]) {
        for (int f = file_of(s) + d[0], r = rank_of(s) + d[1]; f >= 0 && f < 8 && r >= 0 && r < 8;
             f += d[0], r += d[1]) {
            a |= bit(r * 8 + f);
            if (occ & bit(r * 8 + f)) break;
        }
    }
    return a;
}
