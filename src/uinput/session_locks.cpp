#include "uinput/session_locks.h"

#include <signal.h>

#include <array>
#include <vector>

namespace kantrell {

bool& lockOf(LockPair& pair, Lock lock) { return lock == Lock::caps ? pair.caps : pair.num; }
bool lockOf(const LockPair& pair, Lock lock) { return lock == Lock::caps ? pair.caps : pair.num; }

LockPair turned(LockPair pair, Lock lock) {
  lockOf(pair, lock) = !lockOf(pair, lock);
  return pair;
}

KeyAsk& askOf(LockAsk& ask, Lock lock) { return lock == Lock::caps ? ask.caps : ask.num; }
KeyAsk askOf(const LockAsk& ask, Lock lock) { return lock == Lock::caps ? ask.caps : ask.num; }

bool asksAnything(const LockAsk& ask) {
  return ask.num != KeyAsk::leave || ask.caps != KeyAsk::leave;
}

namespace {

constexpr std::array<Lock, 2> kTurnedLocks = {Lock::num, Lock::caps};

KeyAsk askOfWord(const Text& word) {
  if (textEquals(word, u"on")) return KeyAsk::on;
  if (textEquals(word, u"off")) return KeyAsk::off;
  return KeyAsk::leave;
}

// Every signal that can be held (all but SIGKILL and SIGSTOP) waits while it lives: a stop in the
// middle of a pair of presses, or between a press and its answer, would leave a key turned that
// the run meant to turn back, or a state nobody confirmed.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    held_ = pthread_sigmask(SIG_BLOCK, &all, &before_) == 0;
  }
  ~SignalsHeld() {
    if (held_) pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_ = {};
  bool held_ = false;
};

class Run {
 public:
  Run(InputKernel& kernel, const AnswerBounds& bounds, const std::function<bool()>& mayPress,
      const Settled& settled)
      : kernel_(kernel), bounds_(bounds), mayPress_(mayPress), settled_(settled) {}

  LockReport set(LockAsk ask);

 private:
  // The LEDs written since the last look, without waiting.
  void catchUp() { apply(kernel_.readWrites(0)); }
  void apply(const std::vector<LedWrite>& writes);
  // Reads writes until `done` holds or the press bound has passed; whether it holds.
  template <typename Done>
  bool waitFor(Done done);
  // One press of the key; false when it must not be made (the session changed).
  bool press(Lock lock);
  // Presses the key and waits until the keyboard shows the state it showed before, turned.
  bool pressAndConfirm(Lock lock);
  // With nothing written yet and keyboards that show a lock on: one press, whose answer tells
  // which of the ways of keeping the state the compositor has and what the state was.
  bool probe(const LockPair& shown, const LockAsk& ask);
  std::optional<Lock> probeKey(const LockPair& shown, const LockAsk& ask) const;
  LockReport stop(LockOutcome outcome) {
    report_.outcome = outcome;
    return report_;
  }

  InputKernel& kernel_;
  const AnswerBounds& bounds_;
  const std::function<bool()>& mayPress_;
  const Settled& settled_;
  LockReport report_;
  std::optional<SignalsHeld> signalsHeld_;
  LockPair view_;  // what the virtual keyboard shows: the compositor's last write to it
  std::vector<LedWrite> writes_;  // every write, in order
  std::optional<LockPair> held_;
};

void Run::apply(const std::vector<LedWrite>& writes) {
  for (const LedWrite& write : writes) {
    view_ = write.locks;
    writes_.push_back(write);
  }
}

template <typename Done>
bool Run::waitFor(Done done) {
  const std::uint64_t deadline = kernel_.nowMs() + bounds_.pressMs;
  for (;;) {
    if (done()) return true;
    const std::uint64_t now = kernel_.nowMs();
    if (now >= deadline) return false;
    apply(kernel_.readWrites(static_cast<std::uint32_t>(deadline - now)));
  }
}

bool Run::press(Lock lock) {
  if (!mayPress_()) return false;
  if (!signalsHeld_) signalsHeld_.emplace();
  kernel_.tapKey(lock);
  ++report_.presses;
  return true;
}

bool Run::pressAndConfirm(Lock lock) {
  const LockPair expected = turned(view_, lock);
  if (!press(lock)) return false;
  if (!waitFor([&] { return view_ == expected; })) {
    report_.outcome = LockOutcome::unanswered;
    report_.key = lock;
    return false;
  }
  return true;
}

std::optional<Lock> Run::probeKey(const LockPair& shown, const LockAsk& ask) const {
  // A key whose answer cannot be mistaken for a compositor's first write of the shown state,
  // and, where possible, one the run turns anyway.
  std::optional<Lock> key;
  for (const Lock lock : kTurnedLocks) {
    if (lockOf(*held_, lock) || turned(LockPair{}, lock) == shown) continue;
    const KeyAsk wanted = askOf(ask, lock);
    const bool turnsAnyway = (wanted == KeyAsk::on && !lockOf(shown, lock)) ||
                             (wanted == KeyAsk::off && lockOf(shown, lock));
    if (!key || turnsAnyway) key = lock;
    if (turnsAnyway) break;
  }
  return key;
}

bool Run::probe(const LockPair& shown, const LockAsk& ask) {
  const std::optional<Lock> key = probeKey(shown, ask);
  if (!key) {
    report_.outcome = LockOutcome::stateUnknown;
    return false;
  }
  const Lock lock = *key;
  const std::size_t before = writes_.size();
  if (!press(lock)) return false;
  // The compositor's first write tells it all: the shown state is the seat's, about to turn (one
  // state per seat); all off is this keyboard's own (one state per keyboard), which the press
  // makes the session's; the key alone is the answer itself (KWin, which wrote nothing while
  // every lock was off: the keyboards' LED is one it never wrote).
  std::optional<LockPair> expected;
  const bool answered = waitFor([&] {
    if (writes_.size() == before) return false;
    const LockPair first = writes_[before].locks;
    if (!expected) {
      if (first == turned(LockPair{}, lock)) {
        report_.before = LockPair{};
        expected = first;
      } else if (first == shown) {
        report_.before = shown;
        expected = turned(shown, lock);
      } else if (first == LockPair{}) {
        report_.before = shown;
        expected = turned(LockPair{}, lock);
      } else {
        return true;  // no way of keeping the state writes this
      }
    }
    return view_ == *expected;
  });
  if (!answered || !expected || view_ != *expected) {
    report_.outcome = LockOutcome::unanswered;
    report_.key = lock;
    return false;
  }
  return true;
}

LockReport Run::set(LockAsk ask) {
  // A key held down is left alone: read once, before anything is made.
  held_ = asksAnything(ask) ? kernel_.keysHeld().value_or(LockPair{}) : LockPair{};
  report_.numHeld = held_->num && ask.num != KeyAsk::leave;
  report_.capsHeld = held_->caps && ask.caps != KeyAsk::leave;
  for (const Lock lock : kTurnedLocks) {
    if (lockOf(*held_, lock)) askOf(ask, lock) = KeyAsk::leave;
  }
  if (!asksAnything(ask)) return report_;

  // Read before the keyboard is made, whose LEDs set every keyboard's to the console's.
  const std::optional<LockPair> shown = kernel_.keyboardLeds();
  switch (kernel_.createKeyboard()) {
    case DeviceOutcome::created:
      break;
    case DeviceOutcome::noAccess:
      return stop(LockOutcome::noAccess);
    case DeviceOutcome::noUinput:
      return stop(LockOutcome::noUinput);
    case DeviceOutcome::failed:
      return stop(LockOutcome::setupFailed);
  }
  struct Removal {
    InputKernel& kernel;
    const LockReport& report;
    const Settled& settled;
    ~Removal() {
      // A press makes the compositor write the new state to every keyboard; without one, the
      // other keyboards show what the console's LEDs made of them.
      if (report.presses == 0) kernel.restoreKeyboardLeds();
      if (settled) settled(report);
      kernel.destroyKeyboard();
    }
  } removal{kernel_, report_, settled_};

  const std::uint64_t made = kernel_.nowMs();
  if (!kernel_.waitUntilTaken(bounds_.pickupMs)) return stop(LockOutcome::noCompositor);
  report_.pickupMs = kernel_.nowMs() - made;
  catchUp();
  if (writes_.empty() && shown && *shown != LockPair{} && !probeKey(*shown, ask)) {
    // No key to ask with (the one that could be is held): every compositor writes a new keyboard
    // where a lock is on, but KWin over an LED it never wrote, so its write is waited for.
    const std::uint64_t deadline = made + bounds_.pickupMs;
    while (writes_.empty() && kernel_.nowMs() < deadline) {
      apply(kernel_.readWrites(static_cast<std::uint32_t>(deadline - kernel_.nowMs())));
    }
  }
  const bool written = !writes_.empty();

  // The session's state now, and whether this keyboard's own state is it (a press then turns
  // just the key pressed) or all off beside it (one state per keyboard: the first press makes
  // this keyboard's state, turned, the session's).
  LockPair session;
  if (written && view_ != LockPair{}) {
    // Only a compositor that keeps one state per seat writes a new keyboard a lock on; one that
    // keeps a state per keyboard writes it only once it has copied the session's to it.
    session = view_;
  } else if (!shown) {
    return stop(LockOutcome::stateUnknown);
  } else if (*shown == LockPair{} || written) {
    session = *shown;
  } else {
    // Nothing written and a lock shown on: either KWin with every lock off (it wrote the
    // keyboards nothing, and their LED is one from before, the firmware's or the console's) or a
    // compositor that has not written yet.
    if (!probe(*shown, ask)) return report_;
    session = view_;
  }
  if (!report_.before) report_.before = session;

  LockPair target = *report_.before;
  for (const Lock lock : kTurnedLocks) {
    const KeyAsk wanted = askOf(ask, lock);
    if (wanted != KeyAsk::leave) lockOf(target, lock) = wanted == KeyAsk::on;
  }
  // Nothing, where the session is as asked (one state per keyboard: any press would turn the
  // group's keys for a moment). Else each key this keyboard shows other than asked; where every
  // key shows as asked, a pair of presses of a key that is on makes this keyboard's state the
  // session's.
  std::vector<Lock> plan;
  for (const Lock lock : kTurnedLocks) {
    if (session != target && lockOf(view_, lock) != lockOf(target, lock)) plan.push_back(lock);
  }
  if (plan.empty() && session != target) {
    const Lock lock = lockOf(session, Lock::num) && !held_->num ? Lock::num : Lock::caps;
    plan = {lock, lock};
  }
  for (const Lock lock : plan) {
    if (!pressAndConfirm(lock)) {
      if (report_.outcome == LockOutcome::done) report_.outcome = LockOutcome::sessionChanged;
      return report_;
    }
  }
  report_.after = report_.presses > 0 ? view_ : session;
  return report_;
}

}  // namespace

LockAsk lockAskOf(const LockRequest& request) {
  return LockAsk{askOfWord(request.numWord), askOfWord(request.capsWord)};
}

LockReport setSessionLocks(InputKernel& kernel, const LockAsk& ask, const AnswerBounds& bounds,
                           const std::function<bool()>& mayPress, const Settled& settled) {
  Run run(kernel, bounds, mayPress, settled);
  return run.set(ask);
}

}  // namespace kantrell
