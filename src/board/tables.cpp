#include "board/tables.h"

#include <cstring>

Bitboard knight_attacks[64];
Bitboard king_attacks[64];
Bitboard pawn_attacks[2][64];
Bitboard pawn_push[2][64];
Bitboard zone2[64];
Bitboard rook_lines[64];
Bitboard bishop_lines[64];
Bitboard queen_lines[64];
Bitboard file_north[64];
Bitboard file_south[64];
Bitboard adjacent_north[64];
Bitboard adjacent_south[64];
Bitboard centre_diagonal[64];
Bitboard knight_reach2[64];
Bitboard bishop_mask[64];
Bitboard rook_mask[64];
Bitboard between[64][64];
Bitboard line[64][64];

Bitboard magic_attacks[MAGIC_TABLE_SIZE];

Bitboard ranks_north[8];
Bitboard ranks_south[8];
Bitboard files_west[8];
Bitboard files_east[8];
Bitboard adjacent_files[8];
Bitboard shelter_outer[8];
Bitboard shelter_middle[8];
Bitboard shelter_inner[8];

uint8_t fen_piece[256];

uint64_t zob_turn;
uint64_t zob_ep[8];
uint64_t zob_castle[16];
uint64_t zob_piece[16][64];
uint64_t zob_castle_rook[64];
uint64_t zob_seed = 1;

const int piece_value[16] = {
    0, 0, 90, 90, 325, 325, 325, 325, 325, 325, 510, 510, 975, 975, 30000, 30000,
};

// Right shifts: 64 minus the number of relevant occupancy squares.
constexpr int bishop_shift[64] = {
    58, 59, 59, 59, 59, 59, 59, 58,
    59, 59, 59, 59, 59, 59, 59, 59,
    59, 59, 57, 57, 57, 57, 59, 59,
    59, 59, 57, 55, 55, 57, 59, 59,
    59, 59, 57, 55, 55, 57, 59, 59,
    59, 59, 57, 57, 57, 57, 59, 59,
    59, 59, 59, 59, 59, 59, 59, 59,
    58, 59, 59, 59, 59, 59, 59, 58,
};
constexpr int rook_shift[64] = {
    52, 53, 53, 53, 53, 53, 53, 52,
    53, 54, 54, 54, 54, 54, 54, 53,
    53, 54, 54, 54, 54, 54, 54, 53,
    53, 54, 54, 54, 54, 54, 54, 53,
    53, 54, 54, 54, 54, 54, 54, 53,
    53, 54, 54, 54, 54, 54, 54, 53,
    53, 54, 54, 54, 54, 54, 54, 53,
    52, 53, 53, 53, 53, 53, 53, 52,
};

// First entry of each square's block: running sums of the block sizes, the
// bishop blocks first and the rook blocks after them.
constexpr int bishop_offset[64] = {
    0, 64, 96, 128, 160, 192, 224, 256,
    320, 352, 384, 416, 448, 480, 512, 544,
    576, 608, 640, 768, 896, 1024, 1152, 1184,
    1216, 1248, 1280, 1408, 1920, 2432, 2560, 2592,
    2624, 2656, 2688, 2816, 3328, 3840, 3968, 4000,
    4032, 4064, 4096, 4224, 4352, 4480, 4608, 4640,
    4672, 4704, 4736, 4768, 4800, 4832, 4864, 4896,
    4928, 4992, 5024, 5056, 5088, 5120, 5152, 5184,
};
constexpr int rook_offset[64] = {
    5248, 9344, 11392, 13440, 15488, 17536, 19584, 21632,
    25728, 27776, 28800, 29824, 30848, 31872, 32896, 33920,
    35968, 38016, 39040, 40064, 41088, 42112, 43136, 44160,
    46208, 48256, 49280, 50304, 51328, 52352, 53376, 54400,
    56448, 58496, 59520, 60544, 61568, 62592, 63616, 64640,
    66688, 68736, 69760, 70784, 71808, 72832, 73856, 74880,
    76928, 78976, 80000, 81024, 82048, 83072, 84096, 85120,
    87168, 91264, 93312, 95360, 97408, 99456, 101504, 103552,
};

// Multipliers that map every occupancy subset of a square's mask, with the
// shift above, to a slot holding the right attack set. Found once by a
// seeded search and kept as data so every process agrees on them.
const uint64_t bishop_magic[64] = {
    0x0048610528020080, 0x00c4100212410004, 0x0004180181002010, 0x04020a0201600081,
    0x00020210000804a0, 0x8c01100210802300, 0x80140a0104221010, 0x0028208200a02020,
    0x1500241990010e00, 0x8001200182020a40, 0x40004101030b0000, 0x8002041042000100,
    0x4010011041020038, 0x0000010421044000, 0x1500210808020a00, 0x8000088400880520,
    0x0405004010040100, 0x1005823210040108, 0x2708008102040011, 0x4048200404009100,
    0x0018104101400024, 0x0003000601190101, 0x8004803108491000, 0x8014241200820800,
    0x0006e080100c3040, 0x0501044a11041800, 0x9020300008004045, 0x0894080000220040,
    0x1001010083104000, 0x5004030040900080, 0x000400422c012400, 0x0002128698404812,
    0x1010108404900440, 0x0928021182084100, 0x2006080409020024, 0x1010202020180080,
    0xa010008200202200, 0x2098015100019004, 0x0002041440810811, 0x802a02020000b098,
    0x0009015090004060, 0x4000821082081001, 0x0100210040420800, 0x0800004010488a00,
    0x2000081104004040, 0x4c8e029015000082, 0x0420340322224842, 0x1298260043400210,
    0x0000822802400008, 0x00008a0101600000, 0x3040003412080021, 0x3040290220884800,
    0x4a1500401041004a, 0x8010200282020781, 0x0020203142209091, 0x0070300600902110,
    0x0040808800b62048, 0x0000810400c44420, 0x00080400440c0441, 0x8340080020840411,
    0x0000000104208200, 0x0000800810d00080, 0x0400530411080200, 0x4040702400932244,
};
const uint64_t rook_magic[64] = {
    0x00800011400080a6, 0x004000100120004e, 0x0080100008600082, 0x0880100008000480,
    0x4200100420080200, 0x8100020100080400, 0x0200040110886200, 0x0200008040220411,
    0x0404800084400220, 0x0000401000402000, 0x0086001081220440, 0x0408800800100280,
    0x000a001201040820, 0x8848800200840080, 0x4001000100040200, 0x0442000102105084,
    0x9080010020804100, 0x0040404000201009, 0x0000808010002009, 0x2200090021d00100,
    0x0008008008040080, 0x0004004002010040, 0x0011040008015042, 0x00000a0001768104,
    0x0000800080204009, 0x2010004140002001, 0x9800200280100080, 0x1000100080080080,
    0x0442000a00049020, 0x2100040080020080, 0x0800120400900148, 0x0010040a00128541,
    0x2800804000800030, 0x1010002000400041, 0x4000200011004100, 0x0610008410800800,
    0x0400802402800800, 0xc100020080800400, 0x0002000802000401, 0x0182085882000401,
    0x0220204000808000, 0x2860100040024022, 0x0001002004110040, 0x99101042000a0020,
    0x0004080004008080, 0x0010040002008080, 0x2012004881020004, 0x8300842444820011,
    0x0088403882010200, 0x0820400080210100, 0x0110910040a00300, 0x0801100280080480,
    0x0242009008200600, 0x1002000489500200, 0x0040800200010080, 0x0091800041000080,
    0x0000209300488001, 0x04c1002414824001, 0x020020000b001041, 0x7000100004200901,
    0x8002002004100802, 0x30010002084c0007, 0x0888221800813004, 0x4000002840840112,
};

namespace {

// The offsets must tile magic_attacks exactly: each block starts where the
// previous one ends and the last rook block ends at the table's end.
constexpr bool blocks_tile_the_table() {
    int next = 0;
    for (int s = 0; s < 64; ++s) {
        if (bishop_offset[s] != next) return false;
        next += 1 << (64 - bishop_shift[s]);
    }
    for (int s = 0; s < 64; ++s) {
        if (rook_offset[s] != next) return false;
        next += 1 << (64 - rook_shift[s]);
    }
    return next == MAGIC_TABLE_SIZE;
}
static_assert(blocks_tile_the_table(), "magic block offsets and shifts disagree");

int absdiff(int a, int b) { return a > b ? a - b : b - a; }
int sign(int v) { return (v > 0) - (v < 0); }

// Full rays from every square, by direction: north, east, north-east and
// north-west lead to higher squares, south, west, south-west and south-east
// to lower ones. Filled before the magic blocks, which only read them.
constexpr int RAY_STEP[8][2] = {{0, 1}, {1, 0}, {1, 1}, {-1, 1}, {0, -1}, {-1, 0}, {-1, -1}, {1, -1}};
Bitboard rays[8][64];

void build_rays() {
    for (int d = 0; d < 8; ++d)
        for (Square s = 0; s < 64; ++s) {
            Bitboard r = 0;
            int f = file_of(s) + RAY_STEP[d][0], k = rank_of(s) + RAY_STEP[d][1];
            for (; f >= 0 && f < 8 && k >= 0 && k < 8; f += RAY_STEP[d][0], k += RAY_STEP[d][1]) r |= bit(k * 8 + f);
            rays[d][s] = r;
        }
}

// The squares the ray from s in direction d reaches, up to and including the
// first occupied one.
inline Bitboard ray_until_blocked(int d, Square s, Bitboard occ) {
    const Bitboard r = rays[d][s];
    const Bitboard hit = r & occ;
    if (!hit) return r;
    return r ^ rays[d][d < 4 ? lsb(hit) : msb(hit)];
}

// A slider's directions: straight (0) or diagonal (1).
constexpr int SLIDER_DIRS[2][4] = {{0, 1, 4, 5}, {2, 3, 6, 7}};

// Every occupancy subset of the mask, walked with the carry-rippler; a valid
// magic sends subsets that share a slot to the same attack set, so the order
// of the walk does not matter.
void fill_magic_block(Square s, Bitboard mask, uint64_t magic, int shift, int offset, const int* dirs) {
    Bitboard subset = 0;
    do {
        const Bitboard a = ray_until_blocked(dirs[0], s, subset) | ray_until_blocked(dirs[1], s, subset) |
                           ray_until_blocked(dirs[2], s, subset) | ray_until_blocked(dirs[3], s, subset);
        magic_attacks[offset + int((subset * magic) >> shift)] = a;
        subset = (subset - mask) & mask;
    } while (subset);
}

// One output of the key generator: a 64-bit linear congruential step, of
// which bits 32..47 are used.
uint64_t next_zobrist_word(uint64_t& s) {
    s = s * 0x5851f42d4c957f2dull + 0x14057b7ef767814full;
    return (s >> 32) & 0xffff;
}

uint64_t next_zobrist_key(uint64_t& s) {
    uint64_t o1 = next_zobrist_word(s);
    uint64_t o2 = next_zobrist_word(s);
    uint64_t o3 = next_zobrist_word(s);
    uint64_t o4 = next_zobrist_word(s);
    return o1 << 48 | o2 << 32 | o3 << 16 | o4;
}

void build_pair_geometry() {
    for (Square a = 0; a < 64; ++a) {
        for (Square b = 0; b < 64; ++b) {
            if (a == b) continue;
            const int df = absdiff(file_of(a), file_of(b));
            const int dr = absdiff(rank_of(a), rank_of(b));
            const int dist = df > dr ? df : dr;
            if (dist <= 2) zone2[a] |= bit(b);
            if (dist == 1) king_attacks[a] |= bit(b);
            if (df + dr == 3 && dist <= 2) knight_attacks[a] |= bit(b);
            if (b == a + 8) pawn_push[White][a] |= bit(b);
            if (b == a - 8) pawn_push[Black][a] |= bit(b);
            if (df == 1) {
                if (rank_of(b) >= rank_of(a)) {
                    adjacent_north[a] |= bit(b);
                    if (rank_of(b) == rank_of(a) + 1) pawn_attacks[White][a] |= bit(b);
                }
                if (rank_of(b) <= rank_of(a)) {
                    adjacent_south[a] |= bit(b);
                    if (rank_of(b) == rank_of(a) - 1) pawn_attacks[Black][a] |= bit(b);
                }
            }
            if (df == 0) {
                if (rank_of(b) > rank_of(a))
                    file_north[a] |= bit(b);
                else
                    file_south[a] |= bit(b);
            }
            if (df == 0 || dr == 0) rook_lines[a] |= bit(b);
            if (rank_of(a) - file_of(a) == rank_of(b) - file_of(b) ||
                rank_of(a) + file_of(a) == rank_of(b) + file_of(b))
                bishop_lines[a] |= bit(b);
        }
    }
}

void build_lines_and_masks() {
    constexpr Bitboard BISHOP_MASK_INNER = 0x007e7e7e7e7e7e00ull;
    for (Square s = 0; s < 64; ++s) {
        const int f = file_of(s), r = rank_of(s);
        queen_lines[s] = rook_lines[s] | bishop_lines[s];
        bishop_mask[s] = bishop_lines[s] & BISHOP_MASK_INNER;
        // Edge squares of the rook's lines never block anything beyond them,
        // except the edges the rook itself stands on.
        Bitboard m = rook_lines[s];
        if (f != 0) m &= ~file_mask(0);
        if (r != 0) m &= ~rank_mask(0);
        if (f != 7) m &= ~file_mask(7);
        if (r != 7) m &= ~rank_mask(7);
        rook_mask[s] = m;
    }
    for (Square s = 0; s < 64; ++s)
        for (Square t = 0; t < 64; ++t)
            if (knight_attacks[s] & knight_attacks[t]) knight_reach2[s] |= bit(t);
    for (Square s = 0; s < 64; ++s) {
        const int f = file_of(s), r = rank_of(s);
        const bool a1h8 = (f <= 3 && r <= 3) || (f >= 4 && r >= 4);
        for (Square t = 0; t < 64; ++t) {
            if (t == s) continue;
            const bool on = a1h8 ? rank_of(t) - file_of(t) == r - f : rank_of(t) + file_of(t) == r + f;
            if (on) centre_diagonal[s] |= bit(t);
        }
    }
}

void build_between() {
    for (Square a = 0; a < 64; ++a) {
        for (Bitboard q = queen_lines[a]; q;) {
            const Square b = pop_lsb(q);
            const int step = 8 * sign(rank_of(b) - rank_of(a)) + sign(file_of(b) - file_of(a));
            for (Square t = a + step; t != b; t += step) between[a][b] |= bit(t);
        }
    }
}

void build_line() {
    for (Square a = 0; a < 64; ++a) {
        for (Square b = 0; b < 64; ++b) {
            if (bishop_lines[a] & bit(b))
                line[a][b] = bishop_lines[a] & bishop_lines[b];
            else if (rook_lines[a] & bit(b))
                line[a][b] = rook_lines[a] & rook_lines[b];
        }
    }
}

}  // namespace

// Part 0 fills every bishop block, parts 1 to 4 the rook blocks of sixteen
// squares each; the parts write disjoint blocks.
void build_magic_part(int part) {
    if (part == 0) {
        for (Square s = 0; s < 64; ++s)
            fill_magic_block(s, bishop_mask[s], bishop_magic[s], bishop_shift[s], bishop_offset[s], SLIDER_DIRS[1]);
        return;
    }
    for (Square s = 16 * (part - 1); s < 16 * part; ++s)
        fill_magic_block(s, rook_mask[s], rook_magic[s], rook_shift[s], rook_offset[s], SLIDER_DIRS[0]);
}

void build_file_rank_tables() {
    for (int i = 0; i < 8; ++i) {
        ranks_north[i] = ranks_south[i] = files_west[i] = files_east[i] = 0;
        for (int j = i + 1; j < 8; ++j) {
            ranks_north[i] |= rank_mask(j);
            files_east[i] |= file_mask(j);
        }
        for (int j = 0; j < i; ++j) {
            ranks_south[i] |= rank_mask(j);
            files_west[i] |= file_mask(j);
        }
        adjacent_files[i] = (i > 0 ? file_mask(i - 1) : 0) | (i < 7 ? file_mask(i + 1) : 0);
    }
    // The three shelter files of a king on file f, outer toward the board
    // edge and inner toward the centre; a king on an edge file keeps its own
    // file as the outer one.
    constexpr int SHELTER_FILES[8][3] = {
        {0, 1, 2}, {0, 1, 2}, {1, 2, 3}, {2, 3, 4}, {5, 4, 3}, {6, 5, 4}, {7, 6, 5}, {7, 6, 5},
    };
    for (int f = 0; f < 8; ++f) {
        shelter_outer[f] = file_mask(SHELTER_FILES[f][0]);
        shelter_middle[f] = file_mask(SHELTER_FILES[f][1]);
        shelter_inner[f] = file_mask(SHELTER_FILES[f][2]);
    }
}

void build_fen_map() {
    std::memset(fen_piece, 0, sizeof fen_piece);
    fen_piece['P'] = WHITE_PAWN;
    fen_piece['N'] = WHITE_KNIGHT;
    fen_piece['B'] = WHITE_BISHOP_LIGHT;
    fen_piece['R'] = WHITE_ROOK;
    fen_piece['Q'] = WHITE_QUEEN;
    fen_piece['K'] = WHITE_KING;
    fen_piece['p'] = BLACK_PAWN;
    fen_piece['n'] = BLACK_KNIGHT;
    fen_piece['b'] = BLACK_BISHOP_LIGHT;
    fen_piece['r'] = BLACK_ROOK;
    fen_piece['q'] = BLACK_QUEEN;
    fen_piece['k'] = BLACK_KING;
}

void build_zobrist() {
    // A second call must give the same keys, so the generator restarts.
    zob_seed = 1;
    uint64_t s = zob_seed;
    zob_turn = next_zobrist_key(s);
    for (uint64_t& k : zob_ep) k = next_zobrist_key(s);
    for (uint64_t& k : zob_castle) k = next_zobrist_key(s);
    for (auto& row : zob_piece)
        for (uint64_t& k : row) k = next_zobrist_key(s);
    // Drawn last, so that every key before them is the same as without them.
    for (uint64_t& k : zob_castle_rook) k = next_zobrist_key(s);
    zob_seed = s;
}

void build_geometry() {
    // Empty first: the builders below only add squares.
    std::memset(knight_attacks, 0, sizeof knight_attacks);
    std::memset(king_attacks, 0, sizeof king_attacks);
    std::memset(pawn_attacks, 0, sizeof pawn_attacks);
    std::memset(pawn_push, 0, sizeof pawn_push);
    std::memset(zone2, 0, sizeof zone2);
    std::memset(rook_lines, 0, sizeof rook_lines);
    std::memset(bishop_lines, 0, sizeof bishop_lines);
    std::memset(queen_lines, 0, sizeof queen_lines);
    std::memset(file_north, 0, sizeof file_north);
    std::memset(file_south, 0, sizeof file_south);
    std::memset(adjacent_north, 0, sizeof adjacent_north);
    std::memset(adjacent_south, 0, sizeof adjacent_south);
    std::memset(centre_diagonal, 0, sizeof centre_diagonal);
    std::memset(knight_reach2, 0, sizeof knight_reach2);
    std::memset(bishop_mask, 0, sizeof bishop_mask);
    std::memset(rook_mask, 0, sizeof rook_mask);
    std::memset(between, 0, sizeof between);
    std::memset(line, 0, sizeof line);

    build_pair_geometry();
    build_lines_and_masks();
    build_between();
    build_line();
    build_rays();
}
