#include "uinput/uinput_keyboard.h"

#include <signal.h>

#include <cstdint>

namespace kantrell {

namespace {

// The signals that end (or suspend) a process when a session, a unit or a user stops it, held
// back while it lives: delivered, and acted on, only afterwards.
class StopSignalsHeld {
 public:
  StopSignalsHeld() {
    sigset_t stops;
    sigemptyset(&stops);
    for (const int stop : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP}) sigaddset(&stops, stop);
    held_ = pthread_sigmask(SIG_BLOCK, &stops, &before_) == 0;
  }
  ~StopSignalsHeld() {
    if (held_) pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t before_ = {};
  bool held_ = false;
};

}  // namespace

bool& ledOf(Leds& leds, Lock lock) {
  switch (lock) {
    case Lock::num:
      return leds.num;
    case Lock::scroll:
      return leds.scroll;
    case Lock::caps:
      break;
  }
  return leds.caps;
}

UinputKeyboard::~UinputKeyboard() {
  if (created_) kernel_.destroyKeyboard();
}

void UinputKeyboard::apply(const std::vector<LedChange>& changes) {
  for (const LedChange& change : changes) ledOf(leds_, change.lock) = change.on;
  changesRead_ += changes.size();
}

template <typename Done>
bool UinputKeyboard::waitFor(std::uint64_t timeoutMs, Done done) {
  const std::uint64_t deadline = kernel_.nowMs() + timeoutMs;
  for (;;) {
    if (done()) return true;
    const std::uint64_t now = kernel_.nowMs();
    if (now >= deadline) return false;
    const std::uint64_t left = deadline - now;
    apply(kernel_.readLeds(left > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(left)));
  }
}

void UinputKeyboard::pressAndConfirm(Lock lock) {
  const bool wanted = !ledOf(leds_, lock);
  kernel_.tapKey(lock);
  // Unanswered, the state is no longer known: no key is read or pressed after it.
  if (!waitFor(bounds_.pressMs, [&] { return ledOf(leds_, lock) == wanted; })) {
    unanswered_ = lock;
  }
}

Readiness UinputKeyboard::connect() {
  switch (kernel_.createKeyboard()) {
    case DeviceOutcome::created:
      break;
    case DeviceOutcome::noAccess:
      return Readiness::noAccess;
    case DeviceOutcome::noUinput:
      return Readiness::noUinput;
    case DeviceOutcome::failed:
      return Readiness::failed;
  }
  created_ = true;

  // All three LEDs on: whatever the session writes when it takes the device differs from that
  // in at least Scroll Lock, off in every session with the usual keymaps, so it shows as a
  // change. Keys pressed before that answer would be lost.
  leds_ = {true, true, true};
  kernel_.writeLeds(leds_);
  const std::uint64_t before = changesRead_;
  if (!waitFor(bounds_.pickupMs, [&] { return changesRead_ != before; })) {
    kernel_.destroyKeyboard();
    created_ = false;
    return Readiness::noAnswer;
  }
  return Readiness::ready;
}

void UinputKeyboard::settle() {
  settled_ = true;
  // Two Num Lock presses leave the session's state as it was, and make the state of this
  // keyboard the session's where the compositor keeps one per keyboard and copies the one that
  // changed last (wlroots' keyboard groups): after them the LEDs show the session's state. A
  // stop between them would leave Num Lock turned, so the stop waits for the second.
  const StopSignalsHeld held;
  for (int press = 0; press < 2 && !unanswered_; ++press) pressAndConfirm(Lock::num);
}

void UinputKeyboard::follow(std::uint32_t count) {
  // The clock counts whole milliseconds: one more, so that the wait never ends early.
  waitFor(count == 0 ? 0 : std::uint64_t{count} + 1, [] { return false; });
}

LockState UinputKeyboard::read(Lock lock) {
  // What the session wrote since: a key the user pressed while kantrell waited. Read before the
  // first press, whose answer it would otherwise seem to be.
  apply(kernel_.readLeds(0));
  // Nothing is pressed before the first read, after the wait.
  if (!settled_) {
    settle();
    // The rest of what the session wrote with its last answer.
    apply(kernel_.readLeds(0));
  }
  if (unanswered_ || lock == Lock::scroll) return LockState::unknown;
  const std::optional<bool> held = kernel_.keyHeld(lock);
  if (held.value_or(false)) return LockState::held;
  return ledOf(leds_, lock) ? LockState::on : LockState::off;
}

void UinputKeyboard::toggle(Lock lock) {
  if (unanswered_ || lock == Lock::scroll) return;
  pressAndConfirm(lock);
}

bool needsVirtualKeyboard(const LockRequest& request) {
  return asksForState(request.numWord) || asksForState(request.capsWord);
}

std::string refusalFor(Readiness readiness, const AnswerBounds& bounds) {
  switch (readiness) {
    case Readiness::ready:
      break;
    case Readiness::noAccess:
      return "kantrell: no access to /dev/uinput, through which kantrell reaches the lock keys of "
             "a Wayland session. Copy /usr/share/doc/kantrell/examples/70-kantrell-uinput.rules "
             "to /etc/udev/rules.d/ and log in again (see kantrell(1)).";
    case Readiness::noUinput:
      return "kantrell: the kernel has no uinput, through which kantrell reaches the lock keys of "
             "a Wayland session. Load it with \"modprobe uinput\".";
    case Readiness::failed:
      return "kantrell: the virtual keyboard could not be set up on /dev/uinput; nothing was "
             "changed.";
    case Readiness::noAnswer:
      return "kantrell: no Wayland compositor took kantrell's virtual keyboard (/dev/uinput) "
             "within " +
             std::to_string(bounds.pickupMs / 1000) + " s; nothing was changed.";
  }
  return {};
}

std::string unansweredLine(Lock lock, const AnswerBounds& bounds) {
  const std::string key = lock == Lock::num    ? "Num Lock"
                          : lock == Lock::caps ? "Caps Lock"
                                               : "Scroll Lock";
  return "kantrell: the session took kantrell's virtual keyboard but did not answer a press of " +
         key + " within " + std::to_string(bounds.pressMs / 1000) + " s; " + key +
         " may have changed, and no key was pressed after it.";
}

}  // namespace kantrell
