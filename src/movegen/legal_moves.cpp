/*
 * Chooses the template for the side to move at run time and fills the caller's array.
 */
#include "movegen/legal_moves.h"

namespace {

template <Color Us>
int collect_legal(Move* out) {
    int n = 0;
    visit_legal_moves<Us>([&](Move m) {
        // Moves past the array's capacity are dropped, and the count stops there too.
        if (n < MAX_LEGAL_MOVES) out[n++] = m;
    });
    return n;
}

}  // namespace

int legal_moves(Move* out) {
    return current->turn == White ? collect_legal<White>(out) : collect_legal<Black>(out);
}
