/*
 * Stores and resets the quiet-move ordering counters.
 */
#include "movegen/history.h"

uint16_t history[16][64];

void reset_history() {
    // Starting tries at 1 keeps history_ratio from dividing by zero.
    for (auto& row : history)
        for (auto& h : row) h = 1;
}
