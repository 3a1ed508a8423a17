// The node core of the pattern-search simulation kernels: data event, training-image choice,
// stride, scan, candidate error with early drop, fallback to a random node, paste and flags.
//
// Why one core. Every kernel of the library simulates a node the same way; they differ in a
// few places only, and each of those places is a compile-time policy here rather than a copy:
//
//  * Transform: how the event lags map into the training image and which positions the scan
//    visits. FixedTransform maps the lags once per node and scans the window where the whole
//    mapped event lies inside the image. A per-candidate transform scans the whole image and
//    maps the lags anew while it scans: it supplies its own domain, redraws in onCounted
//    (each candidate that passed its tests) and refuses in inWindow the candidates outside
//    the window of the transform in force (VariableTransform, nodecore/variable_transform.hpp).
//    A transform also caps the candidates of a node (scanMax), hears which candidate became
//    the best (onBest) and, after the scan (afterScan), leaves in the slots the mapping the
//    retained node is read with; one transform object serves every node of a pass.
//  * Read: how a neighbour's value and a node status are read, and how a status is flagged.
//    PlainRead reads memory; AtomicRead reads and flags statuses atomically, and a node-parallel
//    kernel derives from it the rule that tells which neighbours its node may see.
//  * Stats: when the per-training-image statistics of a node are merged. DirectStats adds
//    them at once (serial kernels); a parallel kernel adds them under its lock.
//  * Terms: the constraint terms of the candidate error (probability, block data,
//    connectivity). Their hooks sit where the error adds them: a random rejection before
//    the pattern; per variable a term before the candidate mean, one after it and one after
//    the distance; a random rejection when a candidate is about to become the best; and
//    bookkeeping while the event is gathered (with an optional counting-only walk after it
//    is complete), once the node is prepared, when a candidate is retained and at the paste.
//    NoTerms makes them vanish at compile time, so the scan never pays for an unused term.
//    A term that reads the image around a random node asks slotInsideImage first.
//  * Parts: the data event of a node may span several grids (pyramid levels). OnePart, the
//    single grid, compiles away. EventParts (nodecore/event_parts.hpp) gathers every part in a
//    gathering order, scores each candidate over every part at its counterparts in an error
//    order with one early drop, and leaves the paste to the node's own grid; its transforms
//    map every part with the node's factors and angles.
//  * Scan sharing: a transform whose kSharedScan is set runs the scan of a node itself (the
//    threads share the candidates); halt and onBest let it stop a share early and note the
//    candidate index of its best.
//  * Grid and training-image windows: the core works on views (SimGridView, TiView) rather
//    than on image records, so a pyramid level or a cross-section hands in its own grid and
//    images without another code path. The grid of an event part carries its statuses: they
//    cover the simulated variables only (nskipPath and after; statusIndex is the one way to
//    them), the data event takes the variables from nskipCheck on, and a FlagCodec holds
//    the rule by which a status is flagged, restarted for a pass and picked for
//    re-simulation (single grid, pyramid level, step A, coarser level of the all-levels
//    walk). A training image that is the simulation grid is read
//    through SharedValues, single loads that a thread pasting into the grid cannot tear.
//
// Nothing is allocated per node: every buffer is sized once per kernel call.
//
// The core by job, each header building on the ones before it.
#ifndef ZARN_NODECORE_NODE_CORE_HPP
#define ZARN_NODECORE_NODE_CORE_HPP

#include "nodecore/core_views.hpp"
#include "nodecore/data_event.hpp"
#include "nodecore/node_policies.hpp"
#include "nodecore/scan_window.hpp"
#include "nodecore/event_gather.hpp"
#include "nodecore/candidate_error.hpp"
#include "nodecore/node_scan.hpp"
#include "nodecore/node_paste.hpp"
#include "nodecore/node_step.hpp"

#endif
