// The complete list of legal moves of the current, evaluated position, for
// callers that must judge a move from outside the search (the position
// command, perft): the generators plus the legality filter, with the
// under-promotions the generators leave out added back.
#pragma once

#include "board/types.h"

constexpr int MAX_LEGAL_MOVES = 256;

// Writes every legal move of the side to move to out and returns the count.
// Uses the current record's move list and capture_targets as scratch space.
template <Color Us> int legal_moves(Move* out);
int legal_moves_any(Move* out);
