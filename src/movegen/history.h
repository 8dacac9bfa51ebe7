// History counters per (moving piece code, to-square): cutoffs in the high
// byte, tries in the low byte.
#pragma once

#include "board/types.h"

extern uint16_t history[16][64];

// Ordering key of a quiet move: 256 * cutoffs / tries.
inline int history_ratio(uint16_t h) { return (h & 0xff00) / (h & 0xff); }

// Adds one try, and one cutoff when cutoff is set; a try count of 255 halves
// both counters first.
inline void history_count(uint16_t& h, bool cutoff) {
    if ((h & 0xff) == 255) h = uint16_t((h >> 1) & 0x7f7f);
    h = uint16_t(h + (cutoff ? 0x0101 : 0x0001));
}

// All entries to 1 (no cutoff in one try).
void reset_history();
