// Multi-PV: the first MultiPV root moves get exact scores, every later move
// only has to beat the worst of them.
#include <cstdio>

#include "board/board.h"
#include "board/make_move.h"
#include "engine/front_end.h"
#include "platform/output.h"
#include "root/iterate.h"
#include "root/root_search.h"
#include "search/conventions.h"
#include "search/search.h"

MultiPvLine multipv_lines[MAX_MULTIPV_LINES];

namespace {

// Moves entry i toward the front past entries with lower scores.
void sift_up(int i) {
    while (i > 0 && multipv_lines[i - 1].score < multipv_lines[i].score) {
        const MultiPvLine t = multipv_lines[i - 1];
        multipv_lines[i - 1] = multipv_lines[i];
        multipv_lines[i] = t;
        --i;
    }
}

// The best line so far stands as the root's move and score.
void publish_first() {
    root_best_move = multipv_lines[0].move;
    root_best_score = multipv_lines[0].score;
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
    // The list ends with a line of move 0; MultiPV values beyond it only
    // mean "every move".
    int lines = multipv < MAX_MULTIPV_LINES - 1 ? multipv : MAX_MULTIPV_LINES - 1;
    if (lines < 1) lines = 1;

    // First phase: exact scores for the first `lines` moves.
    int worst = MATE;
    int i = 0;
    for (; i < lines && multipv_lines[i].move; ++i) {
        multipv_lines[i].score = 0;
        const Move m = multipv_lines[i].move;
        set_pending_currmove(m, i + 1);
        make_move<Us>(m);
        const int v = -search_pv<Them>(-MATE, MATE, depth - ONE_PLY, 0);
        multipv_lines[i].score = int16_t(v);
        if (v < worst) worst = v;
        unmake_move<Us>(m);
        sift_up(i);
        publish_first();
        print_multipv(depth / 2, i);
    }

    // Second phase: the rest only needs to beat the worst listed line.
    for (; i < MAX_MULTIPV_LINES && multipv_lines[i].move; ++i) {
        multipv_lines[i].score = 0;
        const Move m = multipv_lines[i].move;
        set_pending_currmove(m, i + 1);
        make_move<Us>(m);
        int v = -search_zw<Them>(-worst, depth - ONE_PLY, CHILD_FLAGS);
        if (v > worst) v = -search_pv<Them>(-MATE, -worst, depth - ONE_PLY, 0);
        multipv_lines[i].score = int16_t(v);
        unmake_move<Us>(m);
        if (v > worst) {
            const MultiPvLine entry = multipv_lines[i];
            for (int j = i; j > lines - 1; --j) multipv_lines[j] = multipv_lines[j - 1];
            multipv_lines[lines - 1] = entry;
            sift_up(lines - 1);
            publish_first();
            worst = multipv_lines[lines - 1].score;
            print_multipv(depth / 2, i);
        }
    }
    return ply_stack[0].eval;
}

template int multipv_root_search<White>(int);
template int multipv_root_search<Black>(int);
