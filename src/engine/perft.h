// Move-path enumeration for the current position, counting every legal move
// including the under-promotions the generators leave out.
#pragma once

#include <cstdint>

// Number of leaf positions at depth plies from the current position.
uint64_t perft(int depth);

// Prints "<move>: <count>" per legal root move, a blank line and the total.
void perft_command(int depth);
