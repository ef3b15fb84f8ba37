// The lock keys of a session reached through the kernel's input layer: a virtual keyboard
// that the compositor (or the kernel's own console) takes like a plugged-in one. Its presses
// change the session's lock state, and the session answers every change by writing the LEDs
// of all its keyboards, this one included: that answer is the only view of the state there is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/delay.h"
#include "core/lock_keys.h"
#include "uinput/input_kernel.h"

namespace kantrell {

// How long each step may wait for the session's answer.
struct AnswerBounds {
  // From the device's creation to the first LEDs the session writes to it: the time the
  // compositor takes to open a new keyboard, slow on a busy machine.
  std::uint32_t pickupMs = 10'000;
  // From a key press to the LEDs that show it. A press is never repeated: a late answer to the
  // first would then toggle the key twice.
  std::uint32_t pressMs = 5'000;
};

enum class Readiness {
  ready,
  noAccess,
  noUinput,
  failed,
  noAnswer,  // the session never wrote the LEDs: no compositor took the device
};

class UinputKeyboard final : public Keyboard {
 public:
  explicit UinputKeyboard(InputKernel& kernel, AnswerBounds bounds = {})
      : kernel_(kernel), bounds_(bounds) {}
  ~UinputKeyboard() override;
  UinputKeyboard(const UinputKeyboard&) = delete;
  UinputKeyboard& operator=(const UinputKeyboard&) = delete;

  // Makes the virtual keyboard and waits until the session has taken it (it writes the LEDs);
  // only then may keys be read and toggled. Presses nothing. Anything but ready leaves no device
  // behind and nothing changed.
  Readiness connect();

  // The first read, after the wait, settles the state with two Num Lock presses. Then: the state
  // the LEDs last showed; held where a physical keyboard holds the key down. Scroll Lock is
  // unknown: the usual keymaps give it no lock action, so its LED says nothing. Every key is
  // unknown once a press went unanswered.
  LockState read(Lock lock) override;
  // Presses the key once and waits, bounded, until the LEDs show it toggled.
  void toggle(Lock lock) override;

  // Waits `count` milliseconds (at least) while reading the LEDs the session writes: the kernel
  // keeps only the last few changes for the device, and a user who toggles lock keys often
  // during a long wait would otherwise leave kantrell with a stale view.
  void follow(std::uint32_t count);

  // The key whose press the session did not answer in time, if any.
  std::optional<Lock> unanswered() const { return unanswered_; }

 private:
  void apply(const std::vector<LedChange>& changes);
  // Reads LED writes until `done` holds or `timeoutMs` has passed; whether it holds.
  template <typename Done>
  bool waitFor(std::uint64_t timeoutMs, Done done);
  void pressAndConfirm(Lock lock);
  void settle();

  InputKernel& kernel_;
  AnswerBounds bounds_;
  bool created_ = false;
  bool settled_ = false;
  std::optional<Lock> unanswered_;
  Leds leds_;
  std::uint64_t changesRead_ = 0;
};

// The wait of a run in a Wayland session: it keeps up with the virtual keyboard's LEDs.
class LedFollowingTimer final : public Timer {
 public:
  explicit LedFollowingTimer(UinputKeyboard& keyboard) : keyboard_(keyboard) {}
  void raiseResolutionToOneMs() override {}
  void sleepMs(std::uint32_t count) override { keyboard_.follow(count); }

 private:
  UinputKeyboard& keyboard_;
};

// Whether a run with this request has anything for the virtual keyboard to do: a state asked for
// Num Lock or Caps Lock (Scroll Lock is left alone there). Without one, kantrell makes no device
// and presses nothing, not even the two Num Lock presses that settle the state.
bool needsVirtualKeyboard(const LockRequest& request);

// The one line kantrell prints when the virtual keyboard is not ready.
std::string refusalFor(Readiness readiness, const AnswerBounds& bounds);

// The one line kantrell prints when the session did not answer a press of the key.
std::string unansweredLine(Lock lock, const AnswerBounds& bounds);

// A lock key's LED in a set of LEDs.
bool& ledOf(Leds& leds, Lock lock);

}  // namespace kantrell
