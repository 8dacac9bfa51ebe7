// Line input from standard input through an own buffer, so that a line
// already read from the pipe still counts as pending for the input poll.
#pragma once

#include <cstddef>

// Reads the next line into out (at most cap - 1 characters, without the line
// feed and one trailing carriage return). Lines that do not fit are discarded
// whole. Returns 0 at the end of input; a last line without a line feed is
// not returned.
int read_input_line(char* out, size_t cap);

// What the next read would find, taking in what has arrived without ever
// blocking: a complete line, nothing yet, or the end of the input (after
// its last complete line; a read error counts as the end).
enum InputState { INPUT_NONE, INPUT_LINE, INPUT_ENDED };
InputState input_state();

// True when standard input is a terminal.
bool input_is_terminal();
