// The pieces of the parallel search that can go wrong between processes:
// the split-point lock, the helpers' choice of split point, a helper's
// search and report, and the processors each process prefers.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <vector>
#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/cpu.h"
#include "search/search_test_support.h"
#include "smp/split_point.h"

namespace {

// A split point in memory that forked processes share.
SplitPoint* shared_split_point() {
    void* p = mmap(nullptr, sizeof(SplitPoint), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<SplitPoint*>(p);
}

TEST(SplitPointLock, TwoProcessesCountExactly) {
    SplitPoint* sp = shared_split_point();
    ASSERT_NE(sp, nullptr);
    // The count lives in the split point too, as a plain field the lock guards.
    int32_t& counter = sp->depth;
    int32_t& started = sp->alpha;   // both count at the same time
    constexpr int ROUNDS = 1000000;
    const auto count = [&] {
        __atomic_add_fetch(&started, 1, __ATOMIC_SEQ_CST);
        while (__atomic_load_n(&started, __ATOMIC_SEQ_CST) < 2) {
        }
        for (int i = 0; i < ROUNDS; ++i) {
            sp_lock(*sp);
            counter = counter + 1;
            sp_unlock(*sp);
        }
    };
    const pid_t child = fork();
    if (child == 0) {
        process_index = 1;
        count();
        _exit(0);
    }
    count();
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(counter, 2 * ROUNDS);
    EXPECT_EQ(sp->lock_word, 0);
    EXPECT_EQ(sp->lock_waiters, 0u);
    munmap(sp, sizeof(SplitPoint));
}

TEST(SplitPointLock, UsableAgainAfterItsHolderWasKilled) {
    SplitPoint* sp = shared_split_point();
    ASSERT_NE(sp, nullptr);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t child = fork();
    if (child == 0) {
        process_index = 3;
        sp_lock(*sp);
        (void)!write(pipe_fds[1], "x", 1);
        pause();
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(pipe_fds[0], &c, 1), 1);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(sp->lock_word, 4) << "the holder is on record";

    // Freed on the dead holder's behalf ...
    EXPECT_FALSE(sp_release_dead_holder(*sp, 2)) << "only the holder on record";
    EXPECT_TRUE(sp_release_dead_holder(*sp, 4));
    sp_lock(*sp);
    sp_unlock(*sp);
    EXPECT_EQ(sp->lock_word, 0);

    // ... or by a restart's re-initialisation.
    sp_lock(*sp);
    sp_reset_lock(*sp);
    sp_lock(*sp);
    sp_unlock(*sp);
    EXPECT_EQ(sp->lock_word, 0);
    munmap(sp, sizeof(SplitPoint));
}

// Two processes take turns on the lock; one is killed at a random moment,
// wherever it is in sp_lock or sp_unlock (holding, spinning, asleep or in
// between). Whatever it left, the survivor gets the lock once the dead
// process's part is released, as the main process does when it reaps a
// child.
TEST(SplitPointLock, SurvivorGetsTheLockWhereverTheOtherDied) {
    SplitPoint* sp = shared_split_point();
    ASSERT_NE(sp, nullptr);
    for (int round = 0; round < 40; ++round) {
        sp_reset_lock(*sp);
        const pid_t child = fork();
        if (child == 0) {
            process_index = 5;
            for (;;) {
                sp_lock(*sp);
                sp_unlock(*sp);
            }
        }
        // Compete with it for a while, then kill it mid-stride.
        const int turns = 2000 + round * 997;
        for (int i = 0; i < turns; ++i) {
            sp_lock(*sp);
            sp_unlock(*sp);
        }
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        sp_release_dead_holder(*sp, 6);
        EXPECT_EQ(sp->lock_waiters & (1u << 5), 0u) << "round " << round;
        sp_lock(*sp);
        EXPECT_EQ(sp->lock_word, 1) << "round " << round;
        sp_unlock(*sp);
    }
    munmap(sp, sizeof(SplitPoint));
}

// Store, fence, load on both sides of the idle children's sleep: in every
// round the owner publishes a split point and looks for sleepers while a
// child announces itself and looks for work, at the same moment. At least
// one of them must see the other, or the child sleeps with work waiting.
TEST(SplitPointSleep, NeitherSideMissesTheOther) {
    fresh_position("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    for (ProcessSlot& s : shared_area->slots) {
        s.busy = s.ready = 0;
        s.open_mask[0] = s.open_mask[1] = 0;
    }
    shared_area->sleepers = 0;
    shared_area->slots[0].ready = shared_area->slots[0].busy = 1;
    shared_area->slots[1].ready = 1;
    constexpr int K = 5;
    SplitPoint& sp = shared_area->slots[0].split_points[K];
    sp.finished = 0;
    sp.current = 0;
    sp.move_count = 2;
    sp.depth = 20;
    sp.entries[0].claimed = sp.entries[1].claimed = 0;

    constexpr int ROUNDS = 200000;
    struct Board {
        int arrived[2];
        uint8_t saw[ROUNDS], found[ROUNDS];
    };
    auto* b = static_cast<Board*>(mmap(nullptr, sizeof(Board), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(b, MAP_FAILED);
    const auto barrier = [b](int me, int k) {
        __atomic_store_n(&b->arrived[me], k, __ATOMIC_SEQ_CST);
        for (int spins = 0; __atomic_load_n(&b->arrived[1 - me], __ATOMIC_SEQ_CST) < k; ++spins)
            if (spins > 1000) sched_yield();
    };
    const pid_t child = fork();
    if (child == 0) {
        process_index = 1;
        for (int r = 0; r < ROUNDS; ++r) {
            barrier(1, 2 * r + 1);
            announce_sleeper();
            b->found[r] = choose_split_point(*shared_area, 1).slot == 0;
            barrier(1, 2 * r + 2);
            withdraw_sleeper();
        }
        _exit(0);
    }
    for (int r = 0; r < ROUNDS; ++r) {
        barrier(0, 2 * r + 1);
        b->saw[r] = publish_split_point(sp, K);
        barrier(0, 2 * r + 2);
        set_relaxed(sp.active, 0);
        mark_open(shared_area->slots[0], K, false);
    }
    waitpid(child, nullptr, 0);
    int missed = 0;
    for (int r = 0; r < ROUNDS; ++r) missed += !b->saw[r] && !b->found[r];
    EXPECT_EQ(missed, 0) << "rounds in which both sides missed each other";
    shared_area->slots[0].busy = 0;
    shared_area->sleepers = 0;
    munmap(b, sizeof(Board));
}

// Hand-made slots for the scan. The area is large; one is enough.
SharedArea& scan_area() {
    static SharedArea* area = static_cast<SharedArea*>(
        mmap(nullptr, sizeof(SharedArea), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    std::memset(static_cast<void*>(area), 0, sizeof(SharedArea));
    return *area;
}

struct OpenPoint {
    int slot, point, depth, singular_ext, current, move_count;
    int claimed_upto;   // entries 0..claimed_upto - 1 are claimed
    bool finished;
};

TEST(SplitPointScan, ChoosesByPriority) {
    const struct {
        const char* what;
        std::vector<int> ready, busy;   // slots
        std::vector<OpenPoint> points;
        int self;
        int slot, point, entry;         // expected; slot -1: none
    } cases[] = {
        {"deeper first", {0, 1, 2}, {0, 2}, {{0, 3, 14, 0, 0, 10, 1, false}, {2, 5, 16, 0, 0, 10, 1, false}}, 1, 2, 5, 1},
        {"singular counts twice a depth unit", {0, 1}, {0},
         {{0, 3, 16, 0, 0, 10, 1, false}, {0, 4, 15, 1, 0, 10, 1, false}}, 1, 0, 4, 1},
        {"20 half-plies and more ahead", {0, 1}, {0},
         {{0, 3, 19, 2, 0, 10, 1, false}, {0, 4, 20, 0, 0, 10, 1, false}}, 1, 0, 4, 1},
        {"strictly after current", {0, 1}, {0}, {{0, 3, 14, 0, 4, 10, 0, false}}, 1, 0, 3, 5},
        {"a free move far behind current costs", {0, 1}, {0},
         {{0, 3, 14, 0, 0, 10, 6, false}, {0, 4, 14, 0, 5, 10, 0, false}}, 1, 0, 4, 6},
        {"every move claimed", {0, 1}, {0}, {{0, 3, 14, 0, 0, 10, 10, false}}, 1, -1, 0, 0},
        {"finished points are passed over", {0, 1}, {0}, {{0, 3, 14, 0, 0, 10, 1, true}}, 1, -1, 0, 0},
        {"a lower idle slot takes work first", {0, 1, 2}, {0}, {{0, 3, 14, 0, 0, 10, 1, false}}, 2, -1, 0, 0},
        {"split points past 63 count too", {0, 1}, {0},
         {{0, 3, 14, 0, 0, 10, 1, false}, {0, 70, 16, 0, 0, 10, 1, false}}, 1, 0, 70, 1},
        {"an unmarked lower slot does not count", {0, 2}, {0}, {{0, 3, 14, 0, 0, 10, 1, false}}, 2, 0, 3, 1},
        {"a higher idle slot is skipped", {0, 1, 2}, {0}, {{0, 3, 14, 0, 0, 10, 1, false}}, 1, 0, 3, 1},
        {"an idle main process offers nothing", {0, 1, 2}, {2}, {{0, 3, 14, 0, 0, 10, 1, false}}, 1, -1, 0, 0},
        {"split point 100 and on are not offered", {0, 1}, {0}, {{0, 100, 30, 0, 0, 10, 1, false}}, 1, -1, 0, 0},
        {"the root's split point is", {0, 1}, {0}, {{0, 0, 30, 0, 0, 10, 1, false}}, 1, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SharedArea& area = scan_area();
        for (int s : c.ready) area.slots[s].ready = 1;
        for (int s : c.busy) area.slots[s].busy = 1;
        for (const OpenPoint& o : c.points) {
            SplitPoint& sp = area.slots[o.slot].split_points[o.point];
            sp.active = 1;
            sp.finished = o.finished;
            sp.depth = o.depth;
            sp.singular_ext = o.singular_ext;
            sp.current = o.current;
            sp.move_count = o.move_count;
            for (int i = 0; i < o.claimed_upto; ++i) sp.entries[i].claimed = 1;
            mark_open(area.slots[o.slot], o.point, true);
        }
        const SplitChoice got = choose_split_point(area, c.self);
        EXPECT_EQ(got.slot, c.slot) << c.what;
        if (c.slot >= 0) {
            EXPECT_EQ(got.point, c.point) << c.what;
            EXPECT_EQ(got.entry, c.entry) << c.what;
        }
    }
}

TEST(SplitPointScan, ALowerIdleChildHoldsOthersBackOnlyWhileItScans) {
    SharedArea& area = scan_area();
    for (int s : {0, 1, 2}) area.slots[s].ready = 1;
    area.slots[0].busy = 1;
    SplitPoint& sp = area.slots[0].split_points[3];
    sp.active = 1;
    sp.depth = 14;
    sp.move_count = 10;
    mark_open(area.slots[0], 3, true);
    uint32_t seen[MAX_PROCESSES] = {};
    area.slots[1].heartbeat = 7;
    EXPECT_EQ(choose_split_point(area, 2, seen).slot, -1) << "child 1 has scanned since: it goes first";
    EXPECT_EQ(choose_split_point(area, 2, seen).slot, 0) << "child 1 has not moved (stopped): child 2 joins";
    area.slots[1].heartbeat = 8;
    EXPECT_EQ(choose_split_point(area, 2, seen).slot, -1) << "child 1 scans again";
}

TEST(PreferredProcessor, EverySecondOneFirst) {
    const int eight[] = {0, 1, 2, 3, 4, 5, 6, 7};
    const struct {
        const int* allowed;
        int n;
        std::vector<int> expected;   // for process indices 0, 1, 2, ...
    } cases[] = {
        {eight, 1, {0, 0, 0}},
        {eight, 2, {0, 1, 1, 1}},
        {eight, 5, {0, 2, 4, 1, 3}},
        {eight, 8, {0, 2, 4, 6, 1, 3, 5, 7}},
    };
    for (const auto& c : cases)
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(preferred_processor(int(i), c.allowed, c.n), c.expected[i]) << c.n << " processors, index " << i;
    // An allowed set with holes hands out its own members in the same order.
    const int holes[] = {1, 4, 5, 9, 12};
    const int expected[] = {1, 5, 12, 4, 9};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(preferred_processor(i, holes, 5), expected[i]) << i;
}

// A helper in a forked process joins a split point the test made by hand in
// the real shared area, searches its move and reports.
class HelperTest : public ::testing::Test {
protected:
    static constexpr int PLY = 3;

    // The split point at PLY of slot 0 for fen, each move at its own depth,
    // locked and not yet active, as search_zw hands it to joint_search.
    SplitPoint& open_for_owner(const char* fen, int beta, const std::vector<std::pair<const char*, int>>& moves) {
        fresh_position(fen);
        for (ProcessSlot& s : shared_area->slots) {
            s.busy = s.signals = s.ready = 0;
            s.open_mask[0] = s.open_mask[1] = 0;
            for (SplitPoint& sp : s.split_points) {
                sp.active = 0;
                sp.finished = 1;
                sp_reset_lock(sp);
            }
        }
        // The node at PLY of the owner's stack.
        ply_stack[PLY] = *current;
        current = ply_stack + PLY;
        SplitPoint& sp = open_split_point(beta, 20, 0);
        for (const auto& [m, depth] : moves) add_split_move(sp, text_to_move(m), 5, depth, depth, 0);
        shared_area->slots[0].ready = 1;
        shared_area->slots[0].busy = 1;
        return sp;
    }

    // The same with every move at depth, as an owner would leave it after
    // listing: active and unlocked, the root record current again.
    SplitPoint& make_split_point(const char* fen, int beta, int depth, const std::vector<const char*>& moves) {
        std::vector<std::pair<const char*, int>> at_depth;
        for (const char* m : moves) at_depth.push_back({m, depth - 2});
        SplitPoint& sp = open_for_owner(fen, beta, at_depth);
        sp.entries[sp.move_count].move = 0;
        sp.active = 1;
        mark_open(shared_area->slots[0], PLY, true);
        sp_unlock(sp);
        current = ply_stack;
        return sp;
    }

    // In a forked process: take the part of child process 1.
    static void become_helper() {
        is_main = 0;
        is_child = 1;
        process_index = 1;
        shared_area->slots[1].ready = 1;
    }

    // Waits up to 10 s for the helper pid to be busy with a move; kills it
    // when it never is.
    static bool wait_until_busy(pid_t pid) {
        for (int i = 0; i < 100000; ++i) {
            if (__atomic_load_n(&shared_area->slots[1].busy, __ATOMIC_ACQUIRE)) return true;
            usleep(100);
        }
        kill(pid, SIGKILL);
        return false;
    }

    // Forks the helper (process 1), which runs one turn of its idle loop.
    pid_t start_helper() {
        const pid_t pid = fork();
        if (pid == 0) {
            become_helper();
            child_loop(0);
            _exit(0);
        }
        return pid;
    }

    static constexpr const char* ITALIAN = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

    // The Italian position's split point with three moves at the given depth,
    // the owner holding the first, and a helper forked on it; began says
    // whether the helper took a move.
    SplitPoint& split_with_busy_helper(int depth, pid_t& pid, bool& began) {
        SplitPoint& sp = make_split_point(ITALIAN, 0, depth, {"e1g1", "d2d3", "b1c3"});
        sp.entries[0].claimed = 1;
        pid = start_helper();
        began = wait_until_busy(pid);
        return sp;
    }

    void TearDown() override {
        shared_area->slots[0].busy = 0;
        is_main = 1;
        process_index = 0;
        current = ply_stack;
    }
};

TEST_F(HelperTest, ReportsItsScore) {
    // White to move; a quiet move of no consequence, searched with beta far
    // above what it is worth: it fails low.
    SplitPoint& sp = make_split_point("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 2000, 4, {"a1a2", "e1d1"});
    sp.current = 0;
    sp.entries[0].claimed = 1;   // the owner holds the first move
    int status = 0;
    waitpid(start_helper(), &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const SplitMove& e = sp.entries[1];
    EXPECT_EQ(e.claimed, 1);
    EXPECT_EQ(e.claimer, 1);
    EXPECT_EQ(e.done, 1);
    EXPECT_LT(e.score, 2000);
    EXPECT_EQ(sp.cutoff_move, 0);
    EXPECT_EQ(shared_area->slots[0].signals & SIGNAL_CUTOFF, 0);
    EXPECT_EQ(sp.helped, 1);
    EXPECT_EQ(shared_area->slots[1].busy, 0);
}

TEST_F(HelperTest, AMoveThatReachesBetaSignalsTheOwner) {
    // White's rook takes the undefended queen: far above beta.
    SplitPoint& sp = make_split_point("4k3/8/8/8/8/8/7K/q6R w - - 0 1", 100, 4, {"h2g2", "h1a1", "h2g3"});
    sp.entries[0].claimed = 1;
    int status = 0;
    waitpid(start_helper(), &status, 0);
    const SplitMove& e = sp.entries[1];
    EXPECT_EQ(e.done, 1);
    EXPECT_GE(e.score, 100);
    EXPECT_EQ(sp.cutoff_move, int32_t(text_to_move("h1a1")));
    EXPECT_NE(shared_area->slots[0].signals & SIGNAL_CUTOFF, 0);
}

TEST_F(HelperTest, AStopDuringTheSearchDiscardsTheResult) {
    // A long search, stopped once the helper is busy with it.
    pid_t pid;
    bool began;
    SplitPoint& sp = split_with_busy_helper(24, pid, began);
    ASSERT_TRUE(began) << "the helper never began its search";
    send_signal(shared_area->slots[1], SIGNAL_STOP);
    int status = 0;
    waitpid(pid, &status, 0);
    const SplitMove& e = sp.entries[1];
    EXPECT_EQ(e.claimed, 1);
    EXPECT_EQ(e.done, 0) << "no result after a stop";
    EXPECT_EQ(sp.cutoff_move, 0);
    EXPECT_EQ(shared_area->slots[1].busy, 0);
}

// The owner's side, against a real helper in a forked process: a move the
// helper still holds when the owner's first pass ends is taken over, and a
// refutation the helper finds recalls the owner from deep in its own move.
class OwnerTest : public HelperTest {
protected:
    // Process 1, joining what it finds until entry has a result, another
    // process has taken it over, or 10 s pass.
    pid_t start_busy_helper(const SplitMove& entry) {
        const pid_t pid = fork();
        if (pid == 0) {
            become_helper();
            for (const long long until = now_ms() + 10000; now_ms() < until;) {
                if (relaxed(entry.done) || (relaxed(entry.claimed) && relaxed(entry.claimer) != 1)) break;
                child_loop(0);
            }
            _exit(0);
        }
        return pid;
    }

    static long long now_ms() {
        timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
    }

    SplitResult owner_search(SplitPoint& sp) {
        if (_setjmp(abort_context) != 0) {
            ADD_FAILURE() << "the owner's search was abandoned";
            return {0, 0};
        }
        return joint_search<White>(sp, -MATE);
    }
};

TEST_F(OwnerTest, TakesOverTheMoveAHelperStillHolds) {
    // Entry 1 is a search near beta that runs for minutes; the other two
    // lose material and fail low at once.
    SplitPoint& sp = open_for_owner(ITALIAN, 0, {{"c4f7", 2}, {"d2d3", 40}, {"c4a6", 2}});
    set_relaxed(sp.active, 1);
    mark_open(shared_area->slots[0], PLY, true);
    sp_unlock(sp);
    const SplitMove& e = sp.entries[1];
    const pid_t helper = start_busy_helper(e);
    for (int i = 0; i < 100000 && !relaxed(e.claimed); ++i) usleep(100);
    ASSERT_EQ(relaxed(e.claimed), 1) << "the helper never joined";
    ASSERT_EQ(relaxed(e.claimer), 1);

    // The owner runs in a process of its own, so that the test can watch it
    // take the move over while it searches it.
    const pid_t owner = fork();
    if (owner == 0) {
        sp_lock(sp);
        owner_search(sp);
        _exit(0);
    }
    int status = -1;
    for (int i = 0; i < 100000 && waitpid(helper, &status, WNOHANG) == 0; ++i) usleep(100);
    kill(owner, SIGKILL);
    waitpid(owner, nullptr, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the helper was not stopped";
    EXPECT_EQ(relaxed(e.claimer), 0) << "a move taken over is the owner's";
    EXPECT_EQ(relaxed(e.done), 0) << "the stopped helper's result is not recorded";
    EXPECT_EQ(sp.entries[0].done, 1);
    EXPECT_EQ(sp.entries[2].done, 1);
}

TEST_F(OwnerTest, AHelpersRefutationRecallsTheOwner) {
    // The owner is deep in a search near beta that runs for minutes; the
    // helper finds at once that the knight takes the queen.
    SplitPoint& sp = open_for_owner("r1b1kb1r/pppp1ppp/2n2n2/4p3/2B1P2q/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", 0,
                                    {{"d2d3", 40}, {"f3h4", 2}, {"b1c3", 40}});
    const pid_t helper = start_busy_helper(sp.entries[1]);
    const long long start = now_ms();
    const SplitResult r = owner_search(sp);
    EXPECT_EQ(r.move, text_to_move("f3h4"));
    EXPECT_EQ(r.score, 0) << "a recalled owner answers at beta";
    EXPECT_LT(now_ms() - start, 10000) << "the owner left its own long search";
    EXPECT_EQ(current, ply_stack + PLY) << "the node is put back";
    EXPECT_EQ(relaxed(sp.finished), 1);
    int status = 0;
    waitpid(helper, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(OwnerTest, AFailLowCountsTheHelpersScores) {
    // White is a rook up, far below beta; the helper's move came back with
    // more than any of the owner's own moves.
    SplitPoint& sp = open_for_owner("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 2000, {{"a1a2", 4}, {"e1d1", 4}, {"a1b1", 4}});
    SplitMove& e = sp.entries[1];
    e.claimed = 1;
    e.claimer = 1;
    e.score = 1500;
    e.done = 1;
    const SplitResult r = owner_search(sp);
    EXPECT_EQ(r.move, Move(0));
    EXPECT_EQ(r.score, 1500) << "the upper bound of a fail-low is the best of every move";
}

// A main process that stands still (paused by the GUI) holds its helpers
// back from the moment they have seen it stand, also from work it offered
// just before the pause, until its node count moves again.
TEST_F(OwnerTest, NoJoiningWhileTheMainProcessStandsStill) {
    SplitPoint& sp = open_for_owner(ITALIAN, 0, {{"d2d3", 2}, {"b1c3", 2}});
    sp_unlock(sp);
    current = ply_stack;
    const SplitMove& e = sp.entries[1];
    const pid_t helper = start_busy_helper(e);
    usleep(100 * 1000);
    publish_split_point(sp, PLY);
    usleep(300 * 1000);
    EXPECT_EQ(relaxed(e.claimed), 0) << "a helper joined while the main process stood still";
    __atomic_add_fetch(&shared_area->slots[0].nodes, 100, __ATOMIC_RELAXED);
    int status = -1;
    for (int i = 0; i < 5000 && waitpid(helper, &status, WNOHANG) == 0; ++i) usleep(1000);
    if (status == -1) {
        kill(helper, SIGKILL);
        waitpid(helper, nullptr, 0);
    }
    EXPECT_EQ(relaxed(e.done), 1) << "the helper did not take the work once the main process moved";
}

// A principal-variation node shares the moves after its first. The first
// move searched is made a poor one (a stored PV-hash move that is not
// deep enough to answer): the capture of the queen comes from the shared
// moves, found by whichever process takes it, whose zero-window test only
// says it beats alpha, and is searched again with the full window.
class PvSplitTest : public OwnerTest {
protected:
    static constexpr const char* QUEEN_HANGS = "4k3/8/8/8/8/8/7K/q6R w - - 0 1";

    // search_pv at PLY of QUEEN_HANGS at depth 12 with `processes` processes.
    int search_with(int processes) {
        SplitPoint& sp = open_for_owner(QUEEN_HANGS, 0, {});
        sp_unlock(sp);
        pv_store(text_to_move("h2g2"), 0, 10, 0, 0);
        process_count = processes;
        pid_t helper = 0;
        if (processes > 1) {
            helper = fork();
            if (helper == 0) {
                become_helper();
                for (const long long until = now_ms() + 10000; now_ms() < until && is_busy(shared_area->slots[0]);)
                    child_loop(0);
                _exit(0);
            }
        }
        const int v = pv(-MATE, MATE, 12);
        set_busy(shared_area->slots[0], 0);
        if (helper) waitpid(helper, nullptr, 0);
        process_count = 1;
        return v;
    }
};

TEST_F(PvSplitTest, AMoveThatBeatsAlphaBecomesTheBestMoveWithItsLine) {
    const int alone = search_with(1);
    EXPECT_GT(alone, 400) << "the queen is won";
    const Move takes = text_to_move("h1a1");
    EXPECT_EQ(current->best_move, takes);

    const SplitPoint& sp = shared_area->slots[0].split_points[PLY];
    const int together = search_with(2);
    EXPECT_EQ(together, alone);
    EXPECT_EQ(current->best_move, takes);
    const PvEntry* e = pv_probe(current->key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(pv_read(e).move, takes) << "the node's exact result is stored with its move";
    EXPECT_EQ(pv_read(e).score, together);
    // The moves not yet known to fail low were listed again, against the
    // new alpha: the last opening of the node's split point has it as its bound.
    EXPECT_GE(sp.opening, 2u);
    EXPECT_EQ(sp.beta, together + 1);
    EXPECT_EQ(sp.finished, 1);
}

// A helper's result counts only for the opening of the split point it was
// searched in: once the node has listed its moves again (against another
// bound) the late result is dropped.
TEST_F(HelperTest, AResultForAnEarlierOpeningIsDiscarded) {
    // A search of about a tenth of a second, long enough to be caught.
    pid_t pid;
    bool began;
    SplitPoint& sp = split_with_busy_helper(20, pid, began);
    sp_lock(sp);
    set_relaxed(sp.opening, sp.opening + 1);
    sp_unlock(sp);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(began) << "the helper never began its search";
    EXPECT_EQ(sp.entries[1].claimed, 1);
    EXPECT_EQ(sp.entries[1].done, 0) << "a result for the earlier opening";
    EXPECT_EQ(sp.cutoff_move, 0);
}

}  // namespace
