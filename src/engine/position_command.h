// The position command and the long algebraic move notation.
#pragma once

#include "board/types.h"

// Writes the notation of m (four or five letters and the string end).
void move_to_text(Move m, char* out);

// The Move for a notation in the current position; the squares are trusted.
Move text_to_move(const char* text);

// True when text has the move syntax [a-h][1-8][a-h][1-8] with an optional
// promotion letter and nothing else; len is the token length.
bool is_move_syntax(const char* text, int len);

// Checks a FEN text before it reaches parse_fen. Returns null when the engine
// can set it up and search it, otherwise the reason.
const char* check_fen(const char* text);

// Reads input_line: "position [startpos | fen F] [moves ...]".
void position_command();
