#include "console/console_keyboard.h"

namespace kantrell {

std::uint8_t ledFlagOf(Lock lock) {
  switch (lock) {
    case Lock::num:
      return kLedNumLock;
    case Lock::scroll:
      return kLedScrollLock;
    case Lock::caps:
      break;
  }
  return kLedCapsLock;
}

LockState ConsoleKeyboard::read(Lock lock) {
  std::uint8_t flags = 0;
  if (!flags_.read(flags)) return LockState::unknown;
  return (flags & ledFlagOf(lock)) != 0 ? LockState::on : LockState::off;
}

void ConsoleKeyboard::toggle(Lock lock) {
  std::uint8_t current = 0;
  if (!flags_.read(current)) return;
  // Only the lock flags and the default flags exist; the kernel refuses any other bit.
  flags_.write(
      static_cast<std::uint8_t>((current ^ ledFlagOf(lock)) & (kLedFlagBits | kLedDefaultBits)));
}

}  // namespace kantrell
