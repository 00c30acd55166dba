#pragma once
// The benchmarks' clock: CPU time of this process (the stand-in and SQLite work on the calling
// thread), measured over several runs of a repeated call.
#include <time.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace bench {

inline double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Microseconds of CPU time per call of `once`, called `calls` times in each of `runs` runs; one
// value per run, sorted: the minimum first, the maximum last.
inline std::vector<double> MicrosecondsPerCall(int runs, int calls,
                                               const std::function<void()>& once) {
  std::vector<double> perCall;
  for (int run = 0; run < runs; ++run) {
    const double start = CpuSeconds();
    for (int i = 0; i < calls; ++i) once();
    perCall.push_back((CpuSeconds() - start) * 1e6 / calls);
  }
  std::sort(perCall.begin(), perCall.end());
  return perCall;
}

inline double Median(const std::vector<double>& sorted) {
  return sorted[sorted.size() / 2];
}

}  // namespace bench
