// The UCI command loop, the options and the engine reset. The options the
// searches read and what the input poll of a search calls (uci_loop,
// command_state, developer_poll) are declared in front_end.h.
#pragma once

#include "engine/front_end.h"

// UCI_Chess960: FEN castling fields read as X-FEN or Shredder-FEN, castling
// written and read as the king taking its own rook.
extern int chess960_option;

constexpr int INPUT_LINE_SIZE = 65536;
extern char input_line[INPUT_LINE_SIZE];

// Executes the line already in input_line.
void execute_command();

// Back to a fresh game; with clear_hash in the main process both hash tables
// are cleared.
void reset_engine(int clear_hash);

// Prints the identity block and "uciok".
void print_identity();

// "ucinewgame" and Clear Hash during a search end the search and leave their
// reset to be run once the driver has returned; Hash, Threads and
// UCI_Chess960 changes sent during a search wait the same way.
// run_pending_changes carries them out (a Hash or Threads change restarts
// the engine).
extern int reset_pending;
void run_pending_changes();
