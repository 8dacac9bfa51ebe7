#include "board/fen.h"

#include <cstring>

#include "board/board.h"
#include "board/board_check.h"
#include "board/castling.h"
#include "board/tables.h"
#include "search/tt_board.h"

namespace {

// Read position in a FEN text. It never moves past the terminating NUL, so a
// short or damaged text reads as zeros from its end on.
struct FenCursor {
    const unsigned char* p;
    unsigned char peek() const { return *p; }
    void skip() {
        if (*p) ++p;
    }
};

void read_placement(FenCursor& c) {
    for (int rank = 7; rank >= 0; --rank) {
        int file = 0;
        while (file <= 7) {
            const unsigned char ch = c.peek();
            if (ch == 0) return;
            c.skip();
            if (ch <= '8') {
                // A digit skips empty squares. The other characters up to '8'
                // (only in a damaged text) move the counter back; the floor
                // keeps a long run of them from overflowing it.
                file += ch - '0';
                if (file < -64) file = -64;
                continue;
            }
            // A piece left of the a-file, where only a damaged text can put
            // one, is dropped rather than stored on another square.
            if (file >= 0) {
                const Square s = rank * 8 + file;
                int code = fen_piece[ch];
                if ((code == WHITE_BISHOP_LIGHT || code == BLACK_BISHOP_LIGHT) && is_dark(s)) code += 2;
                pos.board[s] = uint8_t(code);
            }
            ++file;
        }
        c.skip();   // the '/' or the blank after the last rank
    }
}

// The en passant square is kept only when a pawn of the side to move can
// actually take there, so positions that differ in nothing else share a key.
int read_ep_square(FenCursor& c, Color us) {
    const unsigned char f = c.peek();
    if (f == '-' || f < 'a' || f > 'h') return 0;
    c.skip();
    const unsigned char r = c.peek();
    if (r < '1' || r > '8') return 0;
    const Square e = (r - '1') * 8 + (f - 'a');
    const Square p = e ^ 8;
    const int their_pawn = PAWN + opponent(us), our_pawn = PAWN + us;
    if (pos.board[e] != EMPTY || pos.board[p] != their_pawn) return 0;
    const bool left = file_of(p) > 0 && pos.board[p - 1] == our_pawn;
    const bool right = file_of(p) < 7 && pos.board[p + 1] == our_pawn;
    return left || right ? e : 0;
}

// A Chess960 right named by its rook's file: the king of that colour on its
// first rank, the wing from the rook's side of it. A letter without such a
// king, or on the king's own file, names nothing.
void read_rook_file(unsigned char letter, CastlingSquares& squares, int& flags) {
    const Color side = letter <= 'H' ? White : Black;
    const int file = letter - (side == White ? 'A' : 'a');
    const Square back = side == White ? A1 : A8;
    for (int k = 0; k < 8; ++k) {
        if (pos.board[back + k] != KING + side) continue;
        if (k == file) return;
        const int r = castle_index(side, file > k);
        squares.rook[r] = uint8_t(back + file);
        squares.king[side] = uint8_t(back + k);
        flags |= 1 << r;
        return;
    }
}

}  // namespace

void parse_fen(const char* text) {
    current = ply_stack;
    std::memset(&pos, 0, sizeof pos);
    std::memset(current, 0, sizeof *current);

    FenCursor c{reinterpret_cast<const unsigned char*>(text)};
    read_placement(c);

    if (c.peek() == 'b') current->turn = Black;
    c.skip();   // side letter
    c.skip();   // blank

    // Castling letters are optional but only recognised in the order KQkq;
    // they name the standard rights (king on the e-file, rook in the corner).
    // File letters after them (A-H for White, a-h for Black, in any order)
    // name Chess960 rights by the rook's file.
    if (c.peek() == '-') c.skip();
    constexpr struct {
        unsigned char letter;
        int flag;
    } CASTLING[4] = {{'K', WHITE_OO}, {'Q', WHITE_OOO}, {'k', BLACK_OO}, {'q', BLACK_OOO}};
    int flags = 0;
    for (const auto& right : CASTLING) {
        if (c.peek() != right.letter) continue;
        flags |= right.flag;
        c.skip();
    }
    CastlingSquares squares = STANDARD_CASTLING;
    for (unsigned char ch; ((ch = c.peek()) >= 'A' && ch <= 'H') || (ch >= 'a' && ch <= 'h'); c.skip())
        read_rook_file(ch, squares, flags);
    current->castle_flags = uint8_t(flags);
    setup_castling(squares);

    c.skip();   // blank
    current->ep_square = uint8_t(read_ep_square(c, Color(current->turn)));

    // The clocks are not read: fifty stays 0 from the cleared record.
    setup_position();
}

void setup_position() {
    current = ply_stack;
    PlyState* st = current;

    next_generation();
    key_history_count = 0;

    const DerivedState d = derive_from_scratch(pos, *st);
    std::memcpy(pos.bb, d.bb, sizeof pos.bb);
    for (Bitboard b = pos.bb[White] | pos.bb[Black]; b;) {
        const Square s = pop_lsb(b);
        if (is_slider(pos.board[s])) st->attacks[s] = d.attacks[s];
    }

    st->key = d.key;
    st->pawn_key = d.pawn_key;
    st->material = d.material;
    st->pst = d.pst;
    st->captured = 0;
    st->killers[0] = st->killers[1] = 0;
    st->fifty = 0;
    key_history[0] = d.key;
}
