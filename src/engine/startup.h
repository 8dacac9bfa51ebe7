// The start-up sequence of the constant tables: each folder's builders in one
// fixed order, so that every process (and every test) starts from the same
// bit-identical tables and keys.
#pragma once

#include "platform/cpu.h"

// Fills the board's tables and, through their builders, the piece-square,
// capture-order, material and king-and-pawn tables, the large ones on up to
// `threads` threads (default: the processors this process may use). Safe to
// call again.
void build_tables(int threads = allowed_processor_count());
