// The rules of the root, the iterations and the clock in numbers: depths in
// half-plies unless a name says plies, times in milliseconds, shares of the
// soft limit in percent. The root's reductions and singular test follow the
// node searches' rules (search/search_constants.h).
#pragma once

// Iterations below ASPIRATION_MIN_PLIES use the full window; deeper ones a
// window of ASPIRATION_WINDOW on either side of the last score, widened by
// a doubling delta while the delta stays below ASPIRATION_MAX_DELTA, then
// the full window.
constexpr int ASPIRATION_MIN_PLIES = 7;
constexpr int ASPIRATION_WINDOW = 16;
constexpr int ASPIRATION_MAX_DELTA = 512;

// An iteration this far below the one before lets the move take its time.
constexpr int SCORE_DROP_MARGIN = 50;

// From this depth on (7 plies) the root prints its principal-variation
// lines on a pipe; a console sees them from the first iteration.
constexpr int ROOT_LINES_MIN_DEPTH = 14;

// The only legal move is searched at SINGLE_MOVE_DEPTH and its line shown
// at SINGLE_MOVE_SHOWN_PLIES.
constexpr int SINGLE_MOVE_DEPTH = 4;
constexpr int SINGLE_MOVE_SHOWN_PLIES = 6;

// Root order keys for the next iteration: a move that took the lead gets
// ROOT_ORDER_LEADER plus the number of moves tried by then (the latest
// leader first), the first move ROOT_ORDER_FIRST, the move after one whose
// zero-window search beat alpha ROOT_ORDER_AFTER_CHALLENGER, the rest 0.
constexpr int ROOT_ORDER_LEADER = 3;
constexpr int ROOT_ORDER_FIRST = 2;
constexpr int ROOT_ORDER_AFTER_CHALLENGER = 1;

// The PV-hash answer of the root: an entry at most INSTANT_DEPTH_SLACK
// shallower than the last search plays its move at once when the time
// invested in it reaches the limit, a share of the soft limit when the
// other moves stayed INSTANT_SINGULAR_MARGIN (INSTANT_WIDE_SINGULAR_MARGIN)
// below its score.
constexpr int INSTANT_DEPTH_SLACK = 8;
constexpr int INSTANT_SINGULAR_MARGIN = 10;
constexpr int INSTANT_WIDE_SINGULAR_MARGIN = 20;

// The pending currmove line is printed once a search has run
// CURRMOVE_REPORT_AFTER, and then at most every CURRMOVE_REPORT_INTERVAL.
constexpr int CURRMOVE_REPORT_AFTER = 5000;
constexpr int CURRMOVE_REPORT_INTERVAL = 1000;

// Clock allocation. Without movestogo the clock is spread over
// MAX_MOVES_TO_GO moves, and never over more; half the clock, at most
// CLOCK_RESERVE_MAX, stays in reserve; the hard limit is a
// HARD_LIMIT_DIVISOR-th of the rest. Pondering stretches the soft limit to
// PONDER_SOFT_PERCENT; with a fixed move time the soft limit is
// MOVETIME_SOFT_FACTOR times the move time, so that only the hard limit acts.
constexpr int MAX_MOVES_TO_GO = 29;
constexpr int CLOCK_RESERVE_MAX = 1000;
constexpr int HARD_LIMIT_DIVISOR = 3;
constexpr int PONDER_SOFT_PERCENT = 120;
constexpr int MOVETIME_SOFT_FACTOR = 100;
// The CPUTime clock starts at this fraction of the GUI's clock and increment.
constexpr int CPU_TIME_SEED_DIVISOR = 10;
// Move Overhead never takes the clock or the move time below this: a few
// milliseconds still finish the first iterations, so the move played is a
// searched one rather than the first legal move, and a clock already below
// it is left as it is.
constexpr int MIN_SEARCH_TIME = 5;

// Between iterations the search ends past 1 / ITERATION_HARD_DIVISOR of the
// hard limit (without a fixed move time), and past these shares of the soft
// limit: when the best move neither changed nor failed low (STABLE), when
// the first move also held throughout (HELD), and when it was singular by
// the first margin (SINGULAR) or by the wide one too (WIDE_SINGULAR). The
// PV-hash answer uses the singular shares as well.
constexpr int ITERATION_HARD_DIVISOR = 2;
constexpr int STABLE_TIME_PERCENT = 70;
constexpr int HELD_TIME_PERCENT = 60;
constexpr int SINGULAR_TIME_PERCENT = 30;
constexpr int WIDE_SINGULAR_TIME_PERCENT = 20;
