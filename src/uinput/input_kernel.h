// What the virtual keyboard needs of the kernel's input layer: one uinput keyboard of its own,
// the LEDs the session writes to it, and a look at the physical keyboards' keys. The adapter
// is uinput_device.h; tests put a fake in its place.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/lock_keys.h"

namespace kantrell {

// The three LEDs as a keyboard shows them; the session writes them at every lock change.
struct Leds {
  bool num = false;
  bool caps = false;
  bool scroll = false;
};

// One LED as the session wrote it to the virtual keyboard.
struct LedChange {
  Lock lock = Lock::num;
  bool on = false;
};

enum class DeviceOutcome {
  created,
  noAccess,  // /dev/uinput exists but this user may not open it
  noUinput,  // the kernel has no uinput (no module loaded, no device node)
  failed,    // the device could not be set up
};

class InputKernel {
 public:
  virtual ~InputKernel() = default;
  // Makes the virtual keyboard: the keys that make it a keyboard, the three lock LEDs, no
  // repeat. The kernel removes it, with every key it holds released, when the process ends.
  virtual DeviceOutcome createKeyboard() = 0;
  virtual void destroyKeyboard() = 0;
  // Sets the virtual keyboard's own LEDs, as a session would; the kernel's echo is not given
  // back as a change.
  virtual void writeLeds(const Leds& leds) = 0;
  // One press and one release of the lock key, in one write.
  virtual void tapKey(Lock lock) = 0;
  // Waits at most timeoutMs for LEDs written to the virtual keyboard and gives back those read;
  // empty when none came in time.
  virtual std::vector<LedChange> readLeds(std::uint32_t timeoutMs) = 0;
  // Milliseconds of a monotonic clock.
  virtual std::uint64_t nowMs() = 0;
  // Whether the lock key is down on a physical keyboard; empty when no keyboard's keys can be
  // read (their event nodes belong to root and the input group).
  virtual std::optional<bool> keyHeld(Lock lock) = 0;
};

}  // namespace kantrell
