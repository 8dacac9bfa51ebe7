// Start-up for unit tests: tables, a small hash table and the start position,
// done once per test executable.
#pragma once

#include <string>

void init_engine_for_tests();

// Sets up a FEN text as the root position (no validation, no evaluation).
void setup_fen(const std::string& fen);
