// Position setup: the placement, side, castling and en passant fields of a FEN
// text become the root record; everything else is derived by setup_position.
#pragma once

#include "board/types.h"

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Clears the board and the root record and reads the FEN fields, and sets up
// the castling tables (castling.h) from the castling field: K, Q, k, q name
// the standard rights, file letters (Shredder-FEN) Chess960 rights by their
// rook's file. Never reads past the string end nor writes outside the board,
// whatever the text holds; which texts are acceptable is decided by the
// position command.
void parse_fen(const char* text);

// Derives bitboards, keys, material index, piece-square sum and slider attack
// sets from board, turn, castle_flags and ep_square of the root record, starts
// a new key history and advances the hash generation.
void setup_position();
