// The node hooks: the node-count flush every 16 nodes, the go nodes limit
// and the input poll every 16384 nodes in the main process.
#include "search/search_test_support.h"

namespace {

class NodeHooks : public ::testing::Test {
protected:
    void SetUp() override {
        fresh_position(START_FEN);
        reset_total_nodes();
        node_limit = 0;
    }
    void TearDown() override {
        node_limit = 0;
        stop_requested = 0;
        is_main = 1;
    }
    // Runs the hooks; true when they left by a jump to abort_context.
    static bool hooks_jump() {
        if (_setjmp(abort_context) != 0) return true;
        node_hooks();
        return false;
    }
};

TEST_F(NodeHooks, FlushEvery16Nodes) {
    nodes = 15;
    EXPECT_FALSE(hooks_jump());
    EXPECT_EQ(flushed_nodes, 0u);
    EXPECT_EQ(total_node_count(), 0u);
    nodes = 16;
    EXPECT_FALSE(hooks_jump());
    EXPECT_EQ(flushed_nodes, 16u);
    EXPECT_EQ(total_node_count(), 16u);
    nodes = 40;
    EXPECT_FALSE(hooks_jump());
    EXPECT_EQ(total_node_count(), 40u);
}

TEST_F(NodeHooks, NodeLimitEndsTheSearchAtAFlush) {
    node_limit = 100;
    nodes = 99;
    EXPECT_FALSE(hooks_jump());
    nodes = 110;   // fewer than 16 since the flush: not checked yet
    EXPECT_FALSE(hooks_jump());
    nodes = 115;
    EXPECT_TRUE(hooks_jump());
    EXPECT_EQ(stop_requested, 1);
}

TEST_F(NodeHooks, PollAfterMoreThan16384Nodes) {
    stop_requested = 1;   // a poll would end the search at once
    nodes = 16384;
    flushed_nodes = nodes;
    EXPECT_FALSE(hooks_jump());
    EXPECT_EQ(polled_nodes, 0u);
    nodes = 16385;
    flushed_nodes = nodes;
    EXPECT_TRUE(hooks_jump());
    EXPECT_EQ(polled_nodes, 16385u);
}

TEST_F(NodeHooks, OnlyTheMainProcessPolls) {
    is_main = 0;
    stop_requested = 1;
    nodes = 20000;
    flushed_nodes = nodes;
    EXPECT_FALSE(hooks_jump());
    EXPECT_EQ(polled_nodes, 0u);
}

TEST_F(NodeHooks, RunOnEntryToTheZeroWindowAndExcludedSearches) {
    nodes = 16;
    zw(50, 0);
    EXPECT_EQ(flushed_nodes, 16u);

    fresh_position(START_FEN);
    nodes = 16;
    excluded(50, 0, 0);
    EXPECT_EQ(flushed_nodes, 16u);

    // Not in the others.
    fresh_position(START_FEN);
    nodes = 16;
    qs(-50, 50, 1);
    pv(-50, 50, 0);
    current->capture_targets = ALL_SQUARES;
    zw_evasions(50, 0);
    EXPECT_EQ(flushed_nodes, 0u);
}

}  // namespace
