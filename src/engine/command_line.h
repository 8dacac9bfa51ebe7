// The main process's command line: the UCI engine, the bench, or a short
// text (--help, --version). A child process's arguments are read in main.
#pragma once

enum class CommandRole { Uci, Bench, Help, Version };

struct CommandLine {
    CommandRole role;
    int bench_depth;   // Bench: plies, 0 = the default depth
};

// Reads argv[1..] of a main process. The first argument chooses the role;
// "bench" also takes the next one as its depth. Every argument left over is
// named in one line on standard error and otherwise ignored.
CommandLine read_command_line(int argc, char** argv);

// Prints the text for Help or Version on standard output; returns the exit code (0).
int print_command_text(CommandRole role);
