/*
 * Defines the process-wide board state and clears the ply records a search has used.
 */
#include "board/board.h"

#include <cstring>

Placement pos;
PlyState ply_stack[MAX_PLY];
PlyState* current = ply_stack;
uint64_t key_history[KEY_HISTORY_SIZE];
int key_history_count;
uint64_t nodes;
PlyState* ply_high_water = ply_stack;
PlyState* deepest_ply = ply_stack;

void clear_ply_records() {
    const ptrdiff_t used = ply_high_water - ply_stack;
    // With the mark at ply 5, records 1 to 5 are zeroed; the root record 0 is kept.
    if (used > 0) std::memset(static_cast<void*>(ply_stack + 1), 0, sizeof(PlyState) * size_t(used));
    ply_high_water = ply_stack;
}
