// In-process set-up for calling the node searches directly: a fresh game on
// a FEN with cleared hash, history and gain tables and zeroed ply records,
// the shared area mapped, input never polled, and a saved abort context.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <csetjmp>
#include <sstream>
#include <string>

#include "board/board.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "engine/position_command.h"
#include "engine/uci.h"
#include "eval/evaluate.h"
#include "platform/process_state.h"
#include "root/iterate.h"
#include "root/time_control.h"
#include "search/abort.h"
#include "search/search.h"
#include "search/tt.h"
#include "smp/shared_area.h"
#include "support/engine_fixture.h"

// A fresh game on fen, evaluated, as the root record of the ply stack.
inline void fresh_position(const std::string& fen) {
    init_engine_for_tests();
    open_shared_area();
    is_main = 1;
    hash_tables_written = true;   // the tests store into the tables directly
    reset_engine(1);
    poll_input = 0;
    infinite = 1;
    stop_requested = 0;
    pv_hash_option = 1;
    setup_fen(fen);
    evaluate_position();
    nodes = flushed_nodes = polled_nodes = 0;
}

// Plays moves given in long algebraic notation, separated by blanks; each
// resulting record is evaluated, as a parent search would leave it.
inline void play(const std::string& moves) {
    std::istringstream in(moves);
    for (std::string text; in >> text;) {
        make_move_any(text_to_move(text.c_str()));
        evaluate_position();
    }
    nodes = flushed_nodes = polled_nodes = 0;
}

inline Move mv(const char* text) { return text_to_move(text); }

// Runs a search with abort_context saved in a frame that outlives it; a jump
// out of the search fails the test and yields INT_MIN.
template <class F>
int run_search(F f) {
    if (_setjmp(abort_context) != 0) {
        ADD_FAILURE() << "the search was abandoned";
        return INT_MIN;
    }
    return f();
}

// The search for the side to move of the current record.
inline int pv(int alpha, int beta, int depth, SearchFlags flags = 0) {
    return run_search([&] {
        return side_to_move() == White ? search_pv<White>(alpha, beta, depth, flags)
                                       : search_pv<Black>(alpha, beta, depth, flags);
    });
}
inline int zw(int beta, int depth, SearchFlags flags = 0) {
    return run_search([&] {
        return side_to_move() == White ? search_zw<White>(beta, depth, flags) : search_zw<Black>(beta, depth, flags);
    });
}
inline int zw_evasions(int beta, int depth, SearchFlags flags = 0) {
    return run_search([&] {
        return side_to_move() == White ? search_zw_evasions<White>(beta, depth, flags)
                                       : search_zw_evasions<Black>(beta, depth, flags);
    });
}
inline int qs(int alpha, int beta, int depth, SearchFlags flags = 0) {
    return run_search([&] {
        return side_to_move() == White ? quiesce<White>(alpha, beta, depth, flags)
                                       : quiesce<Black>(alpha, beta, depth, flags);
    });
}
inline int qs_evasions(int alpha, int beta, int depth, SearchFlags flags = 0) {
    return run_search([&] {
        return side_to_move() == White ? quiesce_evasions<White>(alpha, beta, depth, flags)
                                       : quiesce_evasions<Black>(alpha, beta, depth, flags);
    });
}
inline int excluded(int beta, int depth, SearchFlags flags) {
    return run_search([&] {
        return side_to_move() == White ? search_excluded<White>(beta, depth, flags)
                                       : search_excluded<Black>(beta, depth, flags);
    });
}
inline int excluded_evasions(int beta, int depth, SearchFlags flags) {
    return run_search([&] {
        return side_to_move() == White ? search_excluded_evasions<White>(beta, depth, flags)
                                       : search_excluded_evasions<Black>(beta, depth, flags);
    });
}

inline int static_eval_now() {
    evaluate_position();
    return current->eval;
}

// The main-table entry of the current position, or null.
inline const TtEntry* main_entry() { return tt_probe(current->key); }
