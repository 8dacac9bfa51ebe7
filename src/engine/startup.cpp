#include "engine/startup.h"

#include "board/tables.h"
#include "eval/kpk.h"
#include "eval/material.h"
#include "eval/pst.h"
#include "movegen/generators.h"
#include "platform/parallel.h"

namespace {

// The three large tables, each split where its parts share nothing: the
// king-and-pawn table (the longest part, so it starts first), the magic
// slider blocks and the material slices.
void build_kpk_task(int) { build_kpk_table(); }

}  // namespace

void build_tables(int threads) {
    // The board's geometry first: every table after it may read it.
    build_geometry();
    build_pst();
    build_file_rank_tables();
    build_capture_order();
    build_fen_map();
    build_zobrist();

    // The large tables at once; they need only the geometry above, and each
    // part writes entries of its own.
    constexpr int COUNT = MAGIC_PARTS + MATERIAL_SLICES + 1;
    StartupTask tasks[COUNT];
    int n = 0;
    tasks[n++] = {build_kpk_task, 0};
    for (int part = 1; part < MAGIC_PARTS; ++part) tasks[n++] = {build_magic_part, part};
    tasks[n++] = {build_magic_part, 0};
    for (int slice = 0; slice < MATERIAL_SLICES; ++slice) tasks[n++] = {build_material_slice, slice};
    run_startup_tasks(tasks, n, threads);
}
