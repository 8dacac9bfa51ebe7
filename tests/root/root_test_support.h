// In-process set-up for the tests of the root, the driver and the output:
// the engine state of a fresh game with the shared area mapped and no input
// polling, and a way to collect what the engine prints.
#pragma once

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "board/board.h"
#include "engine/uci.h"
#include "eval/evaluate.h"
#include "root/time_control.h"
#include "search/abort.h"
#include "search/search.h"
#include "search/tt.h"
#include "smp/shared_area.h"
#include "support/engine_fixture.h"

// A fresh game on fen with a cleared hash; standard input is never polled.
inline void fresh_game(const std::string& fen) {
    init_engine_for_tests();
    open_shared_area();
    hash_tables_written = true;   // the tests store into the tables directly
    reset_engine(1);
    poll_input = 0;
    setup_fen(fen);
    evaluate_position();
}

// Runs f with standard output sent to a temporary file; returns the lines.
template <class F>
std::vector<std::string> capture_lines(F f) {
    std::fflush(stdout);
    const int saved = dup(1);
    std::FILE* tmp = std::tmpfile();
    dup2(fileno(tmp), 1);
    f();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::rewind(tmp);
    std::vector<std::string> lines;
    std::string line;
    for (int c; (c = std::fgetc(tmp)) != EOF;) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += char(c);
        }
    }
    if (!line.empty()) lines.push_back(line);
    std::fclose(tmp);
    return lines;
}

inline bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }
inline bool ends_with(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
