#include "core/lock_keys.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "text_print.h"

namespace kantrell {
namespace {

using testing_support::nameOf;

// A keyboard whose keys read as given and which records reads and toggles in the order they
// happened.
class FakeKeyboard final : public Keyboard {
 public:
  std::map<Lock, LockState> states;
  std::vector<std::string> log;

  LockState read(Lock lock) override {
    log.push_back(std::string("read ") + nameOf(lock));
    const auto found = states.find(lock);
    return found == states.end() ? LockState::off : found->second;
  }
  void toggle(Lock lock) override { log.push_back(std::string("toggle ") + nameOf(lock)); }
};

struct DecisionCase {
  LockState state;
  Text word;  // as readLockRequest left it (lower-cased)
  bool toggles;
};

void PrintTo(const DecisionCase& row, std::ostream* out) {
  *out << nameOf(row.state) << ", word \"" << testing_support::narrow(row.word) << '"';
}

class DecisionTest : public testing::TestWithParam<DecisionCase> {};

TEST_P(DecisionTest, TogglesOnlyAKeyThatIsExactlyTheOtherState) {
  const DecisionCase& row = GetParam();
  FakeKeyboard keyboard;
  keyboard.states[Lock::num] = row.state;
  EXPECT_EQ(syncLockKey(keyboard, Lock::num, row.word), row.state);
  EXPECT_EQ(keyboard.log, row.toggles ? (std::vector<std::string>{"read num", "toggle num"})
                                      : std::vector<std::string>{"read num"});
}

INSTANTIATE_TEST_SUITE_P(
    Cells, DecisionTest,
    testing::Values(
        DecisionCase{LockState::off, u"on", true}, DecisionCase{LockState::off, u"off", false},
        DecisionCase{LockState::off, u"", false}, DecisionCase{LockState::off, u"1", false},
        DecisionCase{LockState::off, u"yes", false}, DecisionCase{LockState::off, u"true", false},
        DecisionCase{LockState::off, u"an", false}, DecisionCase{LockState::off, u"on ", false},
        DecisionCase{LockState::off, u"ON", false},  // case folding is the reader's job
        DecisionCase{LockState::on, u"off", true}, DecisionCase{LockState::on, u"on", false},
        DecisionCase{LockState::on, u"", false}, DecisionCase{LockState::on, u"of", false},
        DecisionCase{LockState::on, u"OFF", false},
        // held down when read, or not readable at all: left alone whatever the word
        DecisionCase{LockState::held, u"on", false}, DecisionCase{LockState::held, u"off", false},
        DecisionCase{LockState::held, u"", false}, DecisionCase{LockState::unknown, u"on", false},
        DecisionCase{LockState::unknown, u"off", false}));

TEST(SyncLockKeysTest, EachKeyIsReadRightBeforeItsOwnDecisionNumScrollCaps) {
  struct Row {
    std::map<Lock, LockState> states;
    LockRequest request;
    std::vector<std::string> log;
  };
  for (const Row& row : {
           Row{{{Lock::num, LockState::off}, {Lock::scroll, LockState::on}},
               {u"on", u"off", u"on", 0, u""},
               {"read num", "toggle num", "read scroll", "toggle scroll", "read caps",
                "toggle caps"}},
           Row{{{Lock::num, LockState::on}, {Lock::scroll, LockState::held}},
               {u"on", u"on", u"off", 0, u""},
               {"read num", "read scroll", "read caps"}},
           Row{{{Lock::scroll, LockState::unknown}},
               {u"on", u"on", u"on", 0, u""},
               {"read num", "toggle num", "read scroll", "read caps", "toggle caps"}},
       }) {
    FakeKeyboard keyboard;
    keyboard.states = row.states;
    syncLockKeys(keyboard, row.request);
    EXPECT_EQ(keyboard.log, row.log);
  }
}

TEST(SyncLockKeysTest, AskedKeysOnlyAreReadInTheSameOrderAndBySameDecisions) {
  struct Row {
    LockRequest request;
    std::vector<std::string> log;
  };
  for (const Row& row : {
           Row{{u"on", u"x", u"off", 0, u""}, {"read num", "toggle num", "read caps"}},
           Row{{u"", u"on", u"", 0, u""}, {"read scroll", "toggle scroll"}},
           Row{{u"x", u"", u"on", 0, u""}, {"read caps", "toggle caps"}},
           Row{{u"x", u"x", u"x", 0, u""}, {}},
           Row{{u"off", u"on", u"on", 0, u""},
               {"read num", "read scroll", "toggle scroll", "read caps", "toggle caps"}},
       }) {
    FakeKeyboard keyboard;
    keyboard.states = {{Lock::num, LockState::off}};
    AskedKeyByKey keys(keyboard);
    keys.sync(row.request);
    EXPECT_EQ(keyboard.log, row.log) << testing_support::narrow(row.request.numWord) << " "
                                     << testing_support::narrow(row.request.scrollWord) << " "
                                     << testing_support::narrow(row.request.capsWord);
  }
}

TEST(SyncLockKeysTest, GivesBackWhatEachKeyReadAs) {
  FakeKeyboard keyboard;
  keyboard.states = {{Lock::num, LockState::on},
                     {Lock::scroll, LockState::held},
                     {Lock::caps, LockState::unknown}};
  const LockStates states = syncLockKeys(keyboard, LockRequest{});
  EXPECT_EQ(states.numState, LockState::on);
  EXPECT_EQ(states.scrollState, LockState::held);
  EXPECT_EQ(states.capsState, LockState::unknown);
}

}  // namespace
}  // namespace kantrell
