// The constraint terms of the node core gathered into one Terms policy: every hook is handed
// to each term in turn, so each term keeps to its own hooks and its own state.
#ifndef ZARN_NODECORE_CONSTRAINT_TERMS_HPP
#define ZARN_NODECORE_CONSTRAINT_TERMS_HPP

#include <tuple>
#include <utility>

#include "nodecore/node_core.hpp"
#include "nodecore/term_block_data.hpp"
#include "nodecore/term_connectivity.hpp"
#include "nodecore/term_probability.hpp"

namespace zarn::detail::sim {

template <class... T>
struct TermSet {
  static constexpr bool kActive = true;
  std::tuple<T...> parts;

  template <class U>
  U &get() { return std::get<U>(parts); }

  void beginGather(const Node &nd, int v) { each([&](auto &p) { p.beginGather(nd, v); }); }
  void onInformed(const Node &nd, int v, int j, int k) { each([&](auto &p) { p.onInformed(nd, v, j, k); }); }
  void onSlot(const Node &nd, int v, int s, int j, int k) { each([&](auto &p) { p.onSlot(nd, v, s, j, k); }); }
  // every term sees the completion; the walk goes on when one of them counts on
  bool onComplete(const Node &nd, int v, int j) {
    bool on = false;
    each([&](auto &p) { on = p.onComplete(nd, v, j) || on; });
    return on;
  }
  bool countOnly(const Node &nd, int v, int j, int k) {
    bool on = false;
    each([&](auto &p) { on = p.countOnly(nd, v, j, k) || on; });
    return on;
  }
  void endGather(const Node &nd, int v) { each([&](auto &p) { p.endGather(nd, v); }); }
  void prepareNode(const Node &nd) { each([&](auto &p) { p.prepareNode(nd); }); }
  bool rejectFirst(const Node &nd, int m) {
    return std::apply([&](auto &... p) { return (p.rejectFirst(nd, m) || ...); }, parts);
  }
  bool beforeMean(const Node &nd, int v, int m, real &e, real best) {
    return std::apply([&](auto &... p) { return (p.beforeMean(nd, v, m, e, best) && ...); }, parts);
  }
  bool beforeDistance(const Node &nd, int v, int m, real muC, real &e, real best) {
    return std::apply([&](auto &... p) { return (p.beforeDistance(nd, v, m, muC, e, best) && ...); }, parts);
  }
  void afterDistance(const Node &nd, int v, int m, real &e) { each([&](auto &p) { p.afterDistance(nd, v, m, e); }); }
  bool rejectLast(const Node &nd, int m) {
    return std::apply([&](auto &... p) { return (p.rejectLast(nd, m) || ...); }, parts);
  }
  void onRetained(const Node &nd, int m) { each([&](auto &p) { p.onRetained(nd, m); }); }
  void onPaste(const Node &nd, int v, real x) { each([&](auto &p) { p.onPaste(nd, v, x); }); }
  void setThreaded(bool on) { each([&](auto &p) { p.setThreaded(on); }); }
  void mergePending() { each([&](auto &p) { p.mergePending(); }); }
  void copyNodeState(const TermSet &from) { copyFrom(from, std::index_sequence_for<T...>{}); }

 private:
  template <size_t... I>
  void copyFrom(const TermSet &from, std::index_sequence<I...>) {
    (std::get<I>(parts).copyNodeState(std::get<I>(from.parts)), ...);
  }
  template <class F>
  void each(F f) {
    std::apply([&](auto &... p) { (f(p), ...); }, parts);
  }
};

// The terms of the serial kernel.
using ConstraintTerms = TermSet<ProbabilityTerm, BlockDataTerm, ConnectivityTerms>;

}  // namespace zarn::detail::sim

#endif
