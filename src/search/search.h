// The seven node searches, one template per side to move. Scores are from
// the side to move's view; depths are in half-plies.
#pragma once

#include "search/conventions.h"

template <Color Us> int search_pv(int alpha, int beta, int depth, SearchFlags flags);
template <Color Us> int search_zw(int beta, int depth, SearchFlags flags);
template <Color Us> int search_zw_evasions(int beta, int depth, SearchFlags flags);
template <Color Us> int quiesce(int alpha, int beta, int depth, SearchFlags flags);
template <Color Us> int quiesce_evasions(int alpha, int beta, int depth, SearchFlags flags);
template <Color Us> int search_excluded(int beta, int depth, SearchFlags flags);
template <Color Us> int search_excluded_evasions(int beta, int depth, SearchFlags flags);

// Per-process node counts at the last flush into the shared total and at the
// last input poll (the node hooks).
extern uint64_t flushed_nodes;
extern uint64_t polled_nodes;

// The go nodes limit; 0 = none. The node hooks end the main process's search
// at the first flush that finds the total count reached.
extern uint64_t node_limit;

// The main process's input and clock poll (root's check_input), handed down
// by the engine reset before any search: it returns when the search may go
// on and jumps to abort_context otherwise.
extern void (*main_process_poll)(int in_tree);

// Node hooks run on entry to search_zw and search_excluded: flush the node
// count, check this process's signals and, in the main process, poll input.
void node_hooks();
