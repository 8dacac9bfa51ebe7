// Search output: principal-variation and multi-PV lines, the final node line
// and the bestmove line, rebuilt from the hash tables. What the root search
// prints through is declared in front_end.h.
#pragma once

#include "board/types.h"
#include "engine/front_end.h"

extern uint16_t pv_moves[65];
extern int pv_length;
extern int pv_limit;

void extract_pv();

// "cp N" or "mate N" for a score.
void format_score(int score, char* out);
