#include "board/board.h"

#include <cstring>

Placement pos;
PlyState ply_stack[MAX_PLY];
PlyState* current = ply_stack;
uint64_t key_history[KEY_HISTORY_SIZE];
int key_history_count;
uint64_t nodes;

void clear_ply_records() {
    std::memset(static_cast<void*>(ply_stack + 1), 0, sizeof(PlyState) * (MAX_PLY - 1));
}
