/*
 * Keeps one starting counter reading and subtracts it from a fresh one on each query, so a running
 * watch can be read repeatedly.
 */
#pragma once
// Wall-clock time since construction, from the performance counter.
#include <windows.h>

namespace bench {

class Stopwatch {
 public:
  Stopwatch() noexcept {
    QueryPerformanceFrequency(&frequency_);
    QueryPerformanceCounter(&start_);
  }
  [[nodiscard]] double elapsedMs() const noexcept {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Ticks become milliseconds in floating point, keeping fractions: 25000 ticks at 10000000 per
    // second give 2.5.
    return static_cast<double>(now.QuadPart - start_.QuadPart) * 1000.0 / static_cast<double>(frequency_.QuadPart);
  }

 private:
  LARGE_INTEGER frequency_{};
  LARGE_INTEGER start_{};
};

}  // namespace bench
