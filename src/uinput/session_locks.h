// Setting a Wayland session's Num Lock and Caps Lock through a virtual keyboard that the
// compositor takes like a plugged-in one. No protocol lets a client set them, and no compositor
// tells a client its lock state unasked: what the session's state is, the compositor shows only
// through the LEDs it writes to its keyboards, this one included.
//
// Compositors keep that state in one of two ways, and the loop is right under both:
//  - one state for the whole seat (KWin, mutter, weston): a new keyboard is written the seat's
//    LEDs, by KWin only where they differ from its own record of the keyboard, which starts all
//    off, so that KWin writes nothing at all while every lock is off;
//  - one state per keyboard (wlroots: sway, labwc): a new keyboard starts with every lock off and
//    is written that, and keyboards of one group take the state of the one that changed last,
//    so that a press on the virtual keyboard makes its own state, turned, the session's.
// The other keyboards' LEDs, which every compositor writes at every change, tell the state before
// the run; the compositor's answers to the presses confirm it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "core/lock_request.h"
#include "uinput/input_kernel.h"

namespace kantrell {

// What a run asks of a lock key.
enum class KeyAsk : std::uint8_t { leave = 0, on = 1, off = 2 };

struct LockAsk {
  KeyAsk num = KeyAsk::leave;
  KeyAsk caps = KeyAsk::leave;
  friend bool operator==(const LockAsk&, const LockAsk&) = default;
};

// The words' asks of Num Lock and Caps Lock; Scroll Lock, which no compositor turns, is left
// alone.
LockAsk lockAskOf(const LockRequest& request);
KeyAsk& askOf(LockAsk& ask, Lock lock);
KeyAsk askOf(const LockAsk& ask, Lock lock);
bool asksAnything(const LockAsk& ask);

enum class LockOutcome : std::uint8_t {
  done = 0,          // the keys are as asked
  noUinput = 1,      // the kernel has no uinput
  noAccess = 2,      // /dev/uinput may not be opened
  setupFailed = 3,   // the virtual keyboard could not be made
  noCompositor = 4,  // nothing took the virtual keyboard in time: nothing pressed
  stateUnknown = 5,  // the state before could not be told: nothing pressed
  unanswered = 6,    // a press was not answered as the session's state said: `key` may have turned
  sessionChanged = 7,   // another session became the active one: no key pressed after that
  notActiveUser = 8,    // the asker is not the user of the seat's active session: nothing done
  noActiveSession = 9,  // no session is active on the seat: nothing done
  badRequest = 10,      // a request that is not one: nothing done
};

struct LockReport {
  LockOutcome outcome = LockOutcome::done;
  std::optional<LockPair> before;  // the session's state before the run, where it was learnt
  std::optional<LockPair> after;   // and after it
  Lock key = Lock::num;            // the key an unanswered press was of
  bool numHeld = false;            // left alone: held down on a keyboard
  bool capsHeld = false;
  std::uint8_t presses = 0;
  // Milliseconds from the virtual keyboard's creation to its pick-up, where it was picked up.
  std::optional<std::uint64_t> pickupMs;
};

// How long each step may wait for the session.
struct AnswerBounds {
  // From the keyboard's creation to its pick-up: the time a compositor takes to open a new
  // keyboard, slow on a busy machine.
  std::uint32_t pickupMs = 10'000;
  // From a press to the LEDs that answer it. A press is never repeated: a late answer to the
  // first would then turn the key twice.
  std::uint32_t pressMs = 5'000;
};

// Makes the virtual keyboard (only when a key is asked that is not held down), waits until a
// compositor has taken it, learns the session's state before the run, presses each key that must
// turn, one at a time, each confirmed by the LEDs written back, and removes the keyboard. A key
// whose word is "leave" ends as it was. Nothing is pressed where the state before cannot be told.
// `mayPress` is asked before every press; false stops the run there (the seat's active session
// changed). Every signal that can be held waits from the first press to the last answer.
// `settled`, where given and a keyboard was made, hears the report as soon as the keys are as
// they stay, before the keyboard is removed (which takes the kernel a while): the moment an
// asker may be answered.
using Settled = std::function<void(const LockReport&)>;
LockReport setSessionLocks(InputKernel& kernel, const LockAsk& ask, const AnswerBounds& bounds,
                           const std::function<bool()>& mayPress, const Settled& settled = {});

}  // namespace kantrell
