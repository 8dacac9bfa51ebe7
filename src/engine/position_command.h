// The position command and the long algebraic move notation.
#pragma once

#include "board/types.h"

// Writes the notation of m (four or five letters and the string end).
// Castling is the king's move to its destination (e1g1), with UCI_Chess960
// the king taking its own rook (e1h1, b1a1).
void move_to_text(Move m, char* out);

// The Move for a notation in the current position; the squares are trusted.
// With UCI_Chess960 the king taking its own rook is castling too.
Move text_to_move(const char* text);

// True when text has the move syntax [a-h][1-8][a-h][1-8] with an optional
// promotion letter and nothing else; len is the token length.
bool is_move_syntax(const char* text, int len);

// Checks the first len characters of a FEN text before they reach
// parse_fen. Returns null when the engine can set the position up and search
// it, and writes the text to give parse_fen into out (FEN_SETUP_SIZE bytes):
// castling letters in the order parse_fen reads, rights without their king
// or rook dropped, an en passant square on the wrong rank dropped. Otherwise
// returns the reason. With chess960 the castling field is read as X-FEN or
// Shredder-FEN, a right whose king or rook is not there is refused, and the
// rights reach parse_fen as rook files.
constexpr int FEN_SETUP_SIZE = 128;
const char* check_fen(const char* text, int len, char* out, bool chess960 = false);

// Reads input_line: "position [startpos | fen F] [moves ...]".
void position_command();
