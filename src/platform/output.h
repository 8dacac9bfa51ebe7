// Line output on standard output: every line is written at once (no stdio
// buffering). When standard output is gone the engine ends cleanly.
#pragma once

// printf-style; the text should end with a line feed.
void print_line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// True when nobody can read the output any more (the reader of the pipe
// has gone). Never blocks.
bool output_closed();

// Writes text as it is.
void write_output(const char* text, unsigned long len);
