// The staged move picker of the current record.
#pragma once

#include "board/types.h"
#include "movegen/picker_constants.h"

// Next move of the current record, 0 when none is left.
template <Color Us> Move next_move();

// Hands out the best entry from pick_cursor on (swap with the cursor entry).
Move pick_best();

// Gives the quiet entries of a list (killers first, then by history) their
// keys; captures keep theirs.
void score_quiets(PickEntry* list);

// At a cutoff in the quiet stage: one more try (no cutoff) in the history of
// every quiet move handed out before the cutoff move, i.e. the entries from
// quiet_start up to, not including, pick_cursor - 1. Call after unmaking it.
void count_quiet_tries();
