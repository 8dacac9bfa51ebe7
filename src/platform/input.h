// Line input from standard input through an own buffer, so that a line
// already read from the pipe still counts as pending for the input poll.
#pragma once

#include <cstddef>

// Reads the next line into out (at most cap - 1 characters, without the line
// feed and one trailing carriage return). Lines that do not fit are discarded
// whole. Returns 0 at the end of input; a last line without a line feed is
// not returned.
int read_input_line(char* out, size_t cap);

// True when a complete line is waiting, or when the input has ended or
// failed (so that the next read ends the process). Never blocks.
bool input_line_pending();

// True when standard input is a terminal.
bool input_is_terminal();
