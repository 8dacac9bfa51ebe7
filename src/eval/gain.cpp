/*
 * Holds the gain table, zero at start, which evaluation updates.
 */
#include "eval/evaluate.h"

int16_t gain[16][4096];
