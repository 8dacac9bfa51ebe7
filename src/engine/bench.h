// Fixed-depth search over a built-in set of positions; the node count is the
// search's signature.
#pragma once

// Runs the bench at depth plies (0 = default) and prints its totals.
void bench(int depth);
