// Command lines that arrive while a developer command (perft, bench) runs:
// kept in order and carried out once the command has ended.
#pragma once

// Appends a line; false when the store is full (the line is dropped).
bool defer_line(const char* line);

// Keeps "quit" for after the lines kept before it. It needs no room in the
// store, so it is never dropped; lines that come after it are not kept,
// since they would never run.
void defer_quit();
bool quit_deferred();

// Takes the oldest kept line into out (room for INPUT_LINE_SIZE bytes),
// "quit" last when it was kept; false when there is none.
bool take_deferred_line(char* out);

bool deferred_lines_waiting();
