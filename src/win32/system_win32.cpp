#include "win32/system_win32.h"

#include <windows.h>

#include "win32/system_dlls_win32.h"
#include "win32/text_win32.h"

namespace kantrell {

BYTE virtualKeyOf(Lock lock) {
  switch (lock) {
    case Lock::num:
      return VK_NUMLOCK;
    case Lock::scroll:
      return VK_SCROLL;
    case Lock::caps:
      break;
  }
  return VK_CAPITAL;
}

LockState Win32Keyboard::read(Lock lock) {
  // Only the low byte counts: 0 off, 1 on; a key held down reads 0x80 or 0x81 there.
  switch (static_cast<BYTE>(GetKeyState(virtualKeyOf(lock)) & 0xFF)) {
    case 0:
      return LockState::off;
    case 1:
      return LockState::on;
    default:
      return LockState::held;
  }
}

void Win32Keyboard::toggle(Lock lock) {
  // Scan code 1 for every key rather than the key's own, and no extended-key flag.
  const BYTE virtualKey = virtualKeyOf(lock);
  keybd_event(virtualKey, kLockScanCode, 0, 0);
  keybd_event(virtualKey, kLockScanCode, KEYEVENTF_KEYUP, 0);
}

void Win32Timer::raiseResolutionToOneMs() {
  // The timer DLL is not one of the system's known DLLs, so it is bound here from the system
  // directory rather than imported. Without it the wait still happens, at the default resolution.
  using TimeBeginPeriodCall = UINT(WINAPI*)(UINT);
  HMODULE winmm = loadSystemDll(L"winmm.dll");
  if (winmm == nullptr) return;
  const auto timeBeginPeriod = reinterpret_cast<TimeBeginPeriodCall>(
      reinterpret_cast<void*>(GetProcAddress(winmm, "timeBeginPeriod")));
  // Never lowered again, and the DLL never freed: the resolution lasts until the process ends.
  if (timeBeginPeriod != nullptr) timeBeginPeriod(1);
}

void Win32Timer::sleepMs(std::uint32_t count) { Sleep(count); }

Text processCommandLine() {
  // The raw line, not an argv already split by the C runtime's different quoting rules.
  return textFrom(GetCommandLineW());
}

}  // namespace kantrell
