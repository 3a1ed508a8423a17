// Internal C++ helpers for the OpenMP twins of the tools: the thread-count check, contiguous
// and cyclic dealing of work by the team the runtime really grants, per-thread scratch rows on
// their own cache lines, per-thread first-error slots and reductions merged in thread order.
//
// A serial tool and its OpenMP twin share one body written against a split policy:
//   split.threads()          slots the body may use (1 serially, nth for OpenMP);
//   split(n, body)           body(lo, hi, t) once per thread over a contiguous block of [0, n);
//   split.team(body)         body(t, nt) once per thread, nt the team size really granted;
//                            cyclic dealing walks k = t, t + nt, ... (see cyclicItems).
// The runtime may grant fewer threads than asked: the bodies deal by the granted team size so
// every item is handled, and the per-thread slots beyond the team keep their starting values.
#ifndef ZARN_PARALLEL_HPP
#define ZARN_PARALLEL_HPP

#include <omp.h>
#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <type_traits>

#include "core/error_codes.hpp"
#include "core/memory.h"

namespace zarn::detail {

// Largest thread count an OpenMP form accepts; larger counts are refused like counts below 1,
// so the runtime is never asked for an absurd team.
constexpr int kMaxThreads = 1024;

// Size of the cache line that per-thread rows start on.
constexpr size_t kCacheLine = 64;

// `code` when nth lies outside [1, kMaxThreads], else 0.
inline int checkThreads(int nth, int code) { return nth < 1 || nth > kMaxThreads ? code : 0; }

// The refusal of the forms that answer with the thread-count codes: -99 for a count below 1,
// -98 for one above kMaxThreads, else 0.
inline int threadCountCode(int nth) {
  if (nth < 1) return -codes::kErrInvalidNumberThreadsLessEqual;
  return nth > kMaxThreads ? -codes::kErrInvalidNumberThreadsGreater1024 : 0;
}

// Block [lo, hi) of thread t among nth threads for n items, in thread order;
// the first (n mod nth) threads take one item more.
inline void blockRange(int64_t n, int nth, int t, int64_t *lo, int64_t *hi) {
  int64_t q = n / nth, r = n % nth;
  *lo = t * q + (t < r ? t : r);
  *hi = *lo + q + (t < r ? 1 : 0);
}

// Runs body(t, nt) once per thread of one parallel region of at most nth threads; nt is the
// team size the runtime granted. One thread runs body(0, 1) on the calling thread, no region.
template <class Body>
void parallelTeam(int nth, Body body) {
  if (nth <= 1) {
    body(0, 1);
    return;
  }
#pragma omp parallel num_threads(nth)
  body(omp_get_thread_num(), omp_get_num_threads());
}

// Runs body(lo, hi, thread) over contiguous blocks of [0, n) with nth threads.
template <class Body>
void parallelBlocks(int64_t n, int nth, Body body) {
  parallelTeam(nth, [&](int t, int nt) {
    int64_t lo, hi;
    blockRange(n, nt, t, &lo, &hi);
    body(lo, hi, t);
  });
}

// Cyclic dealing inside a team body: body(k) for k = t, t + nt, ... below n.
template <class Body>
void cyclicItems(int64_t n, int t, int nt, Body body) {
  for (int64_t k = t; k < n; k += nt) body(k);
}

// Barrier for the threads of one team that synchronise often. A waiting thread checks briefly,
// then sleeps until the last thread arrives: on a busy machine the threads that still work get
// the processors, where spinning waits (the runtime's barrier) would take them.
class TeamBarrier {
 public:
  // Sets the team size; called by one thread before the team's first wait, with the runtime's
  // barrier in between.
  void reset(int n) {
    n_ = n;
    arrived_.store(0, std::memory_order_relaxed);
  }
  void wait() {
    const unsigned gen = gen_.load(std::memory_order_acquire);
    if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == n_) {
      arrived_.store(0, std::memory_order_relaxed);
      {
        std::lock_guard<std::mutex> lock(m_);
        gen_.store(gen + 1, std::memory_order_release);
      }
      cv_.notify_all();
      return;
    }
    for (int k = 0; k < kSpin; k++)
      if (gen_.load(std::memory_order_acquire) != gen) return;
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [&] { return gen_.load(std::memory_order_acquire) != gen; });
  }

 private:
  static constexpr int kSpin = 4000;
  int n_ = 1;
  std::atomic<int> arrived_{0};
  std::atomic<unsigned> gen_{0};
  std::mutex m_;
  std::condition_variable cv_;
};

// Work-splitting policies of a serial tool and its OpenMP twin, which share one body over a
// range. SerialSplit runs everything once on the calling thread as thread 0 of a team of 1.
struct SerialSplit {
  int threads() const { return 1; }
  template <class Body> void operator()(int64_t count, Body body) const { body(0, count, 0); }
  template <class Body> void team(Body body) const { body(0, 1); }
};

// OmpSplit runs its bodies in one parallel region of at most nth threads, contiguous blocks
// in thread order.
struct OmpSplit {
  int nth;
  int threads() const { return nth; }
  template <class Body> void operator()(int64_t count, Body body) const {
    parallelBlocks(count, nth, body);
  }
  template <class Body> void team(Body body) const { parallelTeam(nth, body); }
};

// One row of `len` elements per thread slot, each row starting on its own cache line and
// padded to whole lines, so threads writing neighbouring rows never share a line. Allocated
// once before the parallel region: all rows or none.
template <class T>
class ThreadRows {
  static_assert(std::is_trivially_copyable<T>::value, "rows hold plain values");
  static_assert(alignof(T) <= kCacheLine, "a row starts on a cache line");

 public:
  ThreadRows() = default;
  ThreadRows(const ThreadRows &) = delete;
  ThreadRows &operator=(const ThreadRows &) = delete;
  ~ThreadRows() { release(); }

  // Allocates nrow rows of len elements: -3 when a count is below 1, -1 when the size
  // overflows or memory fails.
  int alloc(int64_t nrow, int64_t len) {
    release();
    if (nrow <= 0 || len <= 0) return -kErrTryAllocateMemoryVectorHavingNumber;
    const uint64_t maxBytes = (uint64_t)INT64_MAX / 2;
    if ((uint64_t)len > maxBytes / sizeof(T)) return -kErrMemoryAllocationMalloc;
    const uint64_t stride = ((uint64_t)len * sizeof(T) + kCacheLine - 1) / kCacheLine * kCacheLine;
    if ((uint64_t)nrow > (maxBytes - kCacheLine) / stride) return -kErrMemoryAllocationMalloc;
    int err;
    block_ = (unsigned char *)ZARNMalloc((size_t)((uint64_t)nrow * stride + kCacheLine), 1, &err);
    if (err) return err;
    const uintptr_t a = (uintptr_t)block_;
    base_ = block_ + ((kCacheLine - a % kCacheLine) % kCacheLine);
    stride_ = (size_t)stride;
    rows_ = nrow;
    len_ = len;
    return 0;
  }
  int64_t rows() const { return rows_; }
  int64_t length() const { return len_; }
  T *row(int64_t t) const { return (T *)(base_ + (size_t)t * stride_); }
  // Sets every element of every row to v.
  void fill(const T &v) const {
    for (int64_t t = 0; t < rows_; t++)
      for (int64_t i = 0; i < len_; i++) row(t)[i] = v;
  }

 private:
  void release() {
    ZARNFree(block_);
    block_ = base_ = nullptr;
    rows_ = len_ = 0;
  }
  unsigned char *block_ = nullptr, *base_ = nullptr;
  size_t stride_ = 0;
  int64_t rows_ = 0, len_ = 0;
};

// One value per thread slot on its own cache line: partial results and error slots.
template <class T>
class ThreadSlots {
 public:
  // Allocates n slots set to v (the codes of ThreadRows::alloc).
  int alloc(int n, const T &v) {
    int err = rows_.alloc(n, 1);
    if (err) return err;
    rows_.fill(v);
    return 0;
  }
  int count() const { return (int)rows_.rows(); }
  T &operator[](int t) const { return *rows_.row(t); }
  void fill(const T &v) const { rows_.fill(v); }

 private:
  ThreadRows<T> rows_;
};

// Per-thread first-error slots: each thread keeps the first failure of its own work, and the
// call reports the first failure in thread order.
class ThreadErrors {
 public:
  // Allocates split.threads() slots, all 0.
  int alloc(int n) { return slots_.alloc(n, 0); }
  // Records code for thread t unless the thread already failed; returns the thread's code.
  int set(int t, int code) const {
    int &s = slots_[t];
    if (s == 0) s = code;
    return s;
  }
  bool failed(int t) const { return slots_[t] != 0; }
  // The first non-zero slot in thread order, else 0.
  int first() const {
    for (int t = 0; t < slots_.count(); t++)
      if (slots_[t] != 0) return slots_[t];
    return 0;
  }

 private:
  ThreadSlots<int> slots_;
};

// Ordered reduction: body(lo, hi) -> T over the contiguous blocks of [0, n), the partials
// merged by merge(total, partial) in thread order starting from zero. partial holds
// split.threads() slots; with a fixed thread count the result does not depend on timing.
template <class T, class Split, class Body, class Merge>
T orderedReduce(const Split &split, const ThreadSlots<T> &partial, int64_t n, const T &zero,
                Body body, Merge merge) {
  partial.fill(zero);
  split(n, [&](int64_t lo, int64_t hi, int t) { partial[t] = body(lo, hi); });
  T total = zero;
  for (int t = 0; t < partial.count(); t++) total = merge(total, partial[t]);
  return total;
}

}  // namespace zarn::detail

#endif
