// Policies of the node core for the OpenMP kernels: the state the threads of one kernel call
// share, the neighbour reads of a node-parallel region (earlier path positions only, waiting
// for those still being simulated), and the scan of one node shared by the threads.
#ifndef ZARN_NODECORE_OMP_NODE_POLICIES_HPP
#define ZARN_NODECORE_OMP_NODE_POLICIES_HPP

#include <omp.h>

#include <math.h>
#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/parallel.hpp"
#include "core/work_array.hpp"
#include "nodecore/node_core.hpp"

namespace zarn::detail::sim {

// Claim codes of a path entry.
inline constexpr int kToSimulate = -2;  // initial path: not claimed yet; post-processing: redone
inline constexpr int kDone = -1;        // simulated (or hard data); post-processing: not to redo
inline constexpr int kToRedo = -3;      // post-processing: flagged when the path began
inline constexpr int kPutOff = -4;      // initial path: put off by a thread; any thread may take it up

class ScanTeam;

// Claims and path positions of a grid whose entries the threads of a parallel frame claim.
struct GridClaims {
  // per entry (indexed like the statuses): a code above, or the number of the thread on it
  int *claim = nullptr;
  int *vectorClaim = nullptr;   // per node, vector path
  int *pathPosition = nullptr;  // per entry: its path position, -1 off the path
  const real *postValue = nullptr;  // per entry, its value when the post-processing path began
  bool post = false;
};

// State the threads of one kernel call share.
struct OmpShared {
  int nth = 1;
  GridClaims claims;  // of the frame's grid
  // per thread, the constraint terms its chunks of a scan work with (an array of the Terms
  // type of the scan, allocated at set-up; entry 0 unused); NULL without terms
  void *scanTerms = nullptr;
  ScanTeam *team = nullptr;  // scan-parallel phase
};

// The context of one thread: the node core's plus the state of the call its scan team shares.
struct OmpCoreContext : CoreContext {
  OmpShared *sh = nullptr;
};

inline OmpShared &sharedOf(const CoreContext &cx) { return *static_cast<const OmpCoreContext &>(cx).sh; }

// Spins until the claim word satisfies done; a pause per turn, a yield now and then so that
// the thread it waits for gets the core on a crowded machine.
template <class Done>
void waitFor(const int *word, Done done) {
  for (unsigned turn = 1;; turn++) {
    if (done(__atomic_load_n(word, __ATOMIC_ACQUIRE))) return;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
    if (turn % 64 == 0) std::this_thread::yield();
  }
}

// The neighbours a node of a node-parallel region sees: those the serial kernel sees at the
// node's position. Initial path: hard data and earlier positions, waiting for an earlier one
// not done yet; later positions never count, even when already pasted.
// Post-processing: earlier entries after their re-simulation (waiting for them), later ones
// as they were when the path began. Each grid is read through its context's claims; a grid
// without claims (another part of the event, which the call only reads) is read as it is.
struct ClaimRead : AtomicRead {
  static real value(const CoreContext &cx, const Node &nd, int v, int k) {
    const SimGridView &g = cx.grid;
    const size_t x = (size_t)v * g.nxyz + k;
    // a grid or a variable that only conditions is never written during the call
    if (cx.claims == nullptr || !g.hasStatus(v)) return g.val[x];
    const GridClaims &s = *cx.claims;
    const size_t f = g.statusIndex(v, k);
    const int at = s.pathPosition[f];
    if (!s.post) {
      if (at >= nd.pos) return ZARN_MISSING_VALUE;
      if (at >= 0) waitFor(s.claim + f, [](int c) { return c == kDone; });
    } else {
      if (at > nd.pos) return s.postValue[f];
      if (at >= 0 && at < nd.pos) waitFor(s.claim + f, [](int c) { return c == kDone || c == kToSimulate; });
    }
    return g.val[x];
  }
};

// The neighbours of ClaimRead for a node that is put off rather than wait: an earlier neighbour
// of the initial path not done yet leaves its claim word in *cx.heldBy, and the gathering ends
// there with nothing of the node written. A grid without claims is read as it is.
struct AheadRead : ClaimRead {
  static real value(const CoreContext &cx, const Node &nd, int v, int k) {
    const SimGridView &g = cx.grid;
    if (cx.claims != nullptr && !cx.claims->post && g.hasStatus(v)) {
      const GridClaims &s = *cx.claims;
      const size_t f = g.statusIndex(v, k);
      const int at = s.pathPosition[f];
      if (at >= 0 && at < nd.pos && __atomic_load_n(s.claim + f, __ATOMIC_ACQUIRE) != kDone) {
        *cx.heldBy = s.claim + f;
        return ZARN_MISSING_VALUE;
      }
    }
    return ClaimRead::value(cx, nd, v, k);
  }
  // whether a read of the node's gathering put it off (a part read as it is never does)
  static bool putOff(const CoreContext &cx) { return cx.heldBy != nullptr && *cx.heldBy != nullptr; }
};

// Claims path entry `entry` of the main path of a node-parallel region for thread t when it is
// in state `from` (to simulate, or put off): the entry's word (one-by-one), or its node's word
// and then every variable of the node in that state (vector path); false when another thread
// holds it or it is in another state.
inline bool claimEntry(const GridClaims &s, const SimGridView &g, bool vector, int entry, int t,
                       int from = kToSimulate) {
  int *word = vector ? s.vectorClaim + entry : s.claim + entry;
  // a look before the exchange keeps the claimed words shared in the caches
  if (__atomic_load_n(word, __ATOMIC_RELAXED) != from) return false;
  int expected = from;
  if (!__atomic_compare_exchange_n(word, &expected, t, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) return false;
  if (vector)
    for (int v = g.nskipPath; v < g.nvar; v++) {
      int *c = s.claim + g.statusIndex(v, entry);
      if (__atomic_load_n(c, __ATOMIC_RELAXED) == from) __atomic_store_n(c, t, __ATOMIC_RELAXED);
    }
  return true;
}

// Gives up what claimEntry took for thread t: marked done once the node is pasted (the waiting
// readers see the pasted values), or put off with nothing pasted (`to`).
inline void releaseEntry(const GridClaims &s, const SimGridView &g, bool vector, int entry, int t, int to = kDone) {
  if (!vector) {
    __atomic_store_n(s.claim + entry, to, __ATOMIC_RELEASE);
    return;
  }
  // a node put off is open to other threads once its node word is: its variables go first
  if (to != kPutOff) __atomic_store_n(s.vectorClaim + entry, to, __ATOMIC_RELEASE);
  for (int v = g.nskipPath; v < g.nvar; v++) {
    int *c = s.claim + g.statusIndex(v, entry);
    if (__atomic_load_n(c, __ATOMIC_RELAXED) == t) __atomic_store_n(c, to, __ATOMIC_RELEASE);
  }
  if (to == kPutOff) __atomic_store_n(s.vectorClaim + entry, to, __ATOMIC_RELEASE);
}

// Claims for thread t an entry that a post-processing path redoes (flagged when the path
// began); false when another thread holds it or has redone it.
inline bool claimRedo(int *word, int t) {
  if (__atomic_load_n(word, __ATOMIC_RELAXED) != kToRedo) return false;
  int expected = kToRedo;
  return __atomic_compare_exchange_n(word, &expected, t, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}

// Marks redone what claimRedo took, once the new value is pasted: the waiting readers see it.
inline void releaseRedo(int *word) { __atomic_store_n(word, kToSimulate, __ATOMIC_RELEASE); }

// The threads of the scan-parallel phase: one team for the whole phase. The calling thread
// (thread 0) simulates the nodes; for each scan it publishes the node and the team takes the
// serial candidates in chunks of consecutive indices, claimed in increasing order, so a thread
// that the machine delays takes fewer chunks instead of holding up the node. Every thread,
// the calling one included, keeps the first smallest error of the chunks it scanned; the
// calling thread merges them in serial order, which gives the serial result whoever scanned
// what. Idle threads spin briefly, then sleep until the next node.
class ScanTeam {
 public:
  // The best candidate of the chunks one thread scanned for one node.
  struct Best {
    real error;
    int64_t index;  // serial candidate index
    int node;
    unsigned epoch;  // node the entry belongs to
    bool has;
  };
  // Work of one chunk: scans the count candidates from serial index lo on thread t.
  using ChunkFn = void (*)(ScanTeam &, int t, const void *job, int64_t lo, int64_t count);

  // Allocates the per-thread rows for nth threads and nvar variables (0 or a memory code).
  int alloc(int nth, int nvar) {
    int err;
    const int n = nvar > 0 ? nvar : 1;
    if ((err = candMean.alloc(nth, n)) || (err = chunkMean.alloc(nth, n)) || (err = bestMean.alloc(nth, n)) ||
        (err = limit.alloc(nth, n)) || (err = best.alloc(nth, Best{ZARN_INFINITY, 0, 0, 0, false})) ||
        (err = counts.alloc(nth, FirstCounts{})) ||
        (err = start_.allocCount(kMaxChunks + 1)))
      return err;
    candMean.fill(0.0);
    chunkMean.fill(0.0);
    bestMean.fill(0.0);
    nth_ = nth;
    return 0;
  }
  int threads() const { return nth_; }

  // Calling thread: starts a new node, no candidate retained yet.
  void open() {
    bound.store(ZARN_INFINITY, std::memory_order_relaxed);
    firstExact.store(INT64_MAX, std::memory_order_relaxed);
  }
  // Calling thread: scans candidates lo..M-1 of the node and returns with all of them done.
  // It scans the first head candidates alone, so that a node whose scan ends there on an
  // exact match never calls the team; the rest goes in chunks that shrink as the scan goes
  // on, so that the threads finish together. The chunks depend on lo, M and the team size
  // only. The threads' bests are those of these candidates alone.
  void run(int64_t lo, int64_t M, int64_t head, ChunkFn fn, const void *job) {
    epoch_++;
    if (lo >= M) return;
    if (head > M - lo) head = M - lo;
    fn(*this, 0, job, lo, head);
    if (lo + head == M || firstExact.load(std::memory_order_relaxed) != INT64_MAX) return;
    int64_t *start = start_.get();
    int n = 0;
    start[0] = lo + head;
    // at most an eighth of a thread's share: a thread the machine delays holds little
    const int64_t most = (M - lo + 8 * nth_ - 1) / (8 * nth_);
    for (int64_t at = lo + head; at < M; start[++n] = at) {
      int64_t len = (M - at + 2 * nth_ - 1) / (2 * nth_);
      if (len > most) len = most;
      if (len < kMinChunk) len = kMinChunk;
      if (len > M - at || n == kMaxChunks - 1) len = M - at;
      at += len;
    }
    share(n, fn, job);
  }
  // Calling thread: runs fn over items 0..count-1 in chunks of about grain items or more, a
  // few per thread, before any exact match of the node is known.
  void split(int64_t count, int64_t grain, ChunkFn fn, const void *job) {
    epoch_++;
    if (count <= 0) return;
    int64_t len = (count + kSplitsPerThread * nth_ - 1) / (kSplitsPerThread * nth_);
    if (len < grain) len = grain;
    if (len * (kMaxChunks - 1) < count) len = (count + kMaxChunks - 2) / (kMaxChunks - 1);
    int64_t *start = start_.get();
    int n = 0;
    for (int64_t at = 0; at < count; start[++n] = at) at = at + len < count ? at + len : count;
    start[0] = 0;
    share(n, fn, job);
  }
  // Worker thread t: serves the nodes until the calling thread ends the phase.
  void serve(int t) {
    unsigned seen = 0;
    for (;;) {
      const uint64_t w = ticket_.load(std::memory_order_acquire);
      const unsigned e = (unsigned)(w >> 32);
      if (quit_.load(std::memory_order_acquire)) return;
      if (e != seen) {
        work(t, e);
        seen = e;
        continue;
      }
      waitAfter(seen);
    }
  }
  // Calling thread: ends the phase; the workers leave serve.
  void finish() {
    quit_.store(true, std::memory_order_seq_cst);
    wake();
  }
  unsigned epoch() const { return epoch_; }
  static constexpr int kMaxChunks = 4096;  // fits the ticket's fields
  static constexpr int64_t kMinChunk = 128;
  static constexpr int kSplitsPerThread = 4;
  // Lowers the shared drop bound and the first exact match to a candidate just retained.
  void found(real e, int64_t index) {
    real b = bound.load(std::memory_order_relaxed);
    while (e < b && !bound.compare_exchange_weak(b, e, std::memory_order_relaxed)) {
    }
    if (e == 0.0) {
      int64_t f = firstExact.load(std::memory_order_relaxed);
      while (index < f && !firstExact.compare_exchange_weak(f, index, std::memory_order_relaxed)) {
      }
    }
  }

  // smallest error any thread has retained for the node, and the first exact match known
  alignas(kCacheLine) std::atomic<real> bound{ZARN_INFINITY};
  std::atomic<int64_t> firstExact{INT64_MAX};
  // per thread: pattern means of the candidate, of the chunk's best and of the thread's
  // best; mismatch limits; the thread's best; the first candidates of each count it counted
  ThreadRows<real> candMean, chunkMean, bestMean;
  ThreadRows<int> limit;
  ThreadSlots<Best> best;
  ThreadSlots<FirstCounts> counts;

 private:
  // Publishes the n chunks of start_ to the team, takes its own share and waits for the rest.
  void share(int n, ChunkFn fn, const void *job) {
    fn_ = fn;
    job_ = job;
    done_.store(0, std::memory_order_relaxed);
    ticket_.store((uint64_t)epoch_ << 32 | (uint64_t)n << 16, std::memory_order_seq_cst);
    wake();
    work(0, epoch_);
    // wait for the chunks other threads still hold
    for (unsigned turn = 1; done_.load(std::memory_order_acquire) != n; turn++) pause(turn);
  }
  static void pause(unsigned turn) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
    if (turn % 64 == 0) std::this_thread::yield();
  }
  // Claims and runs chunks of node e until none is left or the node has changed. The ticket
  // holds the chunk count, so a claim never reaches past the node it was made for, and the
  // node cannot end while a claimed chunk is not done: its description stays valid.
  void work(int t, unsigned e) {
    for (;;) {
      uint64_t w = ticket_.load(std::memory_order_acquire);
      int c, n;
      for (;;) {
        if ((unsigned)(w >> 32) != e) return;
        c = (int)(w & 0xffffu);
        n = (int)((w >> 16) & 0xffffu);
        if (c >= n) return;
        if (ticket_.compare_exchange_weak(w, w + 1, std::memory_order_acq_rel, std::memory_order_acquire)) break;
      }
      const int64_t lo = start_.get()[c], hi = start_.get()[c + 1];
      if (lo <= firstExact.load(std::memory_order_relaxed)) {
        fn_(*this, t, job_, lo, hi - lo);
        done_.fetch_add(1, std::memory_order_release);
        continue;
      }
      // past the first exact match every chunk left is void: all of them claimed at once
      int skipped = 1;
      w = ticket_.load(std::memory_order_acquire);
      while ((unsigned)(w >> 32) == e && (int)(w & 0xffffu) < n) {
        const int left = n - (int)(w & 0xffffu);
        if (ticket_.compare_exchange_weak(w, w + (uint64_t)left, std::memory_order_acq_rel, std::memory_order_acquire)) {
          skipped += left;
          break;
        }
      }
      done_.fetch_add(skipped, std::memory_order_release);
      return;
    }
  }
  // Spins a while for a node after seen, then sleeps until one comes or the phase ends.
  void waitAfter(unsigned seen) {
    for (unsigned turn = 1; turn <= kSpin; turn++) {
      if ((unsigned)(ticket_.load(std::memory_order_relaxed) >> 32) != seen ||
          quit_.load(std::memory_order_relaxed))
        return;
      pause(turn);
    }
    std::unique_lock<std::mutex> lock(m_);
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    cv_.wait(lock, [&] {
      return (unsigned)(ticket_.load(std::memory_order_seq_cst) >> 32) != seen ||
             quit_.load(std::memory_order_seq_cst);
    });
    sleepers_.fetch_sub(1, std::memory_order_relaxed);
  }
  // Wakes the sleeping workers after a new ticket or the end was stored.
  void wake() {
    if (sleepers_.load(std::memory_order_seq_cst) == 0) return;
    { std::lock_guard<std::mutex> lock(m_); }
    cv_.notify_all();
  }

  static constexpr unsigned kSpin = 4000;
  int nth_ = 1;
  unsigned epoch_ = 0;  // written by the calling thread before it publishes a node
  // node description, written by the calling thread before the ticket that publishes it
  ChunkFn fn_ = nullptr;
  const void *job_ = nullptr;
  WorkArray<int64_t> start_;  // serial index of each chunk's first candidate, and the end
  // node number (high 32 bits), its chunk count (16 bits) and the next chunk to claim (16 bits)
  alignas(kCacheLine) std::atomic<uint64_t> ticket_{0};
  alignas(kCacheLine) std::atomic<int> done_{0};
  alignas(kCacheLine) std::atomic<bool> quit_{false};
  std::atomic<int> sleepers_{0};
  std::mutex m_;
  std::condition_variable cv_;
};

// Runs body (the scan-parallel phase, on the calling thread) with a scan team of nth threads
// in one parallel region; body's code, or a memory code.
template <class Body>
int runScanTeam(OmpShared &s, int nvar, Body body) {
  ScanTeam team;
  int err = team.alloc(s.nth, nvar);
  if (err != 0) return err;
  s.team = &team;
  if (s.nth == 1) {
    err = body();
  } else {
#pragma omp parallel num_threads(s.nth)
    {
      const int t = omp_get_thread_num();
      if (t == 0) {
        err = body();
        team.finish();
      } else {
        team.serve(t);
      }
    }
  }
  s.team = nullptr;
  return err;
}

// Window and cursor of a node whose scan the threads share: the serial candidates in chunks
// of consecutive indices, each scanned on the copy of the thread that claimed it.
struct SharedScanTransform : FixedTransform {
  static constexpr bool kSharedScan = true;
  int first = 0, stride = 0;  // start position and stride of the serial scan
  // set on the copy a chunk is scanned with
  ScanTeam *team = nullptr;
  int64_t chunkStart = 0;  // serial index of the chunk's first candidate
  real *scanBest = nullptr;  // the chunk scan's best error and retained node
  int *scanBestNode = nullptr;
  Event *chunkEv = nullptr;
  int nvar = 0;
  real seenBound = ZARN_INFINITY;
  // the chunk's best candidate
  bool chunkHas = false;
  real chunkError = ZARN_INFINITY;
  int64_t chunkIndex = 0;
  int chunkNode = 0;

  void start(int c, int p) {
    first = c;
    stride = p;
    FixedTransform::start(c, p);
  }
  // Before local candidate i: stops past the first exact match any thread found, and lowers
  // the scan's drop bound to the smallest error another thread retained. A candidate equal
  // to that error is still scanned (the earlier one in serial order wins), so the bound is
  // the next number above it.
  bool halt(int i) {
    if (chunkStart + i > team->firstExact.load(std::memory_order_relaxed)) return true;
    const real b = team->bound.load(std::memory_order_relaxed);
    if (b < seenBound) {
      seenBound = b;
      const real above = nextafter(b, ZARN_INFINITY);
      if (above < *scanBest) {
        *scanBest = above;
        updateMismatchLimits(*chunkEv, nvar, b);
      }
    }
    return false;
  }
  void onBest(int i) {
    chunkHas = true;
    chunkError = *scanBest;
    chunkIndex = chunkStart + i;
    chunkNode = *scanBestNode;
    team->found(chunkError, chunkIndex);
  }

  // What the threads read of a node: the calling thread's, unchanged until every chunk is done.
  template <class Terms>
  struct Job {
    const CoreContext *cx;
    const PassParams *pp;
    const Node *nd;
    const Event *ev;
    const NodeBounds *bounds;
    Terms *terms;
    const SharedScanTransform *tr;
  };

  // Scans the count candidates from serial index lo on thread t and keeps the thread's first
  // smallest error.
  template <class Terms>
  static void runChunk(ScanTeam &team, int t, const void *p, int64_t lo, int64_t count) {
    const Job<Terms> &job = *static_cast<const Job<Terms> *>(p);
    const CoreContext &cx = *job.cx;
    const SharedScanTransform &tr = *job.tr;
    const int nvar = cx.grid.nvar;
    Event ev = *job.ev;
    ev.candMean = team.candMean.row(t);
    ev.bestCandMean = team.chunkMean.row(t);
    ev.mismatchLimit = team.limit.row(t);
    for (int v = 0; v < nvar; v++) ev.mismatchLimit[v] = job.ev->mismatchLimit[v];
    real b = ZARN_INFINITY;
    int bn = 0;
    SharedScanTransform mine = tr;
    mine.FixedTransform::start((int)((tr.first + lo % tr.N * tr.stride) % tr.N), tr.stride);
    mine.team = &team;
    mine.chunkStart = lo;
    mine.scanBest = &b;
    mine.scanBestNode = &bn;
    mine.chunkEv = &ev;
    mine.nvar = nvar;
    Node nd = *job.nd;
    if constexpr (Terms::kActive) {
      // the calling thread scans with the node's own terms, the others with theirs, given the
      // node's prepared state (read-only during the scan)
      Terms &terms = t == 0 ? *job.terms : static_cast<Terms *>(sharedOf(cx).scanTerms)[t];
      if (t != 0) terms.copyNodeState(*job.terms);
      scanNode(cx, *job.pp, nd, ev, *job.bounds, mine, terms, (int)count, b, bn);
    } else {
      Terms terms = *job.terms;
      scanNode(cx, *job.pp, nd, ev, *job.bounds, mine, terms, (int)count, b, bn);
    }
    if (!mine.chunkHas) return;
    ScanTeam::Best &tb = team.best[t];
    if (tb.epoch != team.epoch() || !tb.has || mine.chunkError < tb.error ||
        (mine.chunkError == tb.error && mine.chunkIndex < tb.index)) {
      tb = ScanTeam::Best{mine.chunkError, mine.chunkIndex, mine.chunkNode, team.epoch(), true};
      for (int v = 0; v < nvar; v++) team.bestMean.row(t)[v] = ev.bestCandMean[v];
    }
  }

  // Counts blocks lo..lo+count-1 of the window on thread t into the thread's first candidates.
  static void runCount(ScanTeam &team, int t, const void *p, int64_t lo, int64_t count) {
    FirstCounts fc;
    firstCounts(*static_cast<const CountJob *>(p), lo, lo + count, fc);
    mergeFirstCounts(team.counts[t], fc);
  }

  // The candidate the threads' bests give in serial order, merged into (has, best, index,
  // node): the first exact match, else the first of the smallest errors; w the thread of a
  // best taken from them.
  static void mergeBests(const ScanTeam &tm, bool &has, real &best, int64_t &index, int &node, int &w) {
    for (int t = 0; t < tm.threads(); t++) {
      const ScanTeam::Best &tb = tm.best[t];
      if (tb.epoch != tm.epoch() || !tb.has) continue;
      if (!has || tb.error < best || (tb.error == best && tb.index < index)) {
        has = true;
        w = t;
        best = tb.error;
        index = tb.index;
        node = tb.node;
      }
    }
  }

  // The candidate retained for the node by the serial decisions, when it is kept in candidates
  // from.. of the M.
  struct CountDecision {
    int64_t index = -1;
    static constexpr bool halt(int) { return false; }
    void onBest(int c) { index = c; }
  };

  // Scans node nd with the team, then merges the threads' bests in serial order: the first
  // exact match, else the first of the smallest errors. A long scan of one tabulated
  // categorical variable is scanned so far as the serial walk scans it before it counts, and
  // when no exact match ends it there, the team counts the window's blocks and the calling
  // thread decides the first candidate of each count as the serial walk does.
  template <class Terms>
  void scan(const CoreContext &cx, const PassParams &pp, Node &nd, Event &ev, const NodeBounds &bounds, Terms &terms,
            int M, real &best, int &bestNode) {
    ScanTeam &tm = *sharedOf(cx).team;
    const int nth = tm.threads();
    const TiView &T = cx.ti[nd.t];
    const WindowCount wc = scansMismatchOnly<SharedScanTransform, Terms, OnePart>(cx, nd, ev, bounds) &&
                                   scanHasCodes(T, ev)
                               ? WindowCount(T.codes[0], T.nxyz, ev.value, ev.offset, ev.varStart[1],
                                             ev.mismatchTable, *this, M)
                               : WindowCount();
    const int from = wc.from < M ? wc.from : M;
    const Job<Terms> job{&cx, &pp, &nd, &ev, &bounds, &terms, this};
    tm.open();
    tm.run(0, from, headOf(nth, from), &runChunk<Terms>, &job);
    bool has = false;
    int64_t index = 0;
    int w = -1;
    best = ZARN_INFINITY;
    bestNode = 0;
    nd.scanCount = M;
    mergeBests(tm, has, best, index, bestNode, w);
    if (w >= 0)
      for (int v = 0; v < cx.grid.nvar; v++) ev.bestCandMean[v] = tm.bestMean.row(w)[v];
    if (from < M && !(has && best == 0.0)) {
      // the serial walk's limit: the largest count whose error improves on the best
      const real *tab = ev.mismatchTable;
      int lim = wc.n;
      while (has && lim >= 0 && !((tab[lim] > 0.0 ? tab[lim] : 0.0) < best)) lim--;
      uint8_t slotCode[kMaxCodes + 1];
      wc.slotCodes(slotCode);
      const CountJob count{&wc, slotCode, lim, from, M};
      FirstCounts fc;
      // over no blocks: whether the counts can be had, and fc emptied for the threads' counts
      if (wc.pays(from, M, lim) && (lim < 0 || firstCounts(count, 0, 0, fc))) {
        if (lim >= 0) {
          tm.counts.fill(fc);
          tm.split(wc.w.blocks(), kBlocksPerChunk, &runCount, &count);
          for (int t = 0; t < nth; t++) mergeFirstCounts(fc, tm.counts[t]);
        }
        CountDecision d;
        int kept = bestNode;
        nd.scanCount = wc.decide(d, from, M, lim, fc, best, kept);
        if (d.index >= 0) {
          has = true;
          bestNode = kept;
          index = d.index;
        }
      } else {
        // counting does not pay: the rest in chunks, the threads dropping what does not
        // improve on the best so far
        tm.run(from, M, headOf(nth, M - from), &runChunk<Terms>, &job);
        int rest = -1;
        mergeBests(tm, has, best, index, bestNode, rest);
        if (rest >= 0)
          for (int v = 0; v < cx.grid.nvar; v++) ev.bestCandMean[v] = tm.bestMean.row(rest)[v];
        if (has && best == 0.0) nd.scanCount = (int)index;
      }
    } else if (has && best == 0.0) {
      // the serial scan ends at its first exact match
      nd.scanCount = (int)index;
    }
    if (!has) return;
    // the terms record the retained candidate as the serial scan leaves them
    if (pp.mainPath) terms.onRetained(nd, bestNode);
  }

  // The head the calling thread scans alone of M candidates: the whole scan for a single thread.
  static int64_t headOf(int nth, int64_t M) {
    const int64_t head = nth == 1 ? M : (M + (int64_t)nth * kChunksPerThread - 1) / ((int64_t)nth * kChunksPerThread);
    return head < ScanTeam::kMinChunk ? ScanTeam::kMinChunk : head;
  }

  // Blocks of the window a thread counts at least per chunk: about the cost of the chunks of
  // candidates.
  static constexpr int64_t kBlocksPerChunk = 8;
  static constexpr int kChunksPerThread = 16;
};

}  // namespace zarn::detail::sim

#endif
