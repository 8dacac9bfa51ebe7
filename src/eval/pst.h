// Piece-square table, PackedScore per piece code and square, White's view:
// its builder (pst_table itself is declared in eval/incremental.h, with the
// rest of what board/ reads).
#pragma once

#include "board/types.h"
#include "eval/incremental.h"

// Derives the table from its parameter arrays (called from build_tables).
void build_pst();
