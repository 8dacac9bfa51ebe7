// The child processes of the parallel search, as the main process starts,
// watches and ends them.
#pragma once

#include "smp/shared_area.h"

// Asks for children 1 .. process_count - 1. Before the first search they
// start only when launch_children is called (by the first go); after it,
// at once. They start in the background; a child that cannot be started is
// reported ("Error <n>") and the engine runs with one process fewer.
// await_children returns once they are all started.
void start_children();
void launch_children();
void await_children();

// Ends every child (SIGKILL) and reaps it; their slots become unmarked.
void stop_children();

// Ends every child and clears the per-process state in the shared area;
// nothing is left for a new set to wait for.
void end_children();

// Between searches: end_children, then a new set, so that one that died is
// replaced; nothing of the main process's own state changes.
void replace_children();

// Reaps children that have died during play: their slots stop counting,
// the locks they held are freed, the helpers of their open split points
// are stopped, and child_died asks for new children once the search has
// ended.
void check_children();
extern bool child_died;

// The main process waits for the lock of sp, which its holder has held for
// held_ms: dead children are reaped (freeing what they held), and a child
// that has held this lock for a second, or holds it when lock_time_is_up
// says the search's time has run out, is ended and treated as dead.
void lock_waited(SplitPoint& sp, int held_ms);
// Set by the front end: whether the running search has passed its hard
// time limit (null: never).
extern bool (*lock_time_is_up)();

// Children started and not yet reaped.
int running_children();

// The restart's clean slate of the shared area, once no child runs: every
// slot idle and unsignalled, every split point closed with a free lock.
void clear_process_slots();
