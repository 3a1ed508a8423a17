// Helpers of the tests that hold the OpenMP preparation steps against their serial twins: the
// thread forms they are compared under, and bit patterns of the arrays they fill.
#ifndef ZARN_OMP_PREPARE_UTIL_HPP
#define ZARN_OMP_PREPARE_UTIL_HPP

#include <omp.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "prepare_fixture.hpp"
#include "sim/constraint_fixture.hpp"

namespace ztest {

// One way of running a twin: nth threads asked, and whether the runtime is held to a team of
// two threads meanwhile (as OMP_THREAD_LIMIT=2 does).
struct ThreadForm {
  int nth;
  bool limited;
  const char *name;
};

const ThreadForm kThreadForms[] = {
    {1, false, "1 thread"},
    {3, false, "3 threads"},
    {8, false, "8 threads"},
    {8, true, "8 threads asked, 2 granted"},
};

// Runs fn() under the form's thread limit: inside a league of one host team whose thread
// limit is 2, every parallel region gets at most two threads whatever it asks for.
template <class F>
void underForm(const ThreadForm &form, F fn) {
  if (!form.limited) {
    fn();
    return;
  }
#pragma omp teams num_teams(1) thread_limit(2)
  fn();
}

// Number of threads a region asking for nth really gets under the form.
inline int grantedTeam(const ThreadForm &form) {
  int granted = 0;
  underForm(form, [&] {
#pragma omp parallel num_threads(form.nth)
    {
#pragma omp master
      granted = omp_get_num_threads();
    }
  });
  return granted;
}

// Appends the bit patterns of n values (nothing for a NULL array, but a marker).
template <class T>
void appendBits(std::vector<uint64_t> &out, const T *p, size_t n) {
  if (p == nullptr) {
    out.push_back(0xdeadbeefULL);
    return;
  }
  out.push_back(n);
  for (size_t i = 0; i < n; i++) {
    uint64_t b = 0;
    memcpy(&b, &p[i], sizeof(T));
    out.push_back(b);
  }
}

// Probability-constraint and block-data records of every variable, without constraint yet.
inline void constraintRecords(SimInput &s) {
  const int nvar = s.in.nvar;
  s.in.softProbability = cArray<ZARN_SOFTPROBABILITY>((size_t)nvar);
  s.in.blockData = cArray<ZARN_BLOCKDATA>((size_t)nvar);
  for (int iv = 0; iv < nvar; iv++) {
    ZARNInitSoftProbability(&s.in.softProbability[iv]);
    ZARNInitBlockData(&s.in.blockData[iv]);
  }
}

// Training-image measures of a run of two training images and two variables, with the tables
// the data preparation fills from them.
struct TwoImageMeasures {
  std::vector<int> missing = std::vector<int>(4), nvalue = std::vector<int>(2);
  std::vector<int *> rows{&missing[0], &missing[2]};
  std::vector<real> range = std::vector<real>(2), mean = std::vector<real>(2), dataMean = std::vector<real>(2),
                    cells = std::vector<real>(4), sds = std::vector<real>(4);
  std::vector<real *> tiMean{&cells[0], &cells[2]}, tiSD{&sds[0], &sds[2]};
  PtrArray<real> value{2}, prop{2}, table{2};

  TwoImageMeasures() = default;
  TwoImageMeasures(const TwoImageMeasures &) = delete;
  TwoImageMeasures &operator=(const TwoImageMeasures &) = delete;

  // The code of the training-image measures of s.
  int measure(SimInput &s, Monitor &m) {
    return ZARNSimGetTIMeasures(&s.in, s.in.trainImage, rows.data(), NULL, NULL, range.data(), mean.data(),
                                nvalue.data(), value.get(), prop.get(), &m.pm, Monitor::cb);
  }
};

inline void appendImage(std::vector<uint64_t> &out, const ZARN_IMAGE *img) {
  if (img == nullptr) return appendBits<real>(out, nullptr, 0);
  appendBits(out, img->var, (size_t)img->nxyzv);
}

}  // namespace ztest

#endif
