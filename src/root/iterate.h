// The iterative deepening driver of one go command.
#pragma once

#include "board/types.h"

extern uint32_t root_best_move;
extern int root_best_score;      // NO_SCORE until the go has a score for its move
extern int root_best_bound;      // 1 when root_best_score is a fail-high lower bound
constexpr int NO_SCORE = -32768;
// What the final report quotes: the depth in plies of the last finished
// iteration (or of the line an instant answer printed) and the best move
// it ended with. A different root_best_move took the lead since.
extern int finished_depth;
extern uint32_t settled_move;
extern int settled_seldepth;   // the selective depth when finished_depth was settled
extern int previous_score;
extern int last_depth;       // depth of the last finished (or failed-high) iteration, NO_DEPTH = none
extern int time_used;        // ms from go to the end of that iteration

template <Color Us> void iterate();
void iterate_any();
