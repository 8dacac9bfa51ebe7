#include "movegen/generators.h"
#include "movegen/picker_constants.h"

uint32_t capture_order[16][16];

namespace {

// By piece code: the victim's class and the attacker's rank. They follow
// piece_value in the evaluation's constant data.
constexpr int VICTIM_CLASS[16] = {0, 0, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 4, 4, 5, 5};
constexpr int ATTACKER_RANK[16] = {0, 0, 6, 6, 5, 5, 4, 4, 4, 4, 3, 3, 2, 2, 7, 7};

}  // namespace

void build_capture_order() {
    for (int a = 0; a < 16; ++a)
        for (int v = 0; v < 16; ++v)
            capture_order[a][v] = uint32_t(VICTIM_CLASS[v] * ATTACKER_RANKS + ATTACKER_RANK[a]) << CAPTURE_KEY_SHIFT;
}
