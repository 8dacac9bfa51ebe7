// The iterative deepening driver of one go command.
#pragma once

#include <csetjmp>
#include "board/types.h"

extern uint32_t root_best_move;
extern int root_best_score;
extern int previous_score;
extern int last_depth;       // depth of the last finished (or failed-high) iteration, 128 = none
extern int time_used;        // ms from go to the end of that iteration
extern jmp_buf abort_context;

template <Color Us> void iterate();
void iterate_any();
