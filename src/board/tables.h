// Constant lookup tables built once at start-up: geometry, attack sets, the
// magic slider tables, between/line sets, file and rank masks, the FEN letter
// map and the Zobrist keys. Every process builds bit-identical tables.
#pragma once

#include "board/types.h"

// Geometry and attack sets.
extern Bitboard knight_attacks[64];
extern Bitboard king_attacks[64];
extern Bitboard pawn_attacks[2][64];
extern Bitboard pawn_push[2][64];
extern Bitboard zone2[64];
extern Bitboard rook_lines[64];
extern Bitboard bishop_lines[64];
extern Bitboard queen_lines[64];
extern Bitboard file_north[64];
extern Bitboard file_south[64];
extern Bitboard adjacent_north[64];
extern Bitboard adjacent_south[64];
extern Bitboard centre_diagonal[64];
extern Bitboard knight_reach2[64];
extern Bitboard bishop_mask[64];
extern Bitboard rook_mask[64];
extern Bitboard between[64][64];
extern Bitboard line[64][64];

// Magic slider tables: bishop blocks (5248 entries) then rook blocks.
constexpr int MAGIC_TABLE_SIZE = 103552 + 4096;
extern Bitboard magic_attacks[MAGIC_TABLE_SIZE];
extern const uint64_t bishop_magic[64];
extern const uint64_t rook_magic[64];
extern const int bishop_shift[64];
extern const int rook_shift[64];
extern const int bishop_offset[64];
extern const int rook_offset[64];

inline Bitboard bishop_attacks(Square s, Bitboard occ) {
    return magic_attacks[bishop_offset[s] + int(((occ & bishop_mask[s]) * bishop_magic[s]) >> bishop_shift[s])];
}
inline Bitboard rook_attacks(Square s, Bitboard occ) {
    return magic_attacks[rook_offset[s] + int(((occ & rook_mask[s]) * rook_magic[s]) >> rook_shift[s])];
}
inline Bitboard queen_attacks(Square s, Bitboard occ) { return bishop_attacks(s, occ) | rook_attacks(s, occ); }

// File and rank masks.
constexpr Bitboard file_mask(int f) { return 0x0101010101010101ull << f; }
constexpr Bitboard rank_mask(int r) { return 0xffull << (8 * r); }
extern Bitboard ranks_north[8];
extern Bitboard ranks_south[8];
extern Bitboard files_west[8];
extern Bitboard files_east[8];
extern Bitboard adjacent_files[8];
extern Bitboard shelter_outer[8];
extern Bitboard shelter_middle[8];
extern Bitboard shelter_inner[8];

// Fixed constants.
extern const int piece_value[16];

// FEN letter map (index with an unsigned char).
extern uint8_t fen_piece[256];

// Zobrist keys from the fixed generator.
extern uint64_t zob_turn;
extern uint64_t zob_ep[8];
extern uint64_t zob_castle[16];
extern uint64_t zob_piece[16][64];
extern uint64_t zob_castle_rook[64];   // a castling rook's square outside the corner (castling.h)
extern uint64_t zob_seed;

// The builders, called by the engine's start-up (build_tables); each is safe
// to call again and gives the same tables.

// Geometry, attack sets, between/line sets and the magic masks: everything
// the magic blocks and the other tables below are derived from.
void build_geometry();

// File and rank masks, the shelter files included.
void build_file_rank_tables();

// The FEN letter map.
void build_fen_map();

// The Zobrist keys, from the fixed generator restarted at seed 1.
void build_zobrist();

// The magic slider blocks in MAGIC_PARTS parts that write disjoint blocks:
// part 0 every bishop block, parts 1 to 4 the rook blocks of sixteen squares
// each. Each needs build_geometry first.
constexpr int MAGIC_PARTS = 5;
void build_magic_part(int part);
