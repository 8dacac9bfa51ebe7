// The position command and the move notation. A GUI's FEN and move texts
// are checked here, before they reach the board, so that nothing it sends
// can set up a position the search cannot handle.
#include "engine/position_command.h"

#include <cassert>
#include <cstring>
#include <initializer_list>

#include "board/board.h"
#include "board/board_check.h"
#include "board/castling.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "board/tables.h"
#include "engine/uci.h"
#include "eval/evaluate.h"
#include "movegen/legal_moves.h"
#include "platform/output.h"
#include "root/time_control.h"

namespace {

// Keys kept for the search beyond the game: 128 plies and null moves.
constexpr int KEY_HISTORY_RESERVE = 160;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The next blank-separated field of text[*at, len), as [begin, end).
bool next_field(const char* text, int len, int* at, int* begin, int* end) {
    int i = *at;
    while (i < len && is_blank(text[i])) ++i;
    if (i >= len || !text[i]) return false;
    *begin = i;
    while (i < len && text[i] && !is_blank(text[i])) ++i;
    *end = i;
    *at = i;
    return true;
}

// Is square s attacked by colour by on the board b with occupancy occ?
bool attacked(const uint8_t* b, Square s, Color by) {
    Bitboard occ = 0, pawns = 0, knights = 0, kings = 0, diagonal = 0, straight = 0;
    for (Square q = 0; q < 64; ++q) {
        const int c = b[q];
        if (!c) continue;
        occ |= bit(q);
        if ((c & 1) != by) continue;
        if (is_pawn(c)) pawns |= bit(q);
        else if (is_knight(c)) knights |= bit(q);
        else if (is_king(c)) kings |= bit(q);
        else if (is_bishop(c)) diagonal |= bit(q);
        else if (is_rook(c)) straight |= bit(q);
        else diagonal |= bit(q), straight |= bit(q);
    }
    return (pawn_attacks[opponent(by)][s] & pawns) || (knight_attacks[s] & knights) ||
           (king_attacks[s] & kings) || (bishop_attacks(s, occ) & diagonal) ||
           (rook_attacks(s, occ) & straight);
}

// The Chess960 castling field text[begin, end) against the board b: K, Q,
// k, q name the outermost rook on that wing (X-FEN), a file letter the rook
// on that file (Shredder-FEN, or X-FEN's inner rook). Writes each right's
// rook square to rook[castle index] (-1 for none); returns why the field is
// refused, or null.
const char* read_chess960_rights(const uint8_t* b, const char* text, int begin, int end, int* rook) {
    for (int r = 0; r < 4; ++r) rook[r] = -1;
    if (end - begin == 1 && text[begin] == '-') return nullptr;
    for (int i = begin; i < end; ++i) {
        const char ch = text[i];
        const bool upper = ch >= 'A' && ch <= 'Z';
        const char lower = upper ? char(ch - 'A' + 'a') : ch;
        const bool outer = lower == 'k' || lower == 'q';
        if (!outer && (lower < 'a' || lower > 'h')) return "castling rights other than K, Q, k, q or rook files";
        const Color side = upper ? White : Black;
        const Square back = side == White ? A1 : A8;
        int king = -1;
        for (int f = 0; f < 8; ++f)
            if (b[back + f] == KING + side) king = f;
        if (king < 0) return "a castling right without its king on the first rank";
        int file = -1;
        if (lower == 'k') {
            for (int f = 7; f > king && file < 0; --f)
                if (b[back + f] == ROOK + side) file = f;
        } else if (lower == 'q') {
            for (int f = 0; f < king && file < 0; ++f)
                if (b[back + f] == ROOK + side) file = f;
        } else if (b[back + (lower - 'a')] == ROOK + side) {
            file = lower - 'a';
        }
        if (file < 0) return "a castling right without its rook";
        const int r = castle_index(side, file > king);
        if (rook[r] >= 0 && rook[r] != back + file) return "two castling rooks on one wing";
        rook[r] = back + file;
    }
    return nullptr;
}

// Appends text to out at *n.
void put(char* out, int* n, const char* text) {
    while (*text && *n < FEN_SETUP_SIZE - 1) out[(*n)++] = *text++;
    out[*n] = 0;
}

// Removes the rights of the key history that the search can no longer use
// when the game grows long: only the last fifty + 1 keys matter for
// repetitions.
void compact_key_history() {
    if (key_history_count < KEY_HISTORY_SIZE - KEY_HISTORY_RESERVE) return;
    const int keep = current->fifty;
    std::memmove(key_history, key_history + key_history_count - keep, sizeof(uint64_t) * size_t(keep + 1));
    key_history_count = keep;
}

// Plays the moves of the list after "moves "; the first token that is not a
// legal move ends the list.
void play_moves(const char* text) {
    const int len = int(std::strlen(text));
    int at = 0, begin, end;
    while (next_field(text, len, &at, &begin, &end)) {
        const int n = end - begin;
        char token[6] = {};
        bool ok = is_move_syntax(text + begin, n);
        Move m = 0;
        if (ok) {
            std::memcpy(token, text + begin, size_t(n));
            evaluate_position();
            m = text_to_move(token);
            Move legal[MAX_LEGAL_MOVES];
            const int count = legal_moves(legal);
            ok = false;
            for (int i = 0; i < count; ++i) ok |= legal[i] == m;
        }
        if (!ok) {
            // Echo the token, but never a control character into the GUI's input.
            char shown[17];
            int k = 0;
            for (; k < n && k < 16; ++k) shown[k] = text[begin + k] >= 32 && text[begin + k] < 127 ? text[begin + k] : '?';
            shown[k] = 0;
            print_line("info string ignoring the moves from %s on: not a legal move\n", shown);
            return;
        }
        make_move_any(m);
        ply_stack[0] = *current;
        current = ply_stack;
        compact_key_history();
    }
}

}  // namespace

void move_to_text(Move m, char* out) {
    const Square from = move_from(m);
    // In Chess960 castling is written as the king taking its own rook.
    const Square to = chess960_option && move_flag(m) == FLAG_CASTLE ? castling[castle_index_of(move_to(m))].rook_from
                                                                      : move_to(m);
    out[0] = char('a' + file_of(from));
    out[1] = char('1' + rank_of(from));
    out[2] = char('a' + file_of(to));
    out[3] = char('1' + rank_of(to));
    int n = 4;
    switch (move_flag(m)) {
        case FLAG_PROMO_Q: out[n++] = 'q'; break;
        case FLAG_PROMO_R: out[n++] = 'r'; break;
        case FLAG_PROMO_BL:
        case FLAG_PROMO_BD: out[n++] = 'b'; break;
        case FLAG_PROMO_N: out[n++] = 'n'; break;
        default: break;
    }
    out[n] = 0;
}

Move text_to_move(const char* text) {
    const Square from = ((text[0] - 'a') + 8 * (text[1] - '1')) & 63;
    const Square to = ((text[2] - 'a') + 8 * (text[3] - '1')) & 63;
    Move m = make_move_value(from, to);
    const int piece = pos.board[from];
    if (is_king(piece) && (to - from == 2 || from - to == 2)) m |= FLAG_CASTLE;
    // In Chess960 the king takes its own rook to castle with it.
    if (chess960_option && is_king(piece) && pos.board[to] == ROOK + piece_color(piece))
        for (const CastlingRight& c : castling)
            if (c.king_from == from && c.rook_from == to) return c.move;
    if (current->ep_square && to == current->ep_square && is_pawn(piece)) m |= FLAG_EP;
    switch (text[4]) {
        case 'q': m |= FLAG_PROMO_Q; break;
        case 'r': m |= FLAG_PROMO_R; break;
        case 'n': m |= FLAG_PROMO_N; break;
        case 'b': m |= is_dark(to) ? FLAG_PROMO_BD : FLAG_PROMO_BL; break;
        default: break;
    }
    return m;
}

bool is_move_syntax(const char* text, int len) {
    if (len != 4 && len != 5) return false;
    for (int i = 0; i < 4; i += 2)
        if (text[i] < 'a' || text[i] > 'h' || text[i + 1] < '1' || text[i + 1] > '8') return false;
    return len == 4 || std::strchr("qrbn", text[4]) != nullptr;
}

const char* check_fen(const char* text, int len, char* out, bool chess960) {
    int at = 0, begin, end;

    // Placement: eight ranks of exactly eight squares.
    if (!next_field(text, len, &at, &begin, &end)) return "no piece placement";
    uint8_t b[64] = {};
    int rank = 7, file = 0;
    for (int i = begin; i < end; ++i) {
        const char c = text[i];
        if (c == '/') {
            if (file != 8 || rank == 0) return "the placement does not have eight ranks of eight squares";
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8) return "a rank has more than eight squares";
        } else {
            const int code = fen_piece[static_cast<unsigned char>(c)];
            if (!code || file >= 8) return code ? "a rank has more than eight squares" : "unknown piece letter";
            b[rank * 8 + file] = uint8_t(code);
            ++file;
        }
    }
    if (rank != 0 || file != 8) return "the placement does not have eight ranks of eight squares";

    // Side to move.
    if (!next_field(text, len, &at, &begin, &end)) return "no side to move";
    if (end - begin != 1 || (text[begin] != 'w' && text[begin] != 'b')) return "the side to move is not w or b";
    const Color us = text[begin] == 'b' ? Black : White;

    // Castling rights, in any order; a missing field means none.
    int rights = 0;
    int rook[4] = {-1, -1, -1, -1};   // Chess960: each right's rook square
    int ep_square = -1;
    if (next_field(text, len, &at, &begin, &end)) {
        if (chess960) {
            if (const char* why = read_chess960_rights(b, text, begin, end, rook)) return why;
        } else if (!(end - begin == 1 && text[begin] == '-')) {
            for (int i = begin; i < end; ++i) {
                const char* letters = "KkQq";
                const char* p = std::strchr(letters, text[i]);
                if (!text[i] || !p) return "castling rights other than K, Q, k, q";
                rights |= 1 << (p - letters);
            }
        }
        // En passant: "-" or a square; on the wrong rank it is dropped.
        if (next_field(text, len, &at, &begin, &end) && !(end - begin == 1 && text[begin] == '-')) {
            if (end - begin != 2 || text[begin] < 'a' || text[begin] > 'h' || text[begin + 1] < '1' ||
                text[begin + 1] > '8')
                return "the en passant field is not a square";
            const int r = text[begin + 1] - '1';
            if (r == (us == White ? 5 : 2)) ep_square = r * 8 + (text[begin] - 'a');
        }
    }

    // What the search relies on: one king each, no pawn on the back ranks,
    // at most 16 pieces and 8 pawns a side, the side not to move not in check.
    int kings[2] = {}, total[2] = {}, pawns[2] = {};
    Square king_at[2] = {};
    for (Square s = 0; s < 64; ++s) {
        const int c = b[s];
        if (!c) continue;
        const int side = c & 1;
        ++total[side];
        if (is_king(c)) ++kings[side], king_at[side] = s;
        if (is_pawn(c)) {
            ++pawns[side];
            if (rank_of(s) == 0 || rank_of(s) == 7) return "a pawn stands on the first or last rank";
        }
    }
    if (kings[0] != 1 || kings[1] != 1) return "each side needs exactly one king";
    if (total[0] > 16 || total[1] > 16) return "more than 16 pieces for one side";
    if (pawns[0] > 8 || pawns[1] > 8) return "more than 8 pawns for one side";
    if (attacked(b, king_at[opponent(us)], us)) return "the side not to move is in check";

    // Rights whose king or rook has left its square are dropped (in Chess960
    // they were refused above).
    if (b[E1] != WHITE_KING) rights &= ~0x5;
    if (b[E8] != BLACK_KING) rights &= ~0xa;
    if (b[H1] != WHITE_ROOK) rights &= ~0x1;
    if (b[A1] != WHITE_ROOK) rights &= ~0x4;
    if (b[H8] != BLACK_ROOK) rights &= ~0x2;
    if (b[A8] != BLACK_ROOK) rights &= ~0x8;

    // The text for parse_fen: placement as given, then the normalised fields.
    int n = 0;
    out[0] = 0;
    int placement_end = 0;
    while (placement_end < len && is_blank(text[placement_end])) ++placement_end;
    const int placement_begin = placement_end;
    while (placement_end < len && text[placement_end] && !is_blank(text[placement_end])) ++placement_end;
    if (placement_end - placement_begin > FEN_SETUP_SIZE - 20) return "the placement is too long";
    std::memcpy(out, text + placement_begin, size_t(placement_end - placement_begin));
    n = placement_end - placement_begin;
    out[n] = 0;
    put(out, &n, us == White ? " w " : " b ");
    if (chess960) {
        // Shredder-FEN: the rook files, White's king side, queen side, then Black's.
        char field[5] = {'-', 0, 0, 0, 0};
        int k = 0;
        for (int r : {0, 2, 1, 3})
            if (rook[r] >= 0) field[k++] = char((r & 1 ? 'a' : 'A') + file_of(rook[r]));
        put(out, &n, field);
    } else {
        if (!rights) put(out, &n, "-");
        if (rights & 0x1) put(out, &n, "K");
        if (rights & 0x4) put(out, &n, "Q");
        if (rights & 0x2) put(out, &n, "k");
        if (rights & 0x8) put(out, &n, "q");
    }
    char ep[4] = {' ', '-', 0, 0};
    if (ep_square >= 0) ep[1] = char('a' + file_of(ep_square)), ep[2] = char('1' + rank_of(ep_square));
    put(out, &n, ep);
    return nullptr;
}

void position_command() {
    bestmove_owed = 0;
    const char* fen = std::strstr(input_line, "fen ");
    const char* moves = std::strstr(input_line, "moves ");
    if (fen) {
        const char* text = fen + 4;
        const int len = int(moves && moves > text ? moves - text : int(std::strlen(text)));
        char setup[FEN_SETUP_SIZE];
        const char* why = check_fen(text, len, setup, chess960_option);
        if (why) {
            print_line("info string position refused: %s\n", why);
            return;
        }
        parse_fen(setup);
    } else {
        parse_fen(START_FEN);
    }
    if (moves) play_moves(moves + 6);
    assert(current == ply_stack && position_is_sound() && incremental_state_ok());
}
