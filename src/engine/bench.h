// Fixed-depth search over a built-in set of positions; the node count is the
// search's signature.
#pragma once

// Runs the bench at depth plies (0 = default) and prints its totals. With
// in_session it answers commands between positions (developer_poll) and a
// "stop" ends it early; from the command line it never reads input.
void bench(int depth, bool in_session);
