// Evaluations per second over a fixed set of positions, with the pawn hash
// entries of those positions cleared before every round (cold) or kept
// (warm), for both population-count variants.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>

#include "board/board.h"
#include "board/fen.h"
#include "engine/startup.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "platform/cpu.h"
#include "platform/process_state.h"

namespace {

// parse_fen stops after the en passant field, so the two clocks at the end of these texts have no
// effect on the prepared records.
const char* const POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "rnbqk2r/ppp1ppbp/3p1np1/8/2PPP3/2N5/PP3PPP/R1BQKBNR w KQkq - 0 5",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "2rq1rk1/pp1bppbp/3p1np1/4n3/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 0 13",
    "3r1rk1/p4ppp/1qp1b3/2p5/4P3/1P3N2/P1Q2PPP/R4RK1 b - - 0 18",
    "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/5N1P/PPB2PP1/RNBQR1K1 w - - 0 12",
    "r2qr1k1/1b1nbppp/p2p1n2/1p2p3/3PP3/1BN1BN1P/PP3PP1/R2QR1K1 b - - 0 13",
    "1r3rk1/5ppp/p1Rp4/1p1Pp3/4P3/1P3P2/P4KPP/2R5 w - - 0 25",
    "6k1/1b3pp1/p3p2p/1p6/3qP3/1P3Q1P/P4PP1/3R2K1 w - - 0 30",
    "8/p4pk1/1p4p1/3r4/8/1P3PP1/P4K2/3R4 b - - 0 30",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "8/5pk1/6p1/8/8/6P1/5PK1/8 w - - 0 1",
    "8/2p5/3k4/1p1p4/1P1P4/3K4/2P5/8 w - - 0 1",
    "4k3/8/4K3/4P3/8/8/8/8 w - - 0 1",
    "8/8/8/4k3/8/8/2B5/1K5N w - - 0 1",
    "3q2k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - - 0 1",
    "4k3/pp3ppp/8/8/8/8/PP3PPP/2B1K1B1 w - - 0 1",
};
constexpr int COUNT = int(sizeof POSITIONS / sizeof POSITIONS[0]);

// The part of the root record a position needs: everything before the move list.
constexpr size_t RECORD_BYTES = offsetof(PlyState, moves);

struct Prepared {
    Placement placement;
    PlyState record;
};
Prepared prepared[COUNT];

// The work is done once, on the first call; later benchmark runs reuse the same snapshots. The
// tables are built before the loop because parse_fen takes hash keys, piece-square values and
// slider attacks from them. Each parse overwrites pos and ply_stack[0], so both are copied out
// before the next text is read.
void prepare() {
    static bool done = false;
    if (done) return;
    done = true;
    has_popcnt = cpu_has_popcnt();
    build_tables();
    std::memset(gain, 0, sizeof gain);
    for (int i = 0; i < COUNT; ++i) {
        parse_fen(POSITIONS[i]);
        prepared[i].placement = pos;
        prepared[i].record = ply_stack[0];
        prepared[i].record.eval_key = 0;
    }
}

// Entries are found through each snapshot's own pawn key and lose only that key; the rest of the
// pawn hash is left alone. Positions that share an entry just clear it twice.
void clear_pawn_entries() {
    for (const auto& p : prepared) pawn_hash_entry(p.record.pawn_key)->key = 0;
}

template <bool Hw, bool Cold>
void BM_Evaluate(benchmark::State& state) {
    prepare();
    // Leaving before the timing loop starts keeps the hardware variant from executing an
    // instruction this processor lacks.
    if (Hw && !has_popcnt) {
        state.SkipWithError("no population-count instruction");
        return;
    }
    // The evaluation takes no arguments and works on the current record, so current must point at
    // the slot that the loop refills and reads.
    current = ply_stack;
    for (auto _ : state) {
        if (Cold) {
            // The clock stands still while entries are cleared, so cold and warm differ by the
            // evaluation's extra work and not by the clearing.
            state.PauseTiming();
            clear_pawn_entries();
            state.ResumeTiming();
        }
        for (const auto& p : prepared) {
            pos = p.placement;
            // Turn, keys and slider attack sets belong to the placement just assigned, so board
            // and record are always replaced as a pair.
            std::memcpy(static_cast<void*>(&ply_stack[0]), &p.record, RECORD_BYTES);
            evaluate_position_with<Hw>();
            benchmark::DoNotOptimize(ply_stack[0].eval);
        }
    }
    // One iteration evaluates all 20 positions: 1000 iterations count as 20000 items, which makes
    // the reported rate one per evaluation.
    state.SetItemsProcessed(int64_t(state.iterations()) * COUNT);
}

BENCHMARK(BM_Evaluate<true, false>)->Name("evaluate/hardware_popcount/warm");
BENCHMARK(BM_Evaluate<true, true>)->Name("evaluate/hardware_popcount/cold");
BENCHMARK(BM_Evaluate<false, false>)->Name("evaluate/software_popcount/warm");
BENCHMARK(BM_Evaluate<false, true>)->Name("evaluate/software_popcount/cold");

}  // namespace

BENCHMARK_MAIN();
