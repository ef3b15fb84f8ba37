// Texts and lock keys as tests print them.
#pragma once

#include <string>

#include "core/lock_keys.h"
#include "core/text.h"

namespace kantrell::testing_support {

// ASCII as it is, line breaks escaped, anything else as '?'.
inline std::string narrow(const Text& text) {
  std::string out;
  for (char16_t unit : text) {
    if (unit == u'\r') {
      out += "\\r";
    } else if (unit == u'\n') {
      out += "\\n";
    } else {
      out += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
  }
  return out;
}

inline const char* nameOf(Lock lock) {
  switch (lock) {
    case Lock::num:
      return "num";
    case Lock::scroll:
      return "scroll";
    case Lock::caps:
      break;
  }
  return "caps";
}

inline const char* nameOf(LockState state) {
  switch (state) {
    case LockState::off:
      return "off";
    case LockState::on:
      return "on";
    case LockState::held:
      return "held";
    case LockState::unknown:
      break;
  }
  return "unknown";
}

}  // namespace kantrell::testing_support
