// Core representation shared by every part of the engine: squares, bitboards,
// piece codes, moves, the packed two-phase score and the per-ply record.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

using Bitboard = uint64_t;
using Square = int;        // 0..63, a1 = 0, h1 = 7, h8 = 63
using Move = uint32_t;     // a 16-bit move value held in a wider register
using SearchFlags = uint32_t;
using PackedScore = int32_t;

enum Color : int { White = 0, Black = 1 };
constexpr Color opponent(Color c) { return Color(c ^ 1); }

// Squares by name.
constexpr int
    A1 = 0, B1 = 1, C1 = 2, D1 = 3, E1 = 4, F1 = 5, G1 = 6, H1 = 7,
    A2 = 8, B2 = 9, C2 = 10, D2 = 11, E2 = 12, F2 = 13, G2 = 14, H2 = 15,
    A3 = 16, B3 = 17, C3 = 18, D3 = 19, E3 = 20, F3 = 21, G3 = 22, H3 = 23,
    A4 = 24, B4 = 25, C4 = 26, D4 = 27, E4 = 28, F4 = 29, G4 = 30, H4 = 31,
    A5 = 32, B5 = 33, C5 = 34, D5 = 35, E5 = 36, F5 = 37, G5 = 38, H5 = 39,
    A6 = 40, B6 = 41, C6 = 42, D6 = 43, E6 = 44, F6 = 45, G6 = 46, H6 = 47,
    A7 = 48, B7 = 49, C7 = 50, D7 = 51, E7 = 52, F7 = 53, G7 = 54, H7 = 55,
    A8 = 56, B8 = 57, C8 = 58, D8 = 59, E8 = 60, F8 = 61, G8 = 62, H8 = 63;

constexpr int file_of(Square s) { return s & 7; }
constexpr int rank_of(Square s) { return s >> 3; }
constexpr bool is_dark(Square s) { return ((file_of(s) + rank_of(s)) & 1) == 0; }
constexpr Bitboard bit(Square s) { return Bitboard(1) << s; }

constexpr Bitboard LIGHT_SQUARES = 0x55AA55AA55AA55AAull;
constexpr Bitboard DARK_SQUARES = ~LIGHT_SQUARES;
constexpr Bitboard ALL_SQUARES = ~Bitboard(0);

// Piece codes: the low bit is the colour. Bishops carry the colour of their
// square so that the material index can count bishop pairs.
constexpr int
    EMPTY = 0,
    PAWN = 2,          // white codes; add the colour for Black
    KNIGHT = 4,
    BISHOP_LIGHT = 6,
    BISHOP_DARK = 8,
    ROOK = 10,
    QUEEN = 12,
    KING = 14,
    WHITE_PAWN = 2, BLACK_PAWN = 3,
    WHITE_KNIGHT = 4, BLACK_KNIGHT = 5,
    WHITE_BISHOP_LIGHT = 6, BLACK_BISHOP_LIGHT = 7,
    WHITE_BISHOP_DARK = 8, BLACK_BISHOP_DARK = 9,
    WHITE_ROOK = 10, BLACK_ROOK = 11,
    WHITE_QUEEN = 12, BLACK_QUEEN = 13,
    WHITE_KING = 14, BLACK_KING = 15;

constexpr int piece_color(int code) { return code & 1; }
constexpr bool is_pawn(int code) { return code >= 2 && code < 4; }
constexpr bool is_knight(int code) { return code >= 4 && code <= 5; }
constexpr bool is_bishop(int code) { return code >= 6 && code <= 9; }
constexpr bool is_rook(int code) { return code >= 10 && code <= 11; }
constexpr bool is_queen(int code) { return code >= 12 && code <= 13; }
constexpr bool is_king(int code) { return code >= 14; }
constexpr bool is_slider(int code) { return code >= 6 && code <= 13; }

// Move: bits 0-5 to, 6-11 from, 12-15 flag. Promotion flags are the white
// code of the new piece for both colours.
constexpr uint32_t
    FLAG_CASTLE = 0x1000,
    FLAG_EP = 0x2000,
    FLAG_PROMO_N = 0x4000,
    FLAG_PROMO_BL = 0x6000,
    FLAG_PROMO_BD = 0x8000,
    FLAG_PROMO_R = 0xa000,
    FLAG_PROMO_Q = 0xc000,
    FLAG_MASK = 0xf000;

constexpr Square move_from(Move m) { return (m >> 6) & 63; }
constexpr Square move_to(Move m) { return m & 63; }
constexpr uint32_t move_flag(Move m) { return m & FLAG_MASK; }
constexpr Move make_move_value(Square from, Square to, uint32_t flag = 0) {
    return Move(from << 6 | to | flag);
}
constexpr bool is_promotion(Move m) { return (m & 0xc000) != 0; }
constexpr bool is_ep_or_promotion(Move m) { return (m & 0xe000) != 0; }
constexpr bool is_en_passant(Move m) { return ((m >> 12) & 15) == 2; }
// The piece a promotion places, for the mover's colour.
constexpr int promotion_piece(Move m, Color us) { return int((m >> 12) & 15) + us; }

// Castling bits of castle_flags.
constexpr int WHITE_OO = 1, BLACK_OO = 2, WHITE_OOO = 4, BLACK_OOO = 8;

// PackedScore: endgame * 65536 + opening, built by multiplication so that
// negative halves pack without shifting signed values.
constexpr PackedScore S(int op, int eg) { return PackedScore(eg * 65536 + op); }
constexpr int score_op(PackedScore s) { return int16_t(uint16_t(uint32_t(s) & 0xffff)); }
constexpr int score_eg(PackedScore s) { return (s >> 16) + ((s >> 15) & 1); }

// Bit scan and population count. The hardware count is used only where the
// start-up code found the instruction; callers pick the variant by template.
inline Square lsb(Bitboard b) { return __builtin_ctzll(b); }
inline Square msb(Bitboard b) { return 63 - __builtin_clzll(b); }
inline Square pop_lsb(Bitboard& b) {
    Square s = lsb(b);
    b &= b - 1;
    return s;
}
inline bool more_than_one(Bitboard b) { return (b & (b - 1)) != 0; }

inline int popcount_sw(Bitboard b) {
    b = b - ((b >> 1) & 0x5555555555555555ull);
    b = (b & 0x3333333333333333ull) + ((b >> 2) & 0x3333333333333333ull);
    b = (b + (b >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return int((b * 0x0101010101010101ull) >> 56);
}

inline int popcount_hw(Bitboard b) {
#if defined(__x86_64__)
    uint64_t r;
    __asm__("popcntq %1, %0" : "=r"(r) : "r"(b));
    return int(r);
#else
    return __builtin_popcountll(b);
#endif
}

template <bool Hw>
inline int popcount(Bitboard b) {
    if constexpr (Hw)
        return popcount_hw(b);
    else
        return popcount_sw(b);
}

// One entry of a move list: a move and its ordering key. In memory it is the
// 32-bit word key << 16 | move, which is how the lists travel between
// processes, and entries are ordered as that word taken signed: by key (a
// key from 0x8000 on counts as negative), then by move. A 0 word ends a list.
struct PickEntry {
    uint16_t move;
    uint16_t key;
};
static_assert(sizeof(PickEntry) == 4 && offsetof(PickEntry, move) == 0 && offsetof(PickEntry, key) == 2,
              "a move-list entry is the 32-bit word key << 16 | move");
static_assert(std::endian::native == std::endian::little, "the move is the low half of the entry word");

constexpr PickEntry LIST_END = {0, 0};
// The entry as its word, and the entry of a word.
inline uint32_t entry_word(const PickEntry& e) {
    uint32_t w;
    std::memcpy(&w, &e, sizeof w);
    return w;
}
inline PickEntry word_entry(uint32_t w) {
    PickEntry e;
    std::memcpy(&e, &w, sizeof e);
    return e;
}
// What pick_best compares: the word, signed.
inline int32_t entry_order(const PickEntry& e) { return int32_t(entry_word(e)); }
inline bool is_list_end(const PickEntry& e) { return entry_word(e) == 0; }
// ORs key bits into the entry's key.
inline void add_key(PickEntry& e, uint16_t key) {
    const uint32_t w = entry_word(e) | uint32_t(key) << 16;
    std::memcpy(&e, &w, sizeof e);
}

constexpr int MAX_PLY = 128;
constexpr int MOVE_LIST_SIZE = 230;      // entries of a PlyState move list, terminator included
constexpr int MOVE_LIST_LIMIT = 229;     // generators stop before overflowing the list
constexpr int KEY_HISTORY_SIZE = 2048;

// One record per ply. The field order is part of the snapshot that the
// parallel search copies between processes, so it is fixed; quiet_start and
// pick_cursor are indices into moves, since a pointer means nothing in
// another process.
struct PlyState {
    Bitboard attacks[64];          // slider attack sets, valid on slider squares only
    uint64_t key;
    uint64_t pawn_key;
    uint64_t eval_key;             // key the evaluation fields were computed for, 0 = none
    Bitboard white_attacks;
    Bitboard black_attacks;
    Bitboard white_pawn_attacks;
    Bitboard black_pawn_attacks;
    Bitboard black_king_blockers;
    Bitboard white_king_blockers;
    Bitboard threatened;
    Bitboard capture_targets;
    uint8_t turn;
    uint8_t captured;
    uint8_t castle_flags;
    uint8_t fifty;
    uint8_t ep_square;
    uint8_t pick_flags;
    uint8_t moved_piece;
    uint8_t pick_stage;
    int16_t eval;
    uint16_t move;
    uint16_t killers[2];
    uint32_t best_move;
    int32_t material;
    int32_t pst;
    int32_t gain_threshold;
    int32_t quiet_start;           // index into moves
    int32_t pick_cursor;           // index into moves
    uint64_t castling_word;        // position snapshots only: the game's castling squares (castling.h)
    PickEntry moves[MOVE_LIST_SIZE];
    uint8_t padding[32];
};
static_assert(sizeof(PlyState) == 1600, "PlyState is copied between processes as 1600 bytes");
static_assert(offsetof(PlyState, moves) == 648, "move list offset");

struct Placement {
    Bitboard bb[16];   // [0] white pieces, [1] black pieces, [c] pieces of code c
    uint8_t board[64];
};
static_assert(sizeof(Placement) == 192, "Placement is copied between processes as 192 bytes");
