/*
 * Checks how a clock setting becomes a hard and a soft limit, when elapsed time ends a search
 * under those limits, and how an input poll leaves by a jump. The engine keeps its options and
 * limits in globals, so a test writes them, calls one engine function and compares the globals or
 * the result. Two tables of cases share expect_limits, a third drives time_is_up directly. As the
 * globals outlive a test, the options a test has changed are put back before it ends.
 */
#include <climits>
#include <csetjmp>

#include <gtest/gtest.h>

#include "engine/uci.h"
#include "platform/clock.h"
#include "root/iterate.h"
#include "root/root_test_support.h"
#include "root/time_control.h"
#include "search/abort.h"

namespace {

// One row of the allocation table: the clock values in milliseconds and the options going in, the
// two expected limits coming out. The name becomes the test's suffix, so it must be unique and
// hold only letters, digits or underscores.
struct AllocationCase {
    const char* name;
    int time, inc, movestogo, movetime, movetime_mode, ponder;
    int hard, soft;
};

class AllocateTime : public ::testing::TestWithParam<AllocationCase> {};

// Allocates with the given options set (CPUTime off) and checks both limits;
// the options are back at their defaults afterwards.
void expect_limits(int time, int inc, int movestogo, int movetime, int mode, int ponder, int overhead, int hard,
                   int soft) {
    // Marks the engine-kept clock as unset, so that a seed taken in one case does not carry over
    // to the next.
    cpu_time_clock = cpu_time_increment = 0x1fffffff;
    cpu_time_option = 0;
    ponder_option = ponder;
    movetime_mode = mode;
    move_overhead_option = overhead;
    // The options must be in place by now, because the limits are worked out during this call.
    allocate_time(time, inc, movestogo, movetime);
    EXPECT_EQ(hard_limit, hard);
    EXPECT_EQ(soft_limit, soft);
    // Reached even after a mismatch, since EXPECT_EQ does not leave the function; an ASSERT_EQ
    // above would leak the options into later tests.
    ponder_option = movetime_mode = move_overhead_option = 0;
}

TEST_P(AllocateTime, GivesTheLimits) {
    const AllocationCase& c = GetParam();
    expect_limits(c.time, c.inc, c.movestogo, c.movetime, c.movetime_mode, c.ponder, 0, c.hard, c.soft);
}

// Moves to go count as at most 29, so 40 still gives 9000 / 29. The increment is added on top, but
// the soft limit stops at the rest of the clock: IncrementCapped has 500 ms left and gets 500. The
// ponder option adds a fifth: 38000 / 29 = 1310 becomes 1572. A fixed move time puts the soft
// limit at 100 times the hard one, held at INT_MAX.
INSTANTIATE_TEST_SUITE_P(
    Clocks, AllocateTime,
    ::testing::Values(
        // From 2000 ms on without increment or moves to go: a 1000 ms
        // reserve, a third of the rest and a 29th of it.
        AllocationCase{"TwoSeconds", 2000, 0, 0, 0, 0, 0, 1000 / 3, 1000 / 29},
        AllocationCase{"OneMinute", 60000, 0, 0, 0, 0, 0, 59000 / 3, 59000 / 29},
        // Below 2000 ms the reserve is half the clock.
        AllocationCase{"ShortClock", 1500, 0, 0, 0, 0, 0, 250, 750 / 29},
        // One move to go: the whole rest, the hard limit governs.
        AllocationCase{"OneMoveToGo", 10000, 0, 1, 0, 0, 0, 3000, 9000},
        AllocationCase{"TwoMovesToGo", 10000, 0, 2, 0, 0, 0, 3000, 9000},
        AllocationCase{"ManyMovesToGo", 10000, 0, 40, 0, 0, 0, 3000, 9000 / 29},
        AllocationCase{"Increment", 10000, 1000, 0, 0, 0, 0, 3000, (9000 + 29 * 1000) / 29},
        AllocationCase{"IncrementCapped", 1000, 5000, 5, 0, 0, 0, 500 / 3, 500},
        AllocationCase{"PonderOption", 10000, 1000, 0, 0, 0, 1, 3000, (9000 + 29 * 1000) / 29 * 120 / 100},
        AllocationCase{"MoveTime", 0, 0, 0, 1000, 1, 0, 1000, 100000},
        AllocationCase{"MoveTimeHuge", 0, 0, 0, INT_MAX, 1, 0, INT_MAX, INT_MAX},
        AllocationCase{"ZeroTime", 0, 0, 0, 0, 0, 0, 0, 0},
        AllocationCase{"NegativeTime", -5000, 0, 0, 0, 0, 0, 0, 0},
        AllocationCase{"NegativeMovesToGo", 10000, 0, -7, 0, 0, 0, 3000, 9000},
        AllocationCase{"HugeClock", INT_MAX, INT_MAX, 0, 0, 0, 1, (INT_MAX - 1000) / 3,
                       INT_MAX}),
    [](const ::testing::TestParamInfo<AllocationCase>& info) { return std::string(info.param.name); });

// Has no moves to go or ponder field; the test passes 0 for both.
struct OverheadCase {
    const char* name;
    int time, inc, movetime, movetime_mode, overhead;
    int hard, soft;
};

class MoveOverhead : public ::testing::TestWithParam<OverheadCase> {};

TEST_P(MoveOverhead, ComesOffTheClockFirst) {
    const OverheadCase& c = GetParam();
    expect_limits(c.time, c.inc, 0, c.movetime, c.movetime_mode, 0, c.overhead, c.hard, c.soft);
}

// MoreThanTheClock traced: the floor of 5 ms keeps 5 / 2 = 2 in reserve, the rest is 3, so hard is
// 3 / 3 = 1 and soft 3 / 29 = 0. With a move time the overhead comes off before the factor of 100:
// 1000 - 950 = 50 gives a soft limit of 5000.
INSTANTIATE_TEST_SUITE_P(
    Clocks, MoveOverhead,
    ::testing::Values(
        // 10 s less 1 s of overhead allocate as a 9 s clock would; the
        // increment is kept whole.
        OverheadCase{"FromTheClock", 10000, 1000, 0, 0, 1000, 8000 / 3, (8000 + 29 * 1000) / 29},
        // 100 ms are left: half of it in reserve.
        OverheadCase{"LittleLeft", 1000, 0, 0, 0, 900, 50 / 3, 50 / 29},
        // More overhead than clock leaves the floor of 5 ms.
        OverheadCase{"MoreThanTheClock", 1000, 0, 0, 0, 5000, 3 / 3, 0},
        // A clock below the floor is not raised to it.
        OverheadCase{"ClockBelowTheFloor", 3, 0, 0, 0, 100, 0, 0},
        OverheadCase{"NegativeClock", -50, 0, 0, 0, 100, 0, 0},
        OverheadCase{"FromTheMoveTime", 0, 0, 1000, 1, 950, 50, 5000},
        OverheadCase{"MoreThanTheMoveTime", 0, 0, 1000, 1, 5000, 5, 500},
        OverheadCase{"MoveTimeBelowTheFloor", 0, 0, 3, 1, 10, 3, 300}),
    [](const ::testing::TestParamInfo<OverheadCase>& info) { return std::string(info.param.name); });

TEST(AllocateTime, SeedsTheCpuClockOnceAndUsesItWhenAsked) {
    cpu_time_clock = cpu_time_increment = 0x1fffffff;
    cpu_time_option = 0;
    // The seed is a tenth of the GUI's values: 60000 gives 6000 and 2000 gives 200.
    allocate_time(60000, 2000, 0, 0);
    EXPECT_EQ(cpu_time_clock, 6000);
    EXPECT_EQ(cpu_time_increment, 200);
    allocate_time(30000, 1000, 0, 0);
    EXPECT_EQ(cpu_time_clock, 6000) << "the clock is seeded only while unset";

    cpu_time_option = 1;
    // The two clocks give clearly different results: 6000 less the 1000 reserve allows 1666 ms,
    // while the GUI's 30000 would allow 9666.
    allocate_time(30000, 1000, 0, 0);
    EXPECT_EQ(hard_limit, 5000 / 3) << "the engine-kept 6000 ms stand in for the GUI's clock";
    EXPECT_EQ(soft_limit, (5000 + 29 * 200) / 29);
    cpu_time_option = 0;
}

// The search state time_is_up looks at, with elapsed in milliseconds; expected is 1 to stop and 0
// to go on.
struct StopCase {
    const char* name;
    int infinite, movetime_mode, score_dropped, best_changed, failed_low, first_move_held, singular;
    int64_t elapsed;
    int in_tree;
    int expected;
};

class TimeIsUp : public ::testing::TestWithParam<StopCase> {};

TEST_P(TimeIsUp, DecidesInOrder) {
    const StopCase& c = GetParam();
    // Round limits make the thresholds easy to read: half the hard limit is 5000, and 70, 60, 30
    // and 20 percent of the soft limit are 700, 600, 300 and 200.
    hard_limit = 10000;
    soft_limit = 1000;
    infinite = c.infinite;
    movetime_mode = c.movetime_mode;
    score_dropped = c.score_dropped;
    best_changed = c.best_changed;
    failed_low = c.failed_low;
    first_move_held = c.first_move_held;
    singular_level = c.singular;
    EXPECT_EQ(time_is_up(c.elapsed, c.in_tree), c.expected);
    // The limits stay as set above, but with infinite at 1 they no longer stop anything.
    infinite = 1;
    movetime_mode = score_dropped = best_changed = failed_low = first_move_held = singular_level = 0;
}

// The comparisons are strict, so the rows come mostly in pairs at a threshold and 1 ms past it. In
// the tree just the hard limit counts. Between iterations half of it stops even a dropped score,
// then a drop keeps going, then the soft limit stops, then a changed best move or a fail low keeps
// going. The percentages come last; singular levels lower them only when the first move held.
INSTANTIATE_TEST_SUITE_P(
    Decisions, TimeIsUp,
    ::testing::Values(
        StopCase{"InfiniteNeverStops", 1, 0, 0, 0, 0, 1, 2, 1000000, 0, 0},
        StopCase{"PastHardInTree", 0, 0, 0, 0, 0, 0, 0, 10001, 1, 1},
        StopCase{"AtHardInTree", 0, 0, 0, 0, 0, 1, 2, 10000, 1, 0},
        StopCase{"InTreeOnlyHard", 0, 0, 0, 0, 0, 1, 2, 9000, 1, 0},
        StopCase{"HalfHardEvenWhenDropped", 0, 0, 1, 1, 1, 0, 0, 5001, 0, 1},
        StopCase{"HalfHardExactly", 0, 0, 1, 0, 0, 0, 0, 5000, 0, 0},
        StopCase{"MoveTimeIgnoresHalfHard", 0, 1, 1, 0, 0, 0, 0, 9000, 0, 0},
        StopCase{"DroppedKeepsGoing", 0, 0, 1, 0, 0, 1, 2, 4000, 0, 0},
        StopCase{"PastSoft", 0, 0, 0, 1, 1, 0, 0, 1001, 0, 1},
        StopCase{"BestChangedKeepsGoing", 0, 0, 0, 1, 0, 1, 2, 1000, 0, 0},
        StopCase{"FailedLowKeepsGoing", 0, 0, 0, 0, 1, 1, 2, 1000, 0, 0},
        StopCase{"SeventyPercent", 0, 0, 0, 0, 0, 0, 0, 701, 0, 1},
        StopCase{"ChallengedBelowSeventy", 0, 0, 0, 0, 0, 0, 2, 700, 0, 0},
        StopCase{"SixtyPercent", 0, 0, 0, 0, 0, 1, 0, 601, 0, 1},
        StopCase{"NotSingularBelowSixty", 0, 0, 0, 0, 0, 1, 0, 600, 0, 0},
        StopCase{"ThirtyPercentSingular", 0, 0, 0, 0, 0, 1, 1, 301, 0, 1},
        StopCase{"SingularOnceBelowThirty", 0, 0, 0, 0, 0, 1, 1, 300, 0, 0},
        StopCase{"TwentyPercentDoublySingular", 0, 0, 0, 0, 0, 1, 2, 201, 0, 1},
        StopCase{"DoublySingularBelowTwenty", 0, 0, 0, 0, 0, 1, 2, 200, 0, 0}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

TEST(TimeIsUp, ProductsDoNotOverflow) {
    infinite = 0;
    // Switches off the half-hard rule, and elapsed stays below both limits, so just the 70 percent
    // rule can return 1. The test also counts on score_dropped, best_changed and failed_low being
    // 0 on entry.
    movetime_mode = 1;
    hard_limit = INT_MAX;
    soft_limit = INT_MAX;
    first_move_held = 0;
    EXPECT_EQ(time_is_up(int64_t(INT_MAX) - 1, 0), 1) << "100 * elapsed and 70 * soft in 64 bits";
    infinite = 1;
    movetime_mode = 0;
}

// check_input returns, or jumps to abort_context with stop_requested set.
int poll_jumps(int in_tree) {
    // Arms the jump target anew for this call; a jump is valid only while the function that called
    // _setjmp is still running.
    if (_setjmp(abort_context) != 0) return 1;
    check_input(in_tree);
    return 0;
}

TEST(CheckInput, EndsTheSearchWhenAsked) {
    // Also maps the shared area that holds the node count and turns input polling off, so the
    // polls below do not read standard input.
    fresh_game("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    start_tick = tick_ms();
    infinite = 1;
    stop_requested = 0;
    EXPECT_EQ(poll_jumps(1), 0);

    // The flag alone ends the search, even with infinite set.
    stop_requested = 1;
    EXPECT_EQ(poll_jumps(1), 1);

    stop_requested = 0;
    infinite = 0;
    // Elapsed may still be 0 ms here, and 0 is not past a limit of 0, so the limit has to be
    // negative for a certain stop.
    hard_limit = -1;
    EXPECT_EQ(poll_jumps(1), 1) << "a limit below zero stops at the first poll";
    EXPECT_EQ(stop_requested, 1);

    // The poll above left the flag set; uncleared, it would make the next poll jump whatever the
    // node count. Infinite rules out the clock as a cause.
    stop_requested = 0;
    infinite = 1;
    hard_limit = 0;
    node_limit = 100;
    reset_total_nodes();
    // One node short of the limit goes on; the next brings the total to exactly 100, which already
    // stops.
    shared_add_nodes(99);
    EXPECT_EQ(poll_jumps(0), 0);
    shared_add_nodes(1);
    EXPECT_EQ(poll_jumps(0), 1) << "the node limit is checked between iterations too";
    node_limit = 0;
    stop_requested = 0;
}

}  // namespace
