// The rules of the node searches in numbers. Margins are in evaluation
// units (a pawn is worth about 90), depths in half-plies (ONE_PLY is 2),
// counts are moves met at the node so far, pruned ones included.
#pragma once

// Below ply 126 a node may still make moves (and a null move) without
// running past the last ply record; deeper nodes only evaluate.
constexpr int PLY_GUARD = 126;

// How much shallower than the node a stored bound may be and still serve:
// as the hash move's credentials, or as an in-check node's lower bound.
constexpr int HASH_DEPTH_SLACK = 8;

// Extensions, in half-plies taken off the ONE_PLY a move costs.
constexpr int CHECK_EXTENSION = 1;            // zero-window nodes
constexpr int PV_CHECK_EXTENSION = 2;         // PV nodes: a check costs nothing
constexpr int SINGLE_REPLY_EXTENSION = 2;     // the only evasion costs nothing
constexpr int QUIESCE_SINGLE_REPLY_EXTENSION = 1;   // the quiescence counts 1 a move

// Singular extension of the hash move: the other moves are searched at
// depth - min(depth / 2, SINGULAR_MAX_VERIFY_REDUCTION) against the bound
// lowered by min(depth / 2, SINGULAR_MARGIN_CAP), then by
// min(depth, SINGULAR_WIDE_MARGIN_CAP).
constexpr int SINGULAR_MIN_DEPTH = 16;        // zero-window nodes
constexpr int PV_SINGULAR_MIN_DEPTH = 12;     // PV nodes and the root
constexpr int SINGULAR_MAX_VERIFY_REDUCTION = 12;
constexpr int SINGULAR_MARGIN_CAP = 16;
constexpr int SINGULAR_WIDE_MARGIN_CAP = 32;
// The extension a singular move reaches, by the extension of the move into
// the node: stacked extensions are granted less and less. The first margin
// earns FIRST_EXTENSION, the wide one MAX_EXTENSION.
constexpr int MAX_EXTENSION = 3;              // one half-ply deeper than the node
constexpr int MAX_EXTENSION_AFTER_ONE = 2;
constexpr int MAX_EXTENSION_AFTER_MORE = 1;
constexpr int FIRST_EXTENSION = 2;
constexpr int FIRST_EXTENSION_AFTER_ANY = 1;

// Static pruning: eval - STATIC_PRUNING_DEPTH_MARGIN * depth -
// STATIC_PRUNING_MARGIN at or above beta ends the node.
constexpr int STATIC_PRUNING_MAX_DEPTH = 13;
constexpr int STATIC_PRUNING_DEPTH_MARGIN = 16;
constexpr int STATIC_PRUNING_MARGIN = 90;

// Razoring: eval + RAZOR_MARGIN below beta hands the node to the quiescence.
constexpr int RAZOR_MAX_DEPTH = 3;
constexpr int RAZOR_MARGIN = 50;

// Null move: tried when eval + NULL_MOVE_EVAL_MARGIN reaches beta, searched
// NULL_MOVE_REDUCTION shallower. Below NULL_MOVE_PROMOTION_DEPTH a pawn of
// the opponent that may promote forbids it: too shallow a search would not
// see the promotion the pass allows.
constexpr int NULL_MOVE_MIN_DEPTH = 4;
constexpr int NULL_MOVE_EVAL_MARGIN = 3;
constexpr int NULL_MOVE_REDUCTION = 8;
constexpr int NULL_MOVE_PROMOTION_DEPTH = 10;

// Internal iterative deepening: zero-window nodes search IID_REDUCTION
// shallower for a hash move; PV nodes one ply shallower without a hash
// move, PV_IID_REDUCTION shallower with one not to be trusted.
constexpr int IID_MIN_DEPTH = 12;
constexpr int IID_REDUCTION = 8;
constexpr int PV_IID_MIN_DEPTH = 6;
constexpr int PV_IID_REDUCTION = 4;

// Node futility: eval + NODE_FUTILITY_MARGIN + NODE_FUTILITY_DEPTH_MARGIN *
// depth + NODE_FUTILITY_DEEP_MARGIN * (depth beyond NODE_FUTILITY_DEEP_FROM)
// below beta leaves only captures and checks; eval + PAWN_FUTILITY_MARGIN +
// PAWN_FUTILITY_DEPTH_MARGIN * depth below beta not even pawn captures.
// FUTILITY_MAX_DEPTH also bounds the late futility of quiet moves.
constexpr int FUTILITY_MAX_DEPTH = 19;
constexpr int NODE_FUTILITY_MARGIN = 70;
constexpr int NODE_FUTILITY_DEPTH_MARGIN = 8;
constexpr int NODE_FUTILITY_DEEP_FROM = 7;
constexpr int NODE_FUTILITY_DEEP_MARGIN = 32;
constexpr int PAWN_FUTILITY_MARGIN = 200;
constexpr int PAWN_FUTILITY_DEPTH_MARGIN = 32;

// Late-move pruning: quiet moves beyond depth * depth / LMP_DEPTH_DIVISOR +
// LMP_BASE are not searched.
constexpr int LMP_DEPTH_DIVISOR = 6;
constexpr int LMP_BASE = 3;

// Late-move reduction by floor(log2(count)), from LMR_MIN_DEPTH on and after
// LMR_MIN_COUNT moves (LMR_EVASION_MIN_COUNT evasions, reduced one half-ply
// more); never below LMR_MIN_REDUCED_DEPTH.
constexpr int LMR_MIN_DEPTH = 6;
constexpr int LMR_MIN_COUNT = 3;
constexpr int LMR_EVASION_MIN_COUNT = 2;
constexpr int LMR_EVASION_EXTRA = 1;
constexpr int LMR_MIN_REDUCED_DEPTH = 3;

// Move futility: eval + MOVE_FUTILITY_MARGIN + the move's learned gain below
// the bound skips a quiet move near the horizon (and in the quiescence's
// evasions).
constexpr int MOVE_FUTILITY_MAX_DEPTH = 3;
constexpr int MOVE_FUTILITY_MARGIN = 10;

// Late futility: gain - LATE_FUTILITY_MOVE_COST * count + the node futility
// value below beta skips a quiet move after LATE_FUTILITY_MIN_COUNT moves.
constexpr int LATE_FUTILITY_MIN_COUNT = 6;
constexpr int LATE_FUTILITY_MOVE_COST = 2;

// Exchange pruning: moves that lose more than 50 in the exchange, quiet
// ones up to SEE_PRUNING_MAX_DEPTH and in the quiescence every capture,
// check and gain move.
constexpr int SEE_PRUNING_MAX_DEPTH = 9;
constexpr int SEE_PRUNING_THRESHOLD = -50;

// From this depth on the move loop of a zero-window node returns only
// beta - 1 or beta.
constexpr int ZW_CLAMP_MIN_DEPTH = 10;

// Split points are opened only where enough work lies below: at
// zero-window nodes from SPLIT_MIN_DEPTH on, at principal-variation nodes
// (after their first move) from PV_SPLIT_MIN_DEPTH on, at the root (after
// its first move) in iterations of ROOT_SPLIT_MIN_DEPTH and more. A
// measuring build may set other values with -DVARN_SPLIT_MIN_DEPTH=,
// -DVARN_PV_SPLIT_MIN_DEPTH= and -DVARN_ROOT_SPLIT_MIN_DEPTH=<half-plies>.
#ifdef VARN_SPLIT_MIN_DEPTH
constexpr int SPLIT_MIN_DEPTH = VARN_SPLIT_MIN_DEPTH;
#else
constexpr int SPLIT_MIN_DEPTH = 12;
#endif
#ifdef VARN_PV_SPLIT_MIN_DEPTH
constexpr int PV_SPLIT_MIN_DEPTH = VARN_PV_SPLIT_MIN_DEPTH;
#else
constexpr int PV_SPLIT_MIN_DEPTH = SPLIT_MIN_DEPTH;
#endif
#ifdef VARN_ROOT_SPLIT_MIN_DEPTH
constexpr int ROOT_SPLIT_MIN_DEPTH = VARN_ROOT_SPLIT_MIN_DEPTH;
#else
constexpr int ROOT_SPLIT_MIN_DEPTH = SPLIT_MIN_DEPTH;
#endif

// Capture-target ladder: each threshold eval + margin not above alpha
// removes the next class of the opponent's pieces (pawns, minor pieces,
// rooks, queens) from the capture targets.
constexpr int CAPTURE_LADDER_MARGIN[4] = {200, 500, 700, 1400};
// In check the ladder starts at eval - EVASION_LADDER_MARGIN, in the
// zero-window search only up to EVASION_LADDER_MAX_DEPTH.
constexpr int EVASION_LADDER_MARGIN = 10;
constexpr int EVASION_LADDER_MAX_DEPTH = 3;

// Quiescence. Standing pat is worth STAND_PAT_BONUS more than the static
// evaluation.
constexpr int STAND_PAT_BONUS = 3;
// Quiet checks down to QUIET_CHECK_MIN_DEPTH, and down to
// QUIET_CHECK_NEAR_ALPHA_MIN_DEPTH when eval + QUIET_CHECK_NEAR_ALPHA_MARGIN
// reaches alpha.
constexpr int QUIET_CHECK_MIN_DEPTH = 0;
constexpr int QUIET_CHECK_NEAR_ALPHA_MIN_DEPTH = -2;
constexpr int QUIET_CHECK_NEAR_ALPHA_MARGIN = 50;
// Gain moves: only when eval + GAIN_MOVES_MARGIN reaches alpha; a move's
// gain must reach alpha - eval + GAIN_THRESHOLD_MARGIN; at most
// MAX_GAIN_MOVES are searched.
constexpr int GAIN_MOVES_MARGIN = 30;
constexpr int GAIN_THRESHOLD_MARGIN = 6;
constexpr int MAX_GAIN_MOVES = 3;
// In check, quiet evasions after the first QUIESCE_QUIET_EVASIONS count
// only when they give check.
constexpr int QUIESCE_QUIET_EVASIONS = 3;
// The quiescence stores its bounds at this depth.
constexpr int QUIESCE_HASH_DEPTH = 1;

// Node hooks: the node count reaches the shared total every
// NODE_FLUSH_INTERVAL nodes; the main process polls input every
// INPUT_POLL_INTERVAL nodes.
constexpr int NODE_FLUSH_INTERVAL = 16;
constexpr int INPUT_POLL_INTERVAL = 16384;
