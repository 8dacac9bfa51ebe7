// Static evaluation of the current record, plus the attack, blocker and
// threat sets that move generation, the move tests and the searches read.
#pragma once

#include "board/types.h"
#include "platform/process_state.h"

// Largest recent evaluation gain of each quiet move, by moving piece code and
// from << 6 | to.
extern int16_t gain[16][4096];

// Evaluates the current record unless its eval_key already equals its key.
template <bool Hw>
void evaluate_position_with();

inline void evaluate_position() {
    if (has_popcnt) evaluate_position_with<true>(); else evaluate_position_with<false>();
}
