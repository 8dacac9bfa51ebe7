// The search's abort point: the context a stop jumps back to and the flag
// that says a stop was asked for. A search is abandoned by a non-local jump
// from any depth of the tree; whoever runs one (the driver of a go, the epd
// test, a child process taking a job) saves abort_context in a frame that
// outlives it.
#pragma once

#include <csetjmp>

extern jmp_buf abort_context;

// 1 once the running search must end ("stop", a ponderhit past its time, a
// new game or a MultiPV change during the search, abort_search): the input
// poll abandons the search when it finds it set.
extern int stop_requested;

// Ends the running search at once: stop_requested := 1 and a jump to
// abort_context, whose saver restores the root.
[[noreturn]] void abort_search();
