// Helpers for whole sessions with the real engine over pipes.
#pragma once

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/engine_process.h"

// Starts the handshake and waits for "uciok" and "readyok".
inline void handshake(EngineProcess& e) {
    e.send("uci");
    ASSERT_TRUE(e.read_until("uciok", 10000)) << "no uciok";
    e.send("isready");
    ASSERT_TRUE(e.read_until("readyok", 10000)) << "no readyok";
}

inline bool begins(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

inline int count_begins(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const auto& l : lines) n += begins(l, prefix);
    return n;
}

inline std::vector<std::string> split(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

inline bool is_number_text(const std::string& s) {
    size_t i = s.size() > 1 && s[0] == '-' ? 1 : 0;
    if (i >= s.size()) return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// Long algebraic notation: from, to and an optional promotion letter.
inline bool is_move_text(const std::string& s) {
    if (s.size() != 4 && s.size() != 5) return false;
    for (int i = 0; i < 4; i += 2)
        if (s[i] < 'a' || s[i] > 'h' || s[i + 1] < '1' || s[i + 1] > '8') return false;
    return s.size() == 4 || std::string("qrbn").find(s[4]) != std::string::npos;
}

// Checks the words of a report line against a pattern: "#" stands for a
// number, "cp|mate" for a score kind, "?w" for an optional word w, and a
// final "moves" for one or more moves.
inline bool matches_words(const std::string& line, const std::vector<std::string>& pattern) {
    const auto words = split(line);
    size_t w = 0;
    for (const auto& p : pattern) {
        if (p == "moves") {
            if (w >= words.size()) return false;
            for (; w < words.size(); ++w)
                if (!is_move_text(words[w])) return false;
            return true;
        }
        if (p[0] == '?') {
            if (w < words.size() && words[w] == p.substr(1)) ++w;
            continue;
        }
        if (w >= words.size()) return false;
        const std::string& t = words[w++];
        if (p == "#" ? !is_number_text(t) : p == "cp|mate" ? t != "cp" && t != "mate" : t != p) return false;
    }
    return w == words.size();
}

// The legal moves of the position the engine holds, as its own perft lists
// them (the "Nodes searched" line is no move).
inline std::set<std::string> held_moves(EngineProcess& e) {
    e.send("perft 1");
    std::set<std::string> moves;
    auto lines = e.read_until("Nodes searched", 5000);
    if (!lines) return moves;
    for (const auto& l : *lines) {
        const size_t colon = l.find(": ");
        if (colon != std::string::npos && is_move_text(l.substr(0, colon))) moves.insert(l.substr(0, colon));
    }
    return moves;
}

// The legal moves of a position.
inline std::set<std::string> legal_moves(EngineProcess& e, const std::string& position) {
    e.send(position);
    return held_moves(e);
}
