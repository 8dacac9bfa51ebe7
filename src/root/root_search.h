// The root move table, the root search with its own ordering, and multi-PV.
#pragma once

#include "board/types.h"

struct RootMove {
    uint32_t move;
    int32_t order;
    uint32_t reserved[2];
};

constexpr int MAX_ROOT_MOVES = 256;
constexpr int MAX_MULTIPV_LINES = 257;   // room for every root move and the end mark

extern int root_move_count;
extern RootMove root_moves[MAX_ROOT_MOVES + 1];
// A multi-PV line: the root move and its score; a line with move 0 ends the list.
struct MultiPvLine {
    uint16_t move;
    int16_t score;
};
extern MultiPvLine multipv_lines[MAX_MULTIPV_LINES];

// Root legality: pins and the en passant rank case, for the root record.
template <Color Us> int root_move_is_legal(Move m);

template <Color Us> void build_root_moves();
template <Color Us> int root_search(int alpha, int beta, int depth);
template <Color Us> int multipv_root_search(int depth);
