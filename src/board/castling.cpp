/*
 * Turns the start squares of kings and rooks into the castling lookups that move code reads.
 * parse_fen supplies squares from a text, adopt_castling from a word; built remembers the last
 * set, so an equal word costs no rebuild. The between and key tables must exist first.
 */
#include "board/castling.h"

CastlingRight castling[4];
uint8_t castle_keep[64];
uint64_t castle_key[16];

namespace {

CastlingSquares built;

// The squares from a to b, both included (a alone when they are the same).
Bitboard span(Square a, Square b) { return between[a][b] | bit(a) | bit(b); }

}  // namespace

void setup_castling(const CastlingSquares& squares) {
    built = squares;
    std::memset(castle_keep, 255, sizeof castle_keep);
    for (int r = 0; r < 4; ++r) {
        const Color us = Color(r & 1);
        const bool king_side = r < 2;
        const Square back = us == White ? A1 : A8;
        CastlingRight& c = castling[r];
        c.king_from = squares.king[us] & 63;
        c.rook_from = squares.rook[r] & 63;
        c.king_to = back + (king_side ? 6 : 2);
        c.rook_to = back + (king_side ? 5 : 3);
        // The king and the rook may stand on each other's destinations, or
        // already on their own.
        c.safe = span(c.king_from, c.king_to);
        // Standard White queen side: the king crosses e1, d1, c1 and the rook a1 to d1, leaving
        // b1, c1 and d1 to be empty. b1 may be attacked, as it is not in safe.
        c.empty = (c.safe | span(c.rook_from, c.rook_to)) & ~(bit(c.king_from) | bit(c.rook_from));
        c.behind = 0;
        // With the rook on b1 and the king bound for c1, only a1 lies behind; a corner rook has
        // nothing behind it.
        for (Square s = back; s < back + 8; ++s)
            if (between[s][c.king_to] & bit(c.rook_from)) c.behind |= bit(s);
        c.move = make_move_value(c.king_from, c.king_to, FLAG_CASTLE);
        // Masks accumulate, since both rights of a colour share the king's square: e1 goes from
        // 255 to 254, then 250.
        castle_keep[c.king_from] &= uint8_t(~(1 << r));
        castle_keep[c.rook_from] &= uint8_t(~(1 << r));
    }
    for (int flags = 0; flags < 16; ++flags) {
        uint64_t k = zob_castle[flags];
        for (int r = 0; r < 4; ++r)
            if ((flags >> r & 1) && squares.rook[r] != STANDARD_CASTLING.rook[r])
                k ^= zob_castle_rook[squares.rook[r] & 63];
        castle_key[flags] = k;
    }
}

const CastlingSquares& castling_squares() { return built; }

uint64_t castling_word() {
    uint64_t w;
    std::memcpy(&w, &built, sizeof w);
    return w;
}

void adopt_castling(uint64_t word) {
    if (word == castling_word()) return;
    CastlingSquares squares;
    std::memcpy(&squares, &word, sizeof squares);
    setup_castling(squares);
}
