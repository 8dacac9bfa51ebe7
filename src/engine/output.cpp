// Search output. The search keeps no principal variation of its own; the
// lines are rebuilt by walking the two hash tables from the root.
#include "engine/output.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/make_move.h"
#include "board/move_tests.h"
#include "engine/position_command.h"
#include "engine/uci.h"
#include "eval/evaluate.h"
#include "movegen/legal_moves.h"
#include "platform/clock.h"
#include "platform/output.h"
#include "root/iterate.h"
#include "root/root_search.h"
#include "root/time_control.h"
#include "search/conventions.h"
#include "search/tt.h"
#include "smp/shared_area.h"

uint16_t pv_moves[65];
int pv_length;
int pv_limit;
char pending_report[128];

namespace {

constexpr int PV_MAX = 64;
constexpr int SCORE_TEXT_SIZE = 24;   // "mate -16380" and any other int fit

// The hash move of the current position: the deepest lower bound of the
// main bucket, replaced by a strictly deeper PV entry.
Move hash_move_for_pv() {
    const uint64_t key = current->key;
    const uint32_t lock = tt_lock(key);
    Move best = 0;
    int best_depth = -1;
    const TtEntry* e = tt_bucket(key);
    for (int i = 0; i < 4; ++i)
        if (e[i].lock == lock && e[i].move != 0 && e[i].lower_depth > best_depth) {
            best = e[i].move;
            best_depth = e[i].lower_depth;
        }
    const PvEntry* p = pv_bucket(key);
    int pv_depth = -1;
    Move pv_move = 0;
    for (int i = 0; i < 4; ++i)
        if (p[i].lock == lock && p[i].move != 0 && p[i].depth > pv_depth) {
            pv_move = p[i].move;
            pv_depth = p[i].depth;
        }
    if (pv_move && pv_depth > best_depth) best = pv_move;
    return best;
}

// Does the position after the move just played repeat one 4, 6, ... plies
// back, within the fifty-move stretch?
bool pv_repeats() {
    const int fifty = current->fifty;
    if (fifty <= 4) return false;
    for (int i = 4; i < fifty && i <= key_history_count; i += 2)
        if (key_history[key_history_count - i] == current->key) return true;
    return false;
}

template <Color Us>
void extract_pv_from() {
    constexpr Color Them = opponent(Us);
    if (pv_length >= (pv_limit < PV_MAX ? pv_limit : PV_MAX)) {
        pv_moves[pv_length] = 0;
        return;
    }
    const Move m = hash_move_for_pv();
    evaluate_position();
    // A torn or colliding entry can name any move; only a legal move of this
    // position may touch the board or be printed.
    if (!m || !is_legal_move<Us>(m)) {
        pv_moves[pv_length] = 0;
        return;
    }
    pv_moves[pv_length++] = uint16_t(m);
    make_move<Us>(m);
    if (pv_repeats())
        pv_moves[pv_length] = 0;
    else
        extract_pv_from<Them>();
    unmake_move<Us>(m);
}

// The moves of pv_moves up to the first 0, in notation, blank-separated.
void pv_text(char* out) {
    int n = 0;
    out[0] = 0;
    for (int i = 0; i < PV_MAX && pv_moves[i]; ++i) {
        if (i) out[n++] = ' ';
        move_to_text(pv_moves[i], out + n);
        n += int(std::strlen(out + n));
    }
}

long long elapsed_ms() { return (long long)(tick_ms() - start_tick); }

long long nodes_per_second() {
    const long long elapsed = elapsed_ms();
    if (elapsed <= 0) return 0;
    return (long long)(total_node_count() * 1000 / uint64_t(elapsed));
}

}  // namespace

// Extends pv_moves from the current position by hash moves until pv_limit,
// a missing or unplayable move, or a repetition ends the line. Leaves the
// board as it found it.
void extract_pv() {
    if (current->turn == White)
        extract_pv_from<White>();
    else
        extract_pv_from<Black>();
}

// "cp N", or "mate N" in moves for scores beyond MATE_BOUND; out needs 24
// bytes.
void format_score(int score, char* out) {
    if (score > MATE_BOUND)
        std::snprintf(out, SCORE_TEXT_SIZE, "mate %d", (32761 - score) / 2);
    else if (score < -MATE_BOUND)
        std::snprintf(out, SCORE_TEXT_SIZE, "mate %d", -((score + 32761) / 2));
    else
        std::snprintf(out, SCORE_TEXT_SIZE, "cp %d", score);
}

namespace {

// The deepest ply any process has reached in this iteration, at least
// floor; 0 where no ply was searched, as when a stored answer is quoted.
int shown_seldepth(int floor = 0) {
    const int seldepth = iteration_seldepth();
    return seldepth > floor ? seldepth : floor;
}

// The line that starts with first, continued by the hash walk, as text.
void first_move_line(Move first, char* out) {
    // The walk along the stored line is no part of the search's depth.
    PlyState* const deepest = deepest_ply;
    pv_limit = PV_MAX;
    pv_moves[0] = uint16_t(first);
    pv_length = 1;
    make_move_any(first);
    extract_pv();
    unmake_move_any(first);
    deepest_ply = deepest;
    pv_text(out);
}

// The fields of one report line; the counters (nodes, nps, hashfull, time)
// are read when it is written.
struct InfoLine {
    int multipv = 0;             // the line's number with MultiPV; 0 leaves the field out
    int depth = 0;
    int seldepth = 0;            // 0 leaves the field out
    bool scored = true;          // false leaves the score out
    int score = 0;
    const char* bound = "";      // "", " lowerbound" or " upperbound"
    const char* pv = "";
};

// The one place that writes "info [multipv <i>] depth <d> [seldepth <s>]
// [score <kind> <n>[ bound]] nodes <n> nps <v> hashfull <h> time <t> pv
// <moves>" and its line feed. Returns the length written (cut to size).
int info_line_text(const InfoLine& f, char* out, size_t size) {
    char multipv[24] = "", seldepth[24] = "", score[SCORE_TEXT_SIZE + 24] = "";
    if (f.multipv > 0) std::snprintf(multipv, sizeof multipv, " multipv %d", f.multipv);
    if (f.seldepth > 0) std::snprintf(seldepth, sizeof seldepth, " seldepth %d", f.seldepth);
    if (f.scored) {
        char kind[SCORE_TEXT_SIZE];
        format_score(f.score, kind);
        std::snprintf(score, sizeof score, " score %s%s", kind, f.bound);
    }
    const int n = std::snprintf(out, size, "info%s depth %d%s%s nodes %lld nps %lld hashfull %d time %lld pv %s\n",
                                multipv, f.depth, seldepth, score, (long long)total_node_count(), nodes_per_second(),
                                hashfull_permille(), elapsed_ms(), f.pv);
    return n < 0 ? 0 : n < int(size) ? n : int(size) - 1;
}

constexpr int LINE_TEXT_SIZE = PV_MAX * 6 + 8;
// An info line: its fields before the moves take well under 256 bytes.
constexpr int INFO_TEXT_SIZE = LINE_TEXT_SIZE + 256;

// The final lines of the last search, composed when it ended, and the tick
// of its go. Kept apart from everything later commands change.
char owed_report[INFO_TEXT_SIZE + 32];
uint64_t owed_go_tick;

}  // namespace

// Prints one principal-variation line found with the window (alpha, beta)
// at depth plies; expects the evaluated root record to be current.
void print_info(int depth, int alpha, int beta, int score) {
    if (verbose == 0) return;
    InfoLine f;
    f.seldepth = shown_seldepth();
    const Move first = root_best_move ? root_best_move : root_moves[0].move;
    if (!first) return;

    char line[LINE_TEXT_SIZE], text[INFO_TEXT_SIZE];
    first_move_line(first, line);
    f.depth = depth;
    f.score = score;
    f.bound = score >= beta ? " lowerbound" : score <= alpha ? " upperbound" : "";
    f.pv = line;
    write_output(text, size_t(info_line_text(f, text, sizeof text)));
}

// Prints the multi-PV lines; lines after index searched were not searched
// at this depth yet and carry the depth before, or are left out at the
// first depth, where they have no score yet.
void print_multipv(int depth, int searched) {
    if (verbose == 0 || multipv <= 0) return;
    for (int i = 0; i < multipv && i < MAX_MULTIPV_LINES && multipv_lines[i].move; ++i) {
        const int line_depth = i > searched ? depth - 1 : depth;
        if (line_depth < 1) break;
        const Move m = multipv_lines[i].move;
        pv_limit = PV_MAX - 1;
        pv_length = 0;
        std::memset(pv_moves, 0, sizeof pv_moves);
        PlyState* const deepest = deepest_ply;
        make_move_any(m);
        extract_pv();
        unmake_move_any(m);
        deepest_ply = deepest;
        std::memmove(pv_moves + 1, pv_moves, sizeof(uint16_t) * PV_MAX);
        pv_moves[0] = uint16_t(m);

        char line[LINE_TEXT_SIZE], text[INFO_TEXT_SIZE];
        pv_text(line);
        InfoLine f;
        f.multipv = i + 1;
        f.depth = line_depth;
        f.score = multipv_lines[i].score;
        f.pv = line;
        write_output(text, size_t(info_line_text(f, text, sizeof text)));
    }
}

// Composes the report of the search that just ended: a final info line for
// the move it plays (the last finished depth, the move's score, lowerbound
// when the move took the lead in an unfinished iteration or failed high,
// and the whole line) and the bestmove line with a ponder move from the
// hash tables. Without a legal move: a mate 0 or stalemate line and
// "bestmove (none)". Leaves the root record current.
void compose_best_move() {
    if (!bestmove_owed) return;
    owed_report[0] = 0;
    owed_go_tick = start_tick;
    if (verbose == 0) return;

    current = ply_stack;
    evaluate_position();
    const Color us = side_to_move();
    Move best = root_best_move;
    // The stored move may come from an older search; play only what is legal here.
    if (best && (!is_pseudo_legal_any(best, us) ||
                 !(us == White ? root_move_is_legal<White>(best) : root_move_is_legal<Black>(best))))
        best = 0;
    if (!best) {
        Move legal[MAX_LEGAL_MOVES];
        const char* none = "";
        if (legal_moves(legal) == 0) {
            const bool mated = us == White ? in_check<White>() : in_check<Black>();
            none = mated ? "info depth 0 score mate 0\n" : "info depth 0 score cp 0\n";
        }
        std::snprintf(owed_report, sizeof owed_report, "%sbestmove (none)\n", none);
        return;
    }

    InfoLine f;
    f.seldepth = shown_seldepth(settled_seldepth);
    char line[LINE_TEXT_SIZE];
    first_move_line(best, line);
    const Move ponder = pv_length > 1 ? pv_moves[1] : 0;
    f.depth = finished_depth;
    f.scored = root_best_score != NO_SCORE;
    f.score = root_best_score;
    f.bound = root_best_bound || best != settled_move ? " lowerbound" : "";
    f.pv = line;
    char best_text[8], ponder_text[16] = "";
    move_to_text(best, best_text);
    if (ponder) {
        std::strcpy(ponder_text, " ponder ");
        move_to_text(ponder, ponder_text + 8);
    }
    const int n = info_line_text(f, owed_report, sizeof owed_report);
    std::snprintf(owed_report + n, sizeof owed_report - size_t(n), "bestmove %s%s\n", best_text, ponder_text);
}

// Prints the composed report when a go still owes it, and charges that go's
// time to the CPUTime clock (once it has been set). Prints nothing when
// nothing is owed.
void report_best_move() {
    if (!bestmove_owed) return;
    bestmove_owed = 0;
    if (cpu_time_clock != CPU_TIME_UNSET) {
        const int64_t clock =
            int64_t(cpu_time_clock) - (long long)(tick_ms() - owed_go_tick) + cpu_time_increment;
        const int64_t kept = clock > cpu_time_increment ? clock : cpu_time_increment;
        cpu_time_clock = int(kept > INT_MAX ? INT_MAX : kept < INT_MIN ? INT_MIN : kept);
    }
    if (owed_report[0]) write_output(owed_report, std::strlen(owed_report));
    owed_report[0] = 0;
}

void set_pending_currmove(Move m, int number) {
    if (!verbose) return;
    char text[8];
    move_to_text(m, text);
    std::snprintf(pending_report, sizeof pending_report, "info currmove %s currmovenumber %d\n", text, number);
}
