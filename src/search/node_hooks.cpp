// The node hooks: the bridge from the node searches to the shared node
// count, this process's signals and the input poll.
#include "board/board.h"
#include "platform/process_state.h"
#include "search/abort.h"
#include "search/search.h"
#include "search/search_constants.h"
#include "smp/search_bridge.h"

uint64_t flushed_nodes;
uint64_t polled_nodes;
uint64_t node_limit;
void (*main_process_poll)(int in_tree);

// Every NODE_FLUSH_INTERVAL nodes: flush the node count into the shared
// total, check this process's signals and the go nodes limit; every
// INPUT_POLL_INTERVAL nodes in the main process: poll the input and the
// clock. Leaves by a jump when the search
// must end.
void node_hooks() {
    if (nodes - flushed_nodes >= NODE_FLUSH_INTERVAL) {
        shared_add_nodes(nodes - flushed_nodes);
        flushed_nodes = nodes;
        if (!is_main) publish_deepest_ply();
        child_loop(1);
        // Only the main process owns the driver that a stop jumps back to.
        if (is_main && node_limit != 0 && total_node_count() >= node_limit)
            abort_search();
    }
    if (is_main && nodes - polled_nodes > INPUT_POLL_INTERVAL) {
        polled_nodes = nodes;
        main_process_poll(1);
    }
}
