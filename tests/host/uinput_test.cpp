// The virtual keyboard's closed loop against a simulated session: when the compositor picks the
// device up, which LEDs it writes back and when, and what it does with each press.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "uinput/uinput_keyboard.h"

namespace kantrell {
namespace {

// A session's input layer: the kernel's rules that a device hears only the LEDs that change and
// keeps at most 16 of them unread (more overwrite them), a compositor that takes the device after
// a while and writes the LEDs at every change, and a clock that moves only while kantrell waits.
class FakeSession final : public InputKernel {
 public:
  DeviceOutcome outcome = DeviceOutcome::created;
  // wlroots: each keyboard keeps its own state, a new one starts with no locks, and a group of
  // keyboards takes the state of the one that changed last. Otherwise one state per seat.
  bool perKeyboardState = false;
  std::optional<std::uint64_t> pickupAfterMs = 150;  // empty: no compositor takes the device
  std::uint64_t answerAfterMs = 8;
  bool answersPresses = true;
  Leds session;  // what the session's keyboards show
  std::map<Lock, bool> held;
  bool keysVisible = true;

  std::uint64_t now = 0;
  std::uint64_t pickedUpAt = 0;
  std::vector<std::pair<std::uint64_t, Lock>> taps;  // taken or lost
  std::vector<bool> answerPendingAtTap;              // a press before the last was answered
  std::vector<bool> stopsHeldAtTap;                  // SIGTERM held back during the press
  bool exists = false;
  int destroyed = 0;

  DeviceOutcome createKeyboard() override {
    if (outcome != DeviceOutcome::created) return outcome;
    exists = true;
    if (pickupAfterMs) {
      pickedUpAt = now + *pickupAfterMs;
      // wlroots writes the new keyboard's own state, not the seat's.
      writes_.push_back({pickedUpAt, perKeyboardState ? Leds{} : session, false});
    }
    return outcome;
  }
  void destroyKeyboard() override {
    exists = false;
    ++destroyed;
  }
  void writeLeds(const Leds& leds) override { deviceLeds_ = leds; }
  void tapKey(Lock lock) override {
    taps.push_back({now, lock});
    answerPendingAtTap.push_back(std::any_of(writes_.begin(), writes_.end(),
                                             [](const Write& write) { return write.answer; }));
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    stopsHeldAtTap.push_back(sigismember(&mask, SIGTERM) == 1);
    if (!pickupAfterMs || now < pickedUpAt) return;  // the compositor has not opened it yet
    if (lock == Lock::scroll) return;                // no lock action in the keymap
    if (perKeyboardState) {
      ledOf(own_, lock) = !ledOf(own_, lock);
      session = own_;
    } else {
      ledOf(session, lock) = !ledOf(session, lock);
    }
    if (answersPresses) writes_.push_back({now + answerAfterMs, session, true});
  }
  std::vector<LedChange> readLeds(std::uint32_t timeoutMs) override {
    // What the session wrote before now waits in the kernel's buffer; else the next write, if
    // it comes in time.
    std::vector<LedChange> changes = changesUpTo(now);
    if (!changes.empty()) return changes;
    const auto next = std::min_element(writes_.begin(), writes_.end(),
                                       [](const Write& a, const Write& b) { return a.at < b.at; });
    if (next == writes_.end() || next->at > now + timeoutMs) {
      now += timeoutMs;
      return {};
    }
    now = std::max(now, next->at);
    return changesUpTo(now);
  }
  std::uint64_t nowMs() override { return now; }
  std::optional<bool> keyHeld(Lock lock) override {
    if (!keysVisible) return std::nullopt;
    return held[lock];
  }

  // The user presses a key on a physical keyboard at `at`.
  void userToggles(Lock lock, std::uint64_t at) {
    ledOf(session, lock) = !ledOf(session, lock);
    writes_.push_back({at, session, false});
  }

 private:
  struct Write {
    std::uint64_t at;
    Leds leds;
    bool answer;  // to one of kantrell's presses
  };

  // The changes the writes up to `until` made, in their order, as the device's buffer holds them.
  std::vector<LedChange> changesUpTo(std::uint64_t until) {
    std::stable_sort(writes_.begin(), writes_.end(),
                     [](const Write& a, const Write& b) { return a.at < b.at; });
    std::vector<LedChange> changes;
    while (!writes_.empty() && writes_.front().at <= until) {
      for (const Lock lock : kLocksInOrder) {
        if (ledOf(deviceLeds_, lock) != ledOf(writes_.front().leds, lock)) {
          ledOf(deviceLeds_, lock) = ledOf(writes_.front().leds, lock);
          changes.push_back({lock, ledOf(deviceLeds_, lock)});
        }
      }
      writes_.erase(writes_.begin());
    }
    // uinput's buffer is a ring of 16 with no overflow mark: 16 unread changes read as none, 17
    // as the last one.
    constexpr std::size_t kBuffer = 16;
    changes.erase(changes.begin(),
                  changes.end() - static_cast<std::ptrdiff_t>(changes.size() % kBuffer));
    return changes;
  }

  Leds deviceLeds_;
  Leds own_;
  std::vector<Write> writes_;
};

LockRequest requestOf(const char16_t* num, const char16_t* scroll, const char16_t* caps) {
  LockRequest request;
  request.numWord = num;
  request.scrollWord = scroll;
  request.capsWord = caps;
  return request;
}

TEST(UinputKeyboardTest, SetsWhatTheWordsAskInBothKindsOfSession) {
  struct Row {
    bool perKeyboardState;
    Leds from;
    const char16_t* num;
    const char16_t* caps;
    bool wantNum, wantCaps;
  };
  for (const Row& row : {
           Row{false, {false, true, false}, u"on", u"off", true, false},
           Row{false, {true, false, false}, u"off", u"on", false, true},
           Row{false, {true, true, false}, u"on", u"on", true, true},
           Row{false, {true, true, false}, u"x", u"", true, true},  // left alone
           Row{true, {false, true, false}, u"on", u"off", true, false},
           Row{true, {true, false, false}, u"off", u"on", false, true},
           Row{true, {true, true, false}, u"on", u"on", true, true},
       }) {
    FakeSession session;
    session.perKeyboardState = row.perKeyboardState;
    session.session = row.from;
    {
      UinputKeyboard keyboard(session);
      ASSERT_EQ(keyboard.connect(), Readiness::ready);
      syncLockKeys(keyboard, requestOf(row.num, u"", row.caps));
    }
    EXPECT_EQ(session.session.num, row.wantNum) << row.perKeyboardState;
    EXPECT_EQ(session.session.caps, row.wantCaps) << row.perKeyboardState;
    EXPECT_FALSE(session.exists) << "the device is removed at the end";
    ASSERT_FALSE(session.taps.empty());
    EXPECT_GE(session.taps.front().first, session.pickedUpAt) << "no key before the answer";
  }
}

TEST(UinputKeyboardTest, NothingBeforeTheFirstReadThenTwoNumLockPressesThenWhatDiffers) {
  FakeSession session;
  session.session = {true, false, false};
  UinputKeyboard keyboard(session);
  ASSERT_EQ(keyboard.connect(), Readiness::ready);
  EXPECT_TRUE(session.taps.empty()) << "no key is pressed before the wait";
  EXPECT_EQ(keyboard.read(Lock::num), LockState::on);
  EXPECT_EQ(session.taps.size(), 2u);
  EXPECT_EQ(session.session.num, true) << "two presses leave Num Lock as it was";
  syncLockKeys(keyboard, requestOf(u"on", u"on", u"on"));
  ASSERT_EQ(session.taps.size(), 3u);
  EXPECT_EQ(session.taps.back().second, Lock::caps);
}

TEST(UinputKeyboardTest, AfterAnUnansweredPressNoKeyIsReadOrPressed) {
  FakeSession session;
  session.answersPresses = false;
  const AnswerBounds bounds;
  UinputKeyboard keyboard(session, bounds);
  ASSERT_EQ(keyboard.connect(), Readiness::ready);
  const std::uint64_t readAt = session.now;
  syncLockKeys(keyboard, requestOf(u"on", u"on", u"on"));
  EXPECT_EQ(session.taps.size(), 1u) << "the first settling press only";
  EXPECT_EQ(session.now - readAt, bounds.pressMs) << "waited exactly the bound, once";
  EXPECT_EQ(keyboard.unanswered(), Lock::num);
  EXPECT_EQ(keyboard.read(Lock::caps), LockState::unknown);
  const std::string line = unansweredLine(Lock::num, bounds);
  EXPECT_EQ(line.rfind("kantrell: ", 0), 0u) << line;
  EXPECT_NE(line.find("Num Lock may have changed"), std::string::npos) << line;
}

TEST(UinputKeyboardTest, HeldKeysAndScrollLockAreLeftAlone) {
  FakeSession session;
  session.held[Lock::caps] = true;
  UinputKeyboard keyboard(session);
  ASSERT_EQ(keyboard.connect(), Readiness::ready);
  EXPECT_EQ(keyboard.read(Lock::caps), LockState::held);
  EXPECT_EQ(keyboard.read(Lock::num), LockState::off);
  EXPECT_EQ(keyboard.read(Lock::scroll), LockState::unknown);
  const std::size_t settled = session.taps.size();
  syncLockKeys(keyboard, requestOf(u"x", u"on", u"on"));
  EXPECT_EQ(session.taps.size(), settled);

  // Where no keyboard's keys can be read, a key counts as released.
  session.keysVisible = false;
  EXPECT_EQ(keyboard.read(Lock::caps), LockState::off);
}

// A change the wait did not read (it came as the wait ended) is read before the first press,
// whose answer it would otherwise seem to be.
TEST(UinputKeyboardTest, AKeyTheUserPressesAsTheWaitEndsIsReadAsItIsNow) {
  for (const Lock lock : {Lock::caps, Lock::num}) {
    FakeSession session;
    UinputKeyboard keyboard(session);
    ASSERT_EQ(keyboard.connect(), Readiness::ready);
    session.userToggles(lock, session.now + 1000);
    session.now += 2000;  // the wait, over before the LEDs were read
    EXPECT_EQ(keyboard.read(lock), LockState::on);
    syncLockKeys(keyboard,
                 lock == Lock::num ? requestOf(u"on", u"", u"") : requestOf(u"", u"", u"on"));
    EXPECT_TRUE(ledOf(session.session, lock));
    for (std::size_t tap = 0; tap < session.taps.size(); ++tap) {
      EXPECT_FALSE(session.answerPendingAtTap[tap]) << "press " << tap;
    }
  }
}

// Keys the user toggles while kantrell waits: each press still waits for the answer to the one
// before (an earlier change read during a press is no answer to it), and the wait keeps up with
// the LEDs however often they change, where the kernel would keep only the last 16 changes.
TEST(UinputKeyboardTest, KeysTheUserTogglesDuringTheWaitAreNoAnswerAndNoneIsLost) {
  struct Row {
    const char* why;
    int capsToggles;  // after one Num Lock toggle
    const char16_t* num;
  };
  for (const Row& row : {
           Row{"one change", 0, u"on"},
           Row{"one change", 0, u"off"},
           Row{"more changes than the kernel keeps", 16, u"on"},
           Row{"more changes than the kernel keeps", 16, u"off"},
       }) {
    FakeSession session;
    UinputKeyboard keyboard(session);
    ASSERT_EQ(keyboard.connect(), Readiness::ready);
    session.userToggles(Lock::num, session.now + 100);
    for (int toggle = 0; toggle < row.capsToggles; ++toggle) {
      session.userToggles(Lock::caps, session.now + 200 + 10 * static_cast<unsigned>(toggle));
    }
    LedFollowingTimer wait(keyboard);
    Delay(wait).delayMs(2000);
    EXPECT_GE(session.now, 2000u) << row.why << ": the whole wait";
    EXPECT_TRUE(session.taps.empty()) << row.why << ": nothing pressed during the wait";

    syncLockKeys(keyboard, requestOf(row.num, u"", u""));
    EXPECT_FALSE(keyboard.unanswered().has_value()) << row.why;
    EXPECT_EQ(session.session.num, std::u16string(row.num) == u"on") << row.why;
    for (std::size_t tap = 0; tap < session.taps.size(); ++tap) {
      EXPECT_FALSE(session.answerPendingAtTap[tap]) << row.why << ", press " << tap;
    }
  }
}

// A stop (SIGTERM from a unit, SIGHUP at log-out) between the two settling presses would leave
// Num Lock turned: the stop signals wait until both are answered, and only then.
TEST(UinputKeyboardTest, StopSignalsWaitForTheSettlingPressesOnly) {
  FakeSession session;
  UinputKeyboard keyboard(session);
  ASSERT_EQ(keyboard.connect(), Readiness::ready);
  syncLockKeys(keyboard, requestOf(u"", u"", u"on"));
  ASSERT_EQ(session.taps.size(), 3u);
  EXPECT_EQ(session.stopsHeldAtTap, (std::vector<bool>{true, true, false}));
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  EXPECT_EQ(sigismember(&mask, SIGTERM), 0) << "held back no longer";
}

TEST(UinputKeyboardTest, RefusesWithoutADeviceOrAnAnswerAndChangesNothing) {
  struct Row {
    const char* why;
    DeviceOutcome outcome;
    bool pickedUp;
    Readiness readiness;
  };
  for (const Row& row : {
           Row{"no access", DeviceOutcome::noAccess, true, Readiness::noAccess},
           Row{"no uinput", DeviceOutcome::noUinput, true, Readiness::noUinput},
           Row{"set-up failed", DeviceOutcome::failed, true, Readiness::failed},
           Row{"no compositor", DeviceOutcome::created, false, Readiness::noAnswer},
       }) {
    FakeSession session;
    session.outcome = row.outcome;
    if (!row.pickedUp) session.pickupAfterMs.reset();
    session.session = {true, false, false};
    const AnswerBounds bounds;
    UinputKeyboard keyboard(session, bounds);
    EXPECT_EQ(keyboard.connect(), row.readiness) << row.why;
    EXPECT_FALSE(session.exists) << row.why;
    if (row.pickedUp) continue;
    EXPECT_TRUE(session.taps.empty()) << row.why;
    EXPECT_EQ(session.now, bounds.pickupMs) << "waited exactly the bound";
  }
}

TEST(UinputKeyboardTest, ARefusalIsOneLineThatSaysWhatWouldWork) {
  struct Row {
    Readiness readiness;
    std::string says;
  };
  for (const Row& row : {
           Row{Readiness::noAccess, "70-kantrell-uinput.rules"},
           Row{Readiness::noUinput, "modprobe uinput"},
           Row{Readiness::failed, "/dev/uinput"},
           Row{Readiness::noAnswer, "within 10 s"},
       }) {
    const std::string refusal = refusalFor(row.readiness, AnswerBounds{});
    EXPECT_EQ(refusal.rfind("kantrell: ", 0), 0u) << refusal;
    EXPECT_NE(refusal.find(row.says), std::string::npos) << refusal;
    for (const char c : refusal) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << refusal;
  }
}

}  // namespace
}  // namespace kantrell
