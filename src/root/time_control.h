// Search limits, the time decisions and the input poll during a search.
#pragma once

#include <cstdint>

extern int search_running;
extern int infinite;
extern int hard_limit;
extern int soft_limit;
extern int max_depth;          // half-plies; NO_DEPTH = none
constexpr int NO_DEPTH = 128;              // no depth limit, no last iteration
constexpr int LARGEST_DEPTH_LIMIT = 127;   // what a depth of 63 plies or more becomes
extern int movetime_mode;
extern int mate_limit;         // go mate, in moves; 0 = none
extern int bestmove_owed;      // a go has not printed its bestmove yet
extern uint64_t start_tick;
extern uint64_t last_report_tick;
extern int cpu_time_clock;
extern int cpu_time_increment;
constexpr int CPU_TIME_UNSET = 0x1fffffff;   // the CPUTime clock before the first go
extern int score_dropped;
extern int failed_low;
extern int best_changed;
extern int first_move_held;
extern int singular_level;     // 1, 2: the first root move was singular by the first, the wide margin
// How the searches poll standard input: POLL_COMMANDS carries out every
// line as it arrives, POLL_DEVELOPER answers the few a developer command
// answers (developer_poll), 0 leaves the input alone (bench from the
// command line, tests).
constexpr int POLL_COMMANDS = 1;
constexpr int POLL_DEVELOPER = 2;
extern int poll_input;

// Root moves a go command's searchmoves list allows.
constexpr int MAX_SEARCH_MOVES = 256;
extern uint32_t search_moves[MAX_SEARCH_MOVES];
extern int search_move_count;
extern int search_moves_active;

// Sets hard_limit and soft_limit from the side to move's clock.
void allocate_time(int time, int inc, int movestogo, int movetime);

// Whether the search must stop after elapsed ms (in_tree: inside the tree only
// the hard limit counts).
int time_is_up(int64_t elapsed, int in_tree);

// 1 for a go without any limit (bare, infinite or ponder, until ponderhit):
// it ends only by "stop", "ponderhit" or the end of the input.
int search_is_unlimited();

// Returns when the search may go on; otherwise jumps to abort_context
// (abort_search).
void check_input(int in_tree);
