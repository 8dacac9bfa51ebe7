// Command lines that arrive while a developer command (perft, bench) runs:
// kept in order and carried out once the command has ended.
#pragma once

// Appends a line; false when the store is full (the line is dropped).
bool defer_line(const char* line);

// Takes the oldest kept line into out (room for INPUT_LINE_SIZE bytes);
// false when there is none.
bool take_deferred_line(char* out);

bool deferred_lines_waiting();
