// What setting a Wayland session's lock keys needs of the kernel's input layer: one virtual
// keyboard, the sign that a compositor has taken it, the LEDs the compositor writes to it, and a
// look at the other keyboards. The adapter is uinput_device.h; tests put a simulated session in
// its place.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/lock_keys.h"

namespace kantrell {

// Num Lock and Caps Lock as a keyboard's LEDs show them. Scroll Lock has no lock action in the
// usual keymaps, so no compositor turns it and it is never compared.
struct LockPair {
  bool num = false;
  bool caps = false;
  friend bool operator==(const LockPair&, const LockPair&) = default;
};

bool& lockOf(LockPair& pair, Lock lock);
bool lockOf(const LockPair& pair, Lock lock);
// The pair with the lock's state turned.
LockPair turned(LockPair pair, Lock lock);

// One complete write of the LEDs into the virtual keyboard, as the device shows them after it.
// Compositors write through libinput, which writes every LED it knows in one report: Num, Caps
// and Scroll Lock, then Compose and Kana, always off. The device starts with Compose and Kana on,
// so the first write of any compositor turns them off and shows as `first`, even when it writes
// the lock LEDs the device shows already (which the kernel passes on to no one).
struct LedWrite {
  LockPair locks;
  bool first = false;
};

enum class DeviceOutcome {
  created,
  noAccess,  // /dev/uinput exists but this process may not open it
  noUinput,  // the kernel has no uinput (no module loaded, no device node)
  failed,    // the device could not be set up
};

class InputKernel {
 public:
  virtual ~InputKernel() = default;
  // Makes the virtual keyboard: the keys that make it a keyboard, the lock LEDs off and the two
  // marker LEDs on, no repeat. The kernel removes it, with every key it holds released, when the
  // process ends, however it ends.
  virtual DeviceOutcome createKeyboard() = 0;
  virtual void destroyKeyboard() = 0;
  // Waits at most timeoutMs until a compositor has taken the keyboard: it reads the keyboard's
  // events as they come, past the reads and resets with which libinput takes a new device. A key
  // pressed before that may be lost; one pressed after it reaches the compositor.
  virtual bool waitUntilTaken(std::uint32_t timeoutMs) = 0;
  // One press and one release of the lock key, in one report.
  virtual void tapKey(Lock lock) = 0;
  // The complete LED writes since the keyboard was made that were not given out yet, in order;
  // waits at most timeoutMs for one when there is none.
  virtual std::vector<LedWrite> readWrites(std::uint32_t timeoutMs) = 0;
  // Milliseconds of a monotonic clock.
  virtual std::uint64_t nowMs() = 0;
  // The lock LEDs the other keyboards show, when at least one shows them and all agree; read
  // before the virtual keyboard is made, and remembered. Making a keyboard with lock LEDs sets
  // every keyboard's lock LEDs to the Linux console's (the kernel's keyboard LED triggers take in
  // each new LED), and a compositor that writes a keyboard only when its own record of it changes
  // (KWin, wlroots) leaves them so until the next change of the session's state.
  virtual std::optional<LockPair> keyboardLeds() = 0;
  // Writes back the LEDs each other keyboard showed when keyboardLeds() read them, where it
  // shows others now.
  virtual void restoreKeyboardLeds() = 0;
  // Which lock keys are held down on another keyboard; empty when no keyboard's keys can be
  // read. Read once a run: opening a keyboard that nobody has open makes some firmware flash its
  // LEDs.
  virtual std::optional<LockPair> keysHeld() = 0;
};

}  // namespace kantrell
