// What the node searches (search/) use of the parallel search. The design
// makes this crossing: a deep zero-window node opens the split point of its
// ply and searches its moves together with the helpers (search_zw), as does
// a deep principal-variation node after its first move (search_pv), and the
// node hooks flush this process's nodes into the shared count, run the
// signal check of child_loop and publish a helper's deepest ply. The rest of
// the parallel search stays behind shared_area.h and split_point.h, which
// include this header instead of declaring these names again.
#pragma once

#include <cstdint>

#include "board/types.h"

struct SplitPoint;

// Owner side, in search_zw and search_pv. open_split_point takes the split point of the
// current ply, locks it and keeps a snapshot of the node; the lock stays
// held while add_split_move lists the moves. joint_search activates it and
// searches the moves together with whoever joins, in two passes (the
// second takes over the moves others still hold), and closes it; it
// releases the lock. Its result: the refuting move (0 when none) and its
// score, or the best score when every move failed low. A split point that
// never became active is released with sp_unlock. taking, when given, is
// told the index of every entry the owner takes to search itself.
struct SplitResult {
    Move move;
    int score;
};
SplitPoint& open_split_point(int beta, int depth, int singular_ext);
void add_split_move(SplitPoint& sp, Move m, int stage, int reduced_depth, int full_depth, int ext);
template <Color Us>
SplitResult joint_search(SplitPoint& sp, int best, void (*taking)(int entry) = nullptr);
void sp_unlock(SplitPoint& sp);
// After joint_search: whether listed move i came back below the split
// point's bound, searched by whoever took it.
bool split_move_failed_low(const SplitPoint& sp, int i);

// Signal check from the node hooks (in_search 1), or one turn of the idle
// loop of a child process (in_search 0).
void child_loop(int in_search);

// Every process flushes its nodes into its own counter in its slot of the
// shared area (no locked add, no shared line); the total of a search is the
// sum over the slots less the sum when it started.
void shared_add_nodes(uint64_t n);
uint64_t total_node_count();

// A helper publishes its deepest ply of the current iteration from its node
// hooks, for the main process's selective depth (iteration_seldepth).
void publish_deepest_ply();
