// The closed loop of a Wayland session's lock keys against simulated compositors: how each keeps
// the lock state, what it writes to a new keyboard and when, what it does with each press, and
// the kernel's rules (an LED write that changes nothing reaches no one; a key pressed before the
// compositor has read the new device is discarded with what was there).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "uinput/lock_protocol.h"
#include "uinput/session_locks.h"

namespace kantrell {
namespace {

// How a compositor keeps the lock state and writes a keyboard's LEDs.
enum class Model {
  seatSyncing,  // one state per seat, written to every keyboard it takes and at every change
  seatCaching,  // one state per seat, written only where its record of a keyboard (all off at
                // first) differs: nothing at all while every lock is off
  perKeyboard,  // one state per keyboard: a new one starts all off and is written that, and the
                // group takes the state of the keyboard that changed last
};

std::string nameOf(Model model) {
  switch (model) {
    case Model::seatSyncing:
      return "seat-syncing";
    case Model::seatCaching:
      return "seat-caching";
    case Model::perKeyboard:
      break;
  }
  return "per-keyboard";
}

LockPair pairOf(const std::string& bits) { return LockPair{bits[0] == '1', bits[1] == '1'}; }
std::string bitsOf(const LockPair& pair) {
  return std::string(pair.num ? "1" : "0") + (pair.caps ? "1" : "0");
}

// A session with one physical keyboard and a compositor of the given model. The clock moves only
// while kantrell waits; the compositor opens (and drains) the new keyboard at `openAt` and adds it
// (writing its LEDs at pick-up) at `addAt`; it handles a press `answerMs` after it is made.
class SimulatedSession final : public InputKernel {
 public:
  Model model = Model::seatSyncing;
  LockPair session;          // the seat's state (per keyboard: the physical keyboard's own)
  LockPair shownByKeyboard;  // the physical keyboard's LEDs
  // What the compositor last wrote to the physical keyboard, as it remembers it: a compositor that
  // writes only where this differs leaves an LED nobody wrote (the firmware's) as it is.
  LockPair writtenToKeyboard;
  LockPair console;  // the Linux console's LEDs, which a new keyboard's LEDs take
  bool keyboardShowsLeds = true;
  bool keyboardsDisagree = false;
  std::optional<std::uint64_t> openAt = 40;  // empty: no compositor takes the keyboard
  std::uint64_t addAt = 60;
  std::uint64_t answerMs = 5;
  bool answersPresses = true;
  LockPair held;
  DeviceOutcome outcome = DeviceOutcome::created;

  std::uint64_t now = 0;
  bool exists = false;
  int created = 0;
  int destroyed = 0;
  struct Tap {
    std::uint64_t at;
    Lock lock;
    bool lost;
    bool earlierUnanswered;
    bool signalsHeld;
  };
  std::vector<Tap> taps;

  DeviceOutcome createKeyboard() override {
    if (outcome != DeviceOutcome::created) return outcome;
    exists = true;
    // The kernel's keyboard LED triggers take in the new keyboard's LEDs, and set every
    // keyboard's to the console's.
    shownByKeyboard = console;
    ++created;
    device_ = Bits{{false, false}, true};
    ownCache_ = LockPair{};
    own_ = LockPair{};
    if (openAt) at(*openAt + (addAt > *openAt ? addAt - *openAt : 0), [this] { pickUp(); });
    return outcome;
  }
  void destroyKeyboard() override {
    exists = false;
    ++destroyed;
  }
  bool waitUntilTaken(std::uint32_t timeoutMs) override {
    // Taken once the compositor has read the device (its draining read) or written it.
    if (openAt && *openAt <= now + timeoutMs) {
      now = std::max(now, *openAt);
      return true;
    }
    now += timeoutMs;
    return false;
  }
  void tapKey(Lock lock) override {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    const bool lost = !openAt || now < *openAt;
    taps.push_back({now, lock, lost, pendingTaps_ > 0, sigismember(&mask, SIGTERM) == 1});
    if (lost || !answersPresses) return;
    ++pendingTaps_;
    // Handled in order, after the device was added.
    const std::uint64_t handled = std::max(now, std::max(addAt, lastHandled_)) + answerMs;
    lastHandled_ = handled;
    at(handled, [this, lock] {
      --pendingTaps_;
      press(lock);
    });
  }
  std::vector<LedWrite> readWrites(std::uint32_t timeoutMs) override {
    runUntil(now);
    if (writes_.empty()) {
      const std::uint64_t until = now + timeoutMs;
      while (writes_.empty() && !events_.empty() && events_.begin()->first <= until) {
        now = std::max(now, events_.begin()->first);
        runUntil(now);
      }
      if (writes_.empty()) now = until;
    }
    std::vector<LedWrite> out;
    out.swap(writes_);
    return out;
  }
  std::uint64_t nowMs() override { return now; }
  std::optional<LockPair> keyboardLeds() override {
    readBefore_ = shownByKeyboard;
    if (!keyboardShowsLeds || keyboardsDisagree) return std::nullopt;
    return shownByKeyboard;
  }
  void restoreKeyboardLeds() override {
    if (readBefore_ && shownByKeyboard != *readBefore_) shownByKeyboard = *readBefore_;
  }
  std::optional<LockPair> keysHeld() override { return held; }

  // The user presses a lock key on the physical keyboard at the given time.
  void userPressesAt(std::uint64_t when, Lock lock) {
    at(when, [this, lock] {
      if (model == Model::perKeyboard) {
        session = turned(session, lock);
        toKeyboard(session);
        if (exists && added_) copyToVirtual(session);
      } else {
        session = turned(session, lock);
        writeEverywhere();
      }
    });
  }

 private:
  struct Bits {
    LockPair locks;
    bool markers = false;
  };

  void at(std::uint64_t when, std::function<void()> what) {
    events_.emplace(when, std::move(what));
  }
  void runUntil(std::uint64_t until) {
    while (!events_.empty() && events_.begin()->first <= until) {
      auto what = std::move(events_.begin()->second);
      events_.erase(events_.begin());
      what();
    }
  }
  // A libinput write of all LEDs into the virtual keyboard: the markers go off, and it reaches
  // kantrell only when some LED changes.
  void writeVirtual(const LockPair& locks) {
    if (!exists) return;
    const bool changes = device_.locks != locks || device_.markers;
    if (changes) writes_.push_back({locks, device_.markers});
    device_ = Bits{locks, false};
  }
  void pickUp() {
    if (!exists) return;
    added_ = true;
    switch (model) {
      case Model::seatSyncing:
        writeVirtual(session);
        shownByKeyboard = session;
        writtenToKeyboard = session;
        break;
      case Model::seatCaching:
        if (session != ownCache_) {
          writeVirtual(session);
          ownCache_ = session;
        }
        break;
      case Model::perKeyboard:
        writeVirtual(LockPair{});
        ownCache_ = LockPair{};
        own_ = LockPair{};
        break;
    }
  }
  // A write to the physical keyboard, where the compositor's record of it differs (mutter writes
  // every keyboard anyway).
  void toKeyboard(const LockPair& leds) {
    if (model != Model::seatSyncing && writtenToKeyboard == leds) return;
    shownByKeyboard = leds;
    writtenToKeyboard = leds;
  }
  void writeEverywhere() {
    toKeyboard(session);
    if (!exists || !added_) return;
    if (model == Model::seatCaching && ownCache_ == session) return;
    ownCache_ = session;
    writeVirtual(session);
  }
  // wlroots: the group's LEDs to each member whose record differs.
  void groupLeds(const LockPair& leds) {
    toKeyboard(leds);
    if (ownCache_ != leds) {
      ownCache_ = leds;
      writeVirtual(leds);
    }
  }
  void copyToVirtual(const LockPair& state) {
    own_ = state;
    groupLeds(state);
  }
  void press(Lock lock) {
    if (lock == Lock::scroll) return;  // no lock action in the keymap
    if (model != Model::perKeyboard) {
      session = turned(session, lock);
      writeEverywhere();
      return;
    }
    // The group keyboard handles the key first, with the group's state; then the virtual
    // keyboard's own state changes, and the group takes it.
    groupLeds(turned(session, lock));
    own_ = turned(own_, lock);
    session = own_;
    groupLeds(session);
  }

  std::multimap<std::uint64_t, std::function<void()>> events_;
  std::vector<LedWrite> writes_;
  Bits device_;
  LockPair ownCache_;
  LockPair own_;
  bool added_ = false;
  std::optional<LockPair> readBefore_;
  int pendingTaps_ = 0;
  std::uint64_t lastHandled_ = 0;
};

LockAsk askOfWords(const std::string& num, const std::string& caps) {
  const auto one = [](const std::string& word) {
    return word == "on" ? KeyAsk::on : word == "off" ? KeyAsk::off : KeyAsk::leave;
  };
  return LockAsk{one(num), one(caps)};
}

// What the asker would be told, and when.
struct Answer {
  int count = 0;
  bool keyboardThere = false;
  std::string shown;  // what the physical keyboard showed then
  LockReport report;
};

LockReport run(
    SimulatedSession& session, const LockAsk& ask,
    const std::function<bool()>& mayPress = [] { return true; }, Answer* answer = nullptr) {
  const Settled settled = [&](const LockReport& report) {
    if (answer == nullptr) return;
    ++answer->count;
    answer->keyboardThere = session.exists;
    answer->shown = bitsOf(session.shownByKeyboard);
    answer->report = report;
  };
  return setSessionLocks(session, ask, AnswerBounds{}, mayPress, settled);
}

std::string expected(const std::string& start, const std::string& num, const std::string& caps) {
  std::string end = start;
  if (num == "on" || num == "off") end[0] = num == "on" ? '1' : '0';
  if (caps == "on" || caps == "off") end[1] = caps == "on" ? '1' : '0';
  return end;
}

// Every way of keeping the state, every start state, the pick-up write before and after the
// keyboard is known to be taken, and words that turn one key beside one left alone, both, none.
TEST(SessionLocksTest, EndsAsAskedWithKeysLeftAloneAsTheyWereUnderEveryModel) {
  const std::vector<std::pair<std::string, std::string>> asks = {
      {"on", "x"},  {"off", "x"},   {"x", "on"},   {"x", "off"},
      {"on", "on"}, {"off", "off"}, {"on", "off"}, {"off", "on"}};
  for (const Model model : {Model::seatSyncing, Model::seatCaching, Model::perKeyboard}) {
    for (const std::string start : {"00", "01", "10", "11"}) {
      for (const std::uint64_t addAt : {std::uint64_t{30}, std::uint64_t{400}}) {
        for (const auto& [num, caps] : asks) {
          SimulatedSession session;
          session.model = model;
          session.session = pairOf(start);
          session.shownByKeyboard = session.session;
          session.writtenToKeyboard = session.session;
          session.console = pairOf(start == "11" ? "00" : "11");
          session.addAt = addAt;  // 30: written before it is known to be taken; 400: after
          Answer answer;
          const LockReport report = run(
              session, askOfWords(num, caps), [] { return true; }, &answer);
          const std::string where = nameOf(model) + " from " + start + " added at " +
                                    std::to_string(addAt) + ": " + num + " x " + caps;
          // The keyboard shows the state, whatever the console's LEDs made of it meanwhile.
          EXPECT_EQ(bitsOf(session.shownByKeyboard), expected(start, num, caps)) << where;
          EXPECT_EQ(report.outcome, LockOutcome::done) << where;
          EXPECT_EQ(bitsOf(session.session), expected(start, num, caps)) << where;
          ASSERT_TRUE(report.before && report.after) << where;
          EXPECT_EQ(bitsOf(*report.before), start) << where;
          EXPECT_EQ(bitsOf(*report.after), expected(start, num, caps)) << where;
          EXPECT_EQ(session.destroyed, 1) << where;
          // A session already as asked, whose state the compositor has shown, is not touched:
          // under wlroots any press on the virtual keyboard turns the group's keys for a moment.
          // (Where nothing is written yet and a keyboard shows a lock on, one press asks.)
          if (expected(start, num, caps) == start && addAt < 40) {
            EXPECT_TRUE(session.taps.empty()) << where;
          }
          // Answered once, with the keys as they stay, before the keyboard is removed.
          EXPECT_EQ(answer.count, 1) << where;
          EXPECT_TRUE(answer.keyboardThere) << where;
          EXPECT_EQ(answer.shown, expected(start, num, caps)) << where;
          EXPECT_EQ(answer.report.after, report.after) << where;
          for (const auto& tap : session.taps) {
            EXPECT_FALSE(tap.lost) << where;
            EXPECT_FALSE(tap.earlierUnanswered) << where;
            EXPECT_TRUE(tap.signalsHeld) << where;
          }
        }
      }
    }
  }
}

// KWin writes nothing to any keyboard while every lock is off: a keyboard's LED can still show
// what the firmware or the console lit before the session began.
TEST(SessionLocksTest, AnLedNoCompositorWroteIsNotTakenForTheSessionsState) {
  for (const std::string shown : {"10", "01", "11"}) {
    for (const auto& [num, caps] :
         std::vector<std::pair<std::string, std::string>>{{"on", "x"}, {"x", "on"}, {"off", "x"}}) {
      SimulatedSession session;
      session.model = Model::seatCaching;
      session.shownByKeyboard = pairOf(shown);
      const LockReport report = run(session, askOfWords(num, caps));
      const std::string where = "LED " + shown + ": " + num + " x " + caps;
      EXPECT_EQ(report.outcome, LockOutcome::done) << where;
      EXPECT_EQ(bitsOf(session.session), expected("00", num, caps)) << where;
      ASSERT_TRUE(report.before) << where;
      EXPECT_EQ(bitsOf(*report.before), "00") << where;
    }
  }
}

TEST(SessionLocksTest, NothingIsPressedWhereTheStateBeforeCannotBeTold) {
  struct Case {
    std::string what;
    Model model;
    std::string start;
    bool showsLeds;
    bool disagree;
    std::uint64_t addAt;
    bool done;  // where the compositor's own write tells the state
  };
  const std::vector<Case> cases = {
      // A lock on, written to the keyboard at pick-up: only a per-seat state is written so.
      {"seat state shown at pick-up", Model::seatSyncing, "10", false, false, 30, true},
      {"keyboards disagree, seat state shown", Model::seatSyncing, "01", true, true, 30, true},
      // All off written: the seat's state, or a keyboard's own beside the session's.
      {"all off written, no keyboard LED", Model::seatSyncing, "00", false, false, 30, false},
      {"own state written, no keyboard LED", Model::perKeyboard, "11", false, false, 30, false},
      {"own state written, keyboards disagree", Model::perKeyboard, "10", true, true, 30, false},
      // Nothing written yet.
      {"nothing written, no keyboard LED", Model::seatCaching, "00", false, false, 400, false},
      {"nothing written, keyboards disagree", Model::seatSyncing, "11", true, true, 400, false},
  };
  for (const Case& c : cases) {
    SimulatedSession session;
    session.model = c.model;
    session.session = pairOf(c.start);
    session.shownByKeyboard = session.session;
    session.keyboardShowsLeds = c.showsLeds;
    session.keyboardsDisagree = c.disagree;
    session.addAt = c.addAt;
    const LockReport report = run(session, askOfWords("off", "on"));
    if (c.done) {
      EXPECT_EQ(report.outcome, LockOutcome::done) << c.what;
      EXPECT_EQ(bitsOf(session.session), "01") << c.what;
    } else {
      EXPECT_EQ(report.outcome, LockOutcome::stateUnknown) << c.what;
      EXPECT_TRUE(session.taps.empty()) << c.what;
      EXPECT_EQ(bitsOf(session.session), c.start) << c.what;
    }
    EXPECT_EQ(session.destroyed, 1) << c.what;
  }
}

TEST(SessionLocksTest, HeldKeysAreLeftAloneAndNeverPressed) {
  for (const Model model : {Model::seatSyncing, Model::seatCaching, Model::perKeyboard}) {
    for (const std::string start : {"00", "01", "10", "11"}) {
      SimulatedSession session;
      session.model = model;
      session.session = pairOf(start);
      session.shownByKeyboard = session.session;
      session.addAt = 400;
      session.held = LockPair{true, false};
      const LockReport report =
          run(session, askOfWords(start[0] == '1' ? "off" : "on", start[1] == '1' ? "off" : "on"));
      const std::string where = nameOf(model) + " from " + start;
      EXPECT_EQ(report.outcome, LockOutcome::done) << where;
      EXPECT_TRUE(report.numHeld) << where;
      // Num Lock keeps its state, Caps Lock turns.
      EXPECT_EQ(session.session.num, start[0] == '1') << where;
      EXPECT_EQ(session.session.caps, start[1] != '1') << where;
      if (model != Model::perKeyboard) {
        for (const auto& tap : session.taps) EXPECT_NE(tap.lock, Lock::num) << where;
      }
    }
  }
  // Both held: nothing is made.
  SimulatedSession session;
  session.held = LockPair{true, true};
  const LockReport report = run(session, askOfWords("on", "on"));
  EXPECT_EQ(report.outcome, LockOutcome::done);
  EXPECT_EQ(session.created, 0);
}

// The user presses Caps Lock while kantrell's press of Num Lock is on its way: the LEDs that come
// back are no answer to kantrell's press, and the run says so instead of ending with 0.
TEST(SessionLocksTest, AUsersPressThatCrossesKantrellsIsNoAnswerToIt) {
  for (const Model model : {Model::seatSyncing, Model::seatCaching, Model::perKeyboard}) {
    SimulatedSession session;
    session.model = model;
    session.session = pairOf("10");
    session.shownByKeyboard = session.session;
    session.writtenToKeyboard = session.session;
    session.addAt = 30;  // taken and added at 40, when kantrell presses Num Lock
    session.userPressesAt(45, Lock::caps);
    const LockReport report = run(session, askOfWords("off", "x"));
    EXPECT_EQ(report.outcome, LockOutcome::unanswered) << nameOf(model);
    EXPECT_EQ(report.key, Lock::num) << nameOf(model);
    EXPECT_EQ(session.taps.size(), 1U) << nameOf(model);
  }
}

TEST(SessionLocksTest, RefusalsLeaveNoKeyboardAndPressNothing) {
  SimulatedSession noCompositor;
  noCompositor.openAt.reset();
  Answer answer;
  EXPECT_EQ(run(
                noCompositor, askOfWords("on", "x"), [] { return true; }, &answer)
                .outcome,
            LockOutcome::noCompositor);
  EXPECT_EQ(answer.report.outcome, LockOutcome::noCompositor);
  EXPECT_TRUE(noCompositor.taps.empty());
  EXPECT_EQ(noCompositor.destroyed, 1);
  EXPECT_EQ(noCompositor.now, AnswerBounds{}.pickupMs);

  for (const auto& [made, outcome] : std::vector<std::pair<DeviceOutcome, LockOutcome>>{
           {DeviceOutcome::noUinput, LockOutcome::noUinput},
           {DeviceOutcome::noAccess, LockOutcome::noAccess},
           {DeviceOutcome::failed, LockOutcome::setupFailed}}) {
    SimulatedSession session;
    session.outcome = made;
    EXPECT_EQ(run(session, askOfWords("x", "off")).outcome, outcome);
    EXPECT_TRUE(session.taps.empty());
  }

  SimulatedSession nothingAsked;
  EXPECT_EQ(run(nothingAsked, askOfWords("x", "x")).outcome, LockOutcome::done);
  EXPECT_EQ(nothingAsked.created, 0);
}

TEST(SessionLocksTest, AfterAPressLeftUnansweredNoKeyIsPressed) {
  for (const Model model : {Model::seatSyncing, Model::perKeyboard}) {
    SimulatedSession session;
    session.model = model;
    session.session = pairOf("00");
    session.addAt = 30;
    session.answersPresses = false;
    const LockReport report = run(session, askOfWords("on", "on"));
    EXPECT_EQ(report.outcome, LockOutcome::unanswered) << nameOf(model);
    EXPECT_EQ(report.key, Lock::num) << nameOf(model);
    EXPECT_EQ(session.taps.size(), 1U) << nameOf(model);
    EXPECT_EQ(session.destroyed, 1) << nameOf(model);
  }
}

TEST(SessionLocksTest, StopsBeforeThePressAfterTheSessionChangedAndHoldsSignalsOnlyMeanwhile) {
  SimulatedSession session;
  session.addAt = 30;
  int asked = 0;
  const LockReport report = run(session, askOfWords("on", "on"), [&] { return ++asked < 2; });
  EXPECT_EQ(report.outcome, LockOutcome::sessionChanged);
  EXPECT_EQ(session.taps.size(), 1U);
  EXPECT_EQ(bitsOf(session.session), "10");
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  EXPECT_EQ(sigismember(&mask, SIGTERM), 0);
}

TEST(LockProtocolTest, RequestsAndRepliesRoundTripAndAnythingElseIsNoRequest) {
  for (const KeyAsk num : {KeyAsk::leave, KeyAsk::on, KeyAsk::off}) {
    for (const KeyAsk caps : {KeyAsk::leave, KeyAsk::on, KeyAsk::off}) {
      const RequestBytes bytes = encodeRequest(LockAsk{num, caps});
      EXPECT_EQ(decodeRequest(bytes), (LockAsk{num, caps}));
    }
  }
  const RequestBytes good = encodeRequest(LockAsk{KeyAsk::on, KeyAsk::off});
  for (std::size_t at = 0; at < good.size(); ++at) {
    RequestBytes bad = good;
    bad[at] = static_cast<std::uint8_t>(bad[at] == 3 ? 4 : 3);
    EXPECT_FALSE(decodeRequest(bad)) << "byte " << at;
  }
  EXPECT_FALSE(decodeRequest(std::span<const std::uint8_t>(good.data(), good.size() - 1)));

  LockReport report;
  report.outcome = LockOutcome::unanswered;
  report.before = LockPair{true, false};
  report.key = Lock::caps;
  report.capsHeld = true;
  report.presses = 3;
  const std::optional<LockReport> back = decodeReply(encodeReply(report));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->outcome, report.outcome);
  EXPECT_EQ(back->before, report.before);
  EXPECT_FALSE(back->after);
  EXPECT_EQ(back->key, Lock::caps);
  EXPECT_TRUE(back->capsHeld);
  EXPECT_FALSE(back->numHeld);
  EXPECT_EQ(back->presses, 3);
}

TEST(LockProtocolTest, EveryFailureIsOneLineAndSaysWhetherAnythingChanged) {
  const AnswerBounds bounds;
  for (int code = 1; code <= static_cast<int>(LockOutcome::badRequest); ++code) {
    LockReport report;
    report.outcome = static_cast<LockOutcome>(code);
    report.key = Lock::caps;
    const std::string line = reportLine(report, bounds);
    EXPECT_EQ(line.rfind("kantrell: ", 0), 0U) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    const bool mayHaveChanged =
        report.outcome == LockOutcome::unanswered || report.outcome == LockOutcome::sessionChanged;
    EXPECT_EQ(line.find("nothing was changed") == std::string::npos, mayHaveChanged) << line;
  }
  LockReport unanswered;
  unanswered.outcome = LockOutcome::unanswered;
  unanswered.key = Lock::caps;
  EXPECT_NE(reportLine(unanswered, bounds).find("Caps Lock may have changed"), std::string::npos);
  EXPECT_TRUE(reportLine(LockReport{}, bounds).empty());
}

}  // namespace
}  // namespace kantrell
