/*
 * Defines the pawn hash and the pointer evaluate_pawns writes through.
 */
#include "eval/pawns.h"

PawnEntry pawn_hash[PAWN_HASH_ENTRIES];
PawnEntry* pawn_entry = pawn_hash;
