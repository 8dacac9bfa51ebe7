/*
 * Turns the arguments into a role and a bench depth, and prints the text for the two roles that
 * need no engine. The main process reads them before it opens the shared area or starts children,
 * so a help or version request ends without either.
 */
#include "engine/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char VERSION_TEXT[] =
    "Varn II beta2 x64\n"
    "Usage: varn [bench [N] | --help | --version]\n";

const char HELP_TEXT[] =
    "Varn II beta2 x64, a UCI chess engine.\n"
    "\n"
    "Usage: varn              speak UCI on standard input and output\n"
    "       varn bench [N]    search the bench positions to depth N (default 10),\n"
    "                         print the node count and exit\n"
    "       varn --help       print this text and exit\n"
    "       varn --version    print the engine's name and exit\n"
    "\n"
    "The commands and options are described in varn(6).\n";

// The program's name as the user typed it, without the directories.
const char* program_name(char** argv) {
    // argv[0] may be null or empty, since the caller of exec chooses it.
    const char* name = argv[0] && argv[0][0] ? argv[0] : "varn";
    const char* slash = std::strrchr(name, '/');
    return slash ? slash + 1 : name;
}

}  // namespace

CommandLine read_command_line(int argc, char** argv) {
    CommandLine c{CommandRole::Uci, 0};
    // Arguments consumed so far, program name included; an unknown first argument leaves it at 1,
    // so the role stays Uci and that argument is reported below.
    int used = 1;
    if (argc >= 2) {
        if (std::strcmp(argv[1], "--help") == 0) {
            c.role = CommandRole::Help;
            used = 2;
        } else if (std::strcmp(argv[1], "--version") == 0) {
            c.role = CommandRole::Version;
            used = 2;
        } else if (std::strcmp(argv[1], "bench") == 0) {
            c.role = CommandRole::Bench;
            // Text that is not a number gives 0, which bench turns into its default depth.
            c.bench_depth = argc >= 3 ? std::atoi(argv[2]) : 0;
            used = argc >= 3 ? 3 : 2;
        }
    }
    if (used < argc) {
        // One line on standard error, written at once; standard output
        // stays the UCI channel.
        std::string note = program_name(argv);
        // For "varn bench 12 x y", argc is 5 and used is 3, so two are left and the plural is
        // chosen.
        note += argc - used > 1 ? ": ignoring arguments" : ": ignoring argument";
        for (int i = used; i < argc; ++i) note += std::string(" '") + argv[i] + "'";
        note += " (see --help)\n";
        std::fputs(note.c_str(), stderr);
    }
    return c;
}

int print_command_text(CommandRole role) {
    // Every role but Help gets the version text.
    const char* text = role == CommandRole::Help ? HELP_TEXT : VERSION_TEXT;
    std::fputs(text, stdout);
    std::fflush(stdout);
    return 0;
}
