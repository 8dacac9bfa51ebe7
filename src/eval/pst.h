// Piece-square table, PackedScore per piece code and square, White's view.
#pragma once

#include "board/types.h"

extern PackedScore pst_table[16][64];

// Derives the table from its parameter arrays (called from build_tables).
void build_pst();
