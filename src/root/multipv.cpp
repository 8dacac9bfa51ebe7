// Multi-PV: the first MultiPV root moves get exact scores, every later move
// only has to beat the worst of them.
#include <cstdio>

#include "board/board.h"
#include "board/make_move.h"
#include "engine/output.h"
#include "engine/position_command.h"
#include "engine/uci.h"
#include "platform/output.h"
#include "root/iterate.h"
#include "root/root_search.h"
#include "search/conventions.h"
#include "search/search.h"

uint32_t multipv_lines[MAX_MULTIPV_LINES];

namespace {

int line_score(uint32_t entry) { return int16_t(entry >> 16); }
uint32_t with_score(uint32_t entry, int score) { return (entry & 0xffff) | uint32_t(uint16_t(score)) << 16; }

// Moves entry i toward the front past entries with lower scores.
void sift_up(int i) {
    while (i > 0 && line_score(multipv_lines[i - 1]) < line_score(multipv_lines[i])) {
        const uint32_t t = multipv_lines[i - 1];
        multipv_lines[i - 1] = multipv_lines[i];
        multipv_lines[i] = t;
        --i;
    }
}

// The best line so far stands as the root's move and score.
void publish_first() {
    root_best_move = multipv_lines[0] & 0xffff;
    root_best_score = line_score(multipv_lines[0]);
    ply_stack[0].eval = int16_t(root_best_score);
}

}  // namespace

// One multi-PV iteration at depth half-plies over multipv_lines (which holds
// every root move and keeps its order from the iteration before). Stores
// nothing at the root and sets no time flags. Returns the best score.
template <Color Us>
int multipv_root_search(int depth) {
    constexpr Color Them = opponent(Us);
    print_line("info depth %d\n", depth / 2);
    // The list ends with a 0 entry; MultiPV values beyond it only mean
    // "every move".
    int lines = multipv < MAX_MULTIPV_LINES - 1 ? multipv : MAX_MULTIPV_LINES - 1;
    if (lines < 1) lines = 1;

    // First phase: exact scores for the first `lines` moves.
    int worst = MATE;
    int i = 0;
    for (; i < lines && multipv_lines[i]; ++i) {
        multipv_lines[i] = with_score(multipv_lines[i], 0);
        set_pending_currmove(multipv_lines[i] & 0xffff, i + 1);
        const Move m = multipv_lines[i] & 0xffff;
        make_move<Us>(m);
        const int v = -search_pv<Them>(-MATE, MATE, depth - ONE_PLY, 0);
        multipv_lines[i] = with_score(multipv_lines[i], v);
        if (v < worst) worst = v;
        unmake_move<Us>(m);
        sift_up(i);
        publish_first();
        print_multipv(depth / 2, i);
    }

    // Second phase: the rest only needs to beat the worst listed line.
    for (; i < MAX_MULTIPV_LINES && multipv_lines[i]; ++i) {
        multipv_lines[i] = with_score(multipv_lines[i], 0);
        set_pending_currmove(multipv_lines[i] & 0xffff, i + 1);
        const Move m = multipv_lines[i] & 0xffff;
        make_move<Us>(m);
        int v = -search_zw<Them>(-worst, depth - ONE_PLY, CHILD_FLAGS);
        if (v > worst) v = -search_pv<Them>(-MATE, -worst, depth - ONE_PLY, 0);
        multipv_lines[i] = with_score(multipv_lines[i], v);
        unmake_move<Us>(m);
        if (v > worst) {
            const uint32_t entry = multipv_lines[i];
            for (int j = i; j > lines - 1; --j) multipv_lines[j] = multipv_lines[j - 1];
            multipv_lines[lines - 1] = entry;
            sift_up(lines - 1);
            publish_first();
            worst = line_score(multipv_lines[lines - 1]);
            print_multipv(depth / 2, i);
        }
    }
    return ply_stack[0].eval;
}

template int multipv_root_search<White>(int);
template int multipv_root_search<Black>(int);
