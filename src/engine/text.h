// Tokens of a command line and number parsing that never reads past the
// line, whatever a GUI sends.
#pragma once

#include <cstring>
#include <strings.h>

// Blank-separated tokens of a line, by position. The line is not changed;
// tokens past MAX_TOKENS are not listed.
struct Tokens {
    static constexpr int MAX_TOKENS = 1024;
    const char* line;
    int count;
    int offset[MAX_TOKENS];
    int length[MAX_TOKENS];

    explicit Tokens(const char* text);

    const char* start(int i) const { return line + offset[i]; }
    bool equals(int i, const char* word) const {
        const int n = int(std::strlen(word));
        return length[i] == n && std::strncmp(start(i), word, size_t(n)) == 0;
    }
    // Does token i begin with word, in any letter case? (Option names, which
    // GUIs spell freely.)
    bool begins_any_case(int i, const char* word) const {
        const int n = int(std::strlen(word));
        return length[i] >= n && strncasecmp(start(i), word, size_t(n)) == 0;
    }
    bool equals_any_case(int i, const char* word) const {
        return length[i] == int(std::strlen(word)) && begins_any_case(i, word);
    }
};

// Decimal number at the start of text: an optional sign and digits; no
// digits read as 0; values beyond 10^15 in size saturate.
long long parse_decimal(const char* text);

// Clamps to the 32-bit range.
int clamp_to_int(long long v);

// Copies at most len characters of text for echoing in an output line: at
// most cap - 1 of them, each control or non-ASCII character as '?'.
void printable_copy(const char* text, int len, char* out, int cap);
