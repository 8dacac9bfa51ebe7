#include "board/board.h"

Placement pos;
PlyState ply_stack[MAX_PLY];
PlyState* current = ply_stack;
uint64_t key_history[KEY_HISTORY_SIZE];
int key_history_count;
uint64_t nodes;
