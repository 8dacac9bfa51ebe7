// Helpers for whole sessions with the real engine over pipes.
#pragma once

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
