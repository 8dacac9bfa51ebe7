// The move picker's numbers: its stages, its flag bits and the ordering keys
// the generators and the picker give move-list entries. A key is the high
// half of an entry; pick_best takes the greatest entry, key first, as a
// signed number.
#pragma once

#include <cstdint>

// Stages of next_move, in the order they follow one another. A search
// starts the picker at STAGE_CAPTURES, STAGE_EVASIONS or STAGE_FUTILE.
enum : uint8_t {
    STAGE_CAPTURES = 0,         // generate captures, losing ones to the front
    STAGE_GOOD_CAPTURES = 1,
    STAGE_KILLER_1 = 2,
    STAGE_KILLER_2 = 3,
    STAGE_GENERATE_QUIETS = 4,  // over the good captures already handed out
    STAGE_QUIETS = 5,           // the stage that hands out quiet moves
    STAGE_END_LOSING = 6,       // the list now ends at the losing captures
    STAGE_LOSING_CAPTURES = 7,
    STAGE_EVASIONS = 8,         // generate and key all evasions
    STAGE_SCORED_EVASIONS = 9,
    STAGE_FUTILE = 10,          // generate captures of capture_targets only
    STAGE_FUTILE_CAPTURES = 11,
    STAGE_GENERATE_CHECKS = 12,
    STAGE_QUIET_CHECKS = 13,    // every move handed out gives check
};

// pick_flags bit: the remaining quiet moves come in generation order,
// unsorted (late-move pruning has begun, their order no longer matters).
constexpr uint8_t PICK_UNSORTED = 1;

// Captures that lose nothing in the exchange are good captures.
constexpr int GOOD_CAPTURE_MIN_SEE = 0;

// Capture keys: the victim's class times ATTACKER_RANKS plus the attacker's
// rank, in the key's high byte (bits 24-31 of the entry).
constexpr int ATTACKER_RANKS = 8;
constexpr int CAPTURE_KEY_SHIFT = 24;

// A queen promotion: key byte 0x21, just below every capture of a queen; a
// capture-promotion ORs it into the victim's key byte.
constexpr uint16_t QUEEN_PROMOTION_KEY = 0x2100;
// Discovered checks come before every capture-keyed check; the victim's key
// is added.
constexpr uint16_t DISCOVERED_CHECK_KEY = 0x4000;
// Gain moves are keyed gain + GAIN_KEY_BIAS, so that a loss of up to
// GAIN_KEY_BIAS still sorts as a positive key.
constexpr int GAIN_KEY_BIAS = 0x4000;
// Killers among the quiet evasions: at the top of the history ratios (a
// ratio is 256 at most).
constexpr uint16_t KILLER_1_KEY = 0xff;
constexpr uint16_t KILLER_2_KEY = 0xfe;
// The hash move among the quiescence's evasions: the greatest key of all.
constexpr uint16_t HASH_EVASION_KEY = 0x7fff;

// The entry-word form of a key, as generators OR it into a move.
constexpr uint32_t key_bits(uint16_t key) { return uint32_t(key) << 16; }
