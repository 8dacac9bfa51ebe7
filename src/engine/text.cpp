/*
 * Splits a line into tokens stored as offsets into the caller's text, and parses, clamps and
 * copies text without changing it.
 */
#include "engine/text.h"

#include <climits>

namespace {
bool is_blank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

Tokens::Tokens(const char* text) : line(text), count(0) {
    int i = 0;
    for (;;) {
        while (is_blank(text[i])) ++i;
        if (!text[i]) break;
        const int begin = i;
        while (text[i] && !is_blank(text[i])) ++i;
        if (count < MAX_TOKENS) {
            offset[count] = begin;
            length[count] = i - begin;
            ++count;
        }
    }
}

long long parse_decimal(const char* text) {
    constexpr long long LIMIT = 1000000000000000LL;
    bool negative = false;
    if (*text == '-' || *text == '+') negative = *text++ == '-';
    long long v = 0;
    while (*text >= '0' && *text <= '9') {
        // Testing before multiplying keeps v below 10^16, so it cannot overflow; later digits are
        // skipped and v is cut to LIMIT below.
        if (v < LIMIT) v = v * 10 + (*text - '0');
        ++text;
    }
    if (v > LIMIT) v = LIMIT;
    return negative ? -v : v;
}

int clamp_to_int(long long v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return int(v);
}

void printable_copy(const char* text, int len, char* out, int cap) {
    int n = 0;
    // Stops early at a terminator and keeps one byte for its own, so cap must be at least 1.
    for (; n < len && n < cap - 1 && text[n]; ++n) {
        const unsigned char c = static_cast<unsigned char>(text[n]);
        out[n] = c >= 0x20 && c < 0x7f ? char(c) : '?';
    }
    out[n] = 0;
}
