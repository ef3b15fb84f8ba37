// The Linux adapters of the wait and of the clock, and the process's standard descriptors.
#pragma once

#include "core/delay.h"
#include "toolkit/clock.h"

namespace kantrell {

// Opens /dev/null on each of the standard descriptors 0, 1 and 2 that was closed when the
// program started (`2>&-`, some service managers), before anything else opens a file: otherwise
// the next file opened, the X connection say, would take its number, and a library's warning to
// standard error would be written into it. False when one cannot be opened.
bool openClosedStandardDescriptors();

class LinuxTimer final : public Timer {
 public:
  // Linux timers are precise to well under a millisecond already: nothing to raise.
  void raiseResolutionToOneMs() override {}
  void sleepMs(std::uint32_t count) override;
};

// The monotonic clock, in nanoseconds; it never jumps with the wall clock.
class MonotonicCounter final : public PerformanceCounter {
 public:
  bool frequency(std::int64_t& ticksPerSecond) override;
  std::int64_t counter() override;
  std::uint32_t tickCount() override;
};

}  // namespace kantrell
