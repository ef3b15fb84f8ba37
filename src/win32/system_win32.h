// The Win32 adapters of the run's ports: the keyboard, the timer and the command line.
#pragma once

#include <windows.h>

#include "core/delay.h"
#include "core/lock_keys.h"
#include "core/text.h"

namespace kantrell {

// The scan code sent with every lock key's press and release.
inline constexpr BYTE kLockScanCode = 1;

// The virtual key of a lock key: VK_NUMLOCK, VK_SCROLL or VK_CAPITAL.
BYTE virtualKeyOf(Lock lock);

// GetKeyState and keybd_event.
class Win32Keyboard final : public Keyboard {
 public:
  LockState read(Lock lock) override;
  void toggle(Lock lock) override;
};

class Win32Timer final : public Timer {
 public:
  void raiseResolutionToOneMs() override;
  void sleepMs(std::uint32_t count) override;
};

// The whole command line of this process as it was received, program name included.
Text processCommandLine();

}  // namespace kantrell
