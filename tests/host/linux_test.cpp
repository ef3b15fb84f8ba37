// The Linux program's portable decisions: which backend a session gets, and the arithmetic of
// a virtual console's keyboard flags. (The virtual keyboard's loop is in uinput_test.cpp.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_keyboard.h"
#include "linux/backend_choice.h"

namespace kantrell {
namespace {

// A session described by its facts; records which facts were looked at.
class FakeSession final : public SessionFacts {
 public:
  bool wayland = false;
  X11Status x11Status = X11Status::NoDisplay;
  bool console = false;
  bool isXwayland = false;
  std::vector<std::string> asked;

  bool waylandSession() override {
    asked.push_back("wayland");
    return wayland;
  }
  X11Status x11() override {
    asked.push_back("x11");
    return x11Status;
  }
  bool xwayland() override {
    asked.push_back("xwayland");
    return isXwayland;
  }
  std::string display = ":7";
  std::string reason;
  std::string displayName() override { return display; }
  std::string x11Reason() override { return reason; }
  bool virtualConsole() override {
    asked.push_back("console");
    return console;
  }
};

TEST(BackendChoiceTest, WaylandThenX11ThenTheConsole) {
  struct Row {
    bool wayland;
    X11Status x11;
    bool xwayland;
    bool console;
    Backend backend;
    std::vector<std::string> asked;
  };
  for (const Row& row : {
           Row{false, X11Status::Usable, false, true, Backend::X11, {"wayland", "x11", "xwayland"}},
           Row{false,
               X11Status::NoDisplay,
               false,
               true,
               Backend::Console,
               {"wayland", "x11", "console"}},
           Row{false,
               X11Status::Unreachable,
               false,
               true,
               Backend::Console,
               {"wayland", "x11", "console"}},
           Row{false,
               X11Status::NoXkb,
               false,
               true,
               Backend::Console,
               {"wayland", "x11", "console"}},
           // Xwayland answers on DISPLAY, but its lock state is its own: never touched.
           Row{true, X11Status::Usable, true, true, Backend::Uinput, {"wayland"}},
           // A Wayland session whose variables were dropped (sudo, cron) still has Xwayland.
           Row{false,
               X11Status::Usable,
               true,
               false,
               Backend::Uinput,
               {"wayland", "x11", "xwayland"}},
           Row{false,
               X11Status::NoDisplay,
               false,
               false,
               Backend::Refused,
               {"wayland", "x11", "console"}},
       }) {
    FakeSession session;
    session.wayland = row.wayland;
    session.x11Status = row.x11;
    session.isXwayland = row.xwayland;
    session.console = row.console;
    const BackendChoice choice = chooseBackend(session);
    EXPECT_EQ(choice.backend, row.backend);
    EXPECT_EQ(session.asked, row.asked);
    EXPECT_EQ(choice.refusal.empty(), row.backend != Backend::Refused);
  }
}

TEST(BackendChoiceTest, ARefusalIsOneLineThatSaysWhyAndWhatWouldWork) {
  struct Row {
    X11Status x11;
    std::string why;
  };
  for (const Row& row : {
           Row{X11Status::NoDisplay, "DISPLAY is not set"},
           Row{X11Status::Unreachable, "cannot open the X display \":7\""},
           Row{X11Status::NoXkb, "no XKB"},
       }) {
    FakeSession session;
    session.x11Status = row.x11;
    const std::string refusal = chooseBackend(session).refusal;
    EXPECT_EQ(refusal.rfind("kantrell: ", 0), 0u) << refusal;
    EXPECT_NE(refusal.find(row.why), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("virtual console"), std::string::npos) << "what would work: " << refusal;
    EXPECT_EQ(refusal.find('\n'), std::string::npos) << refusal;
  }
}

TEST(BackendChoiceTest, TheServersReasonAndTheDisplayNameReachTheTerminalAsPrintableText) {
  FakeSession session;
  session.x11Status = X11Status::Unreachable;
  session.display = ":0\x1b]0;pwned\x07";
  session.reason = "Authorization required, but no authorization protocol specified\n\n";
  const std::string refusal = chooseBackend(session).refusal;
  EXPECT_NE(refusal.find("\":0\\x1B]0;pwned\\x07\""), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("(Authorization required, but no authorization protocol specified)"),
            std::string::npos)
      << refusal;
  for (const char byte : refusal) {
    EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << "byte " << int{byte} << " in " << refusal;
  }
}

// The console's flag byte as the kernel keeps it; writes are recorded.
class FakeLedFlags final : public LedFlags {
 public:
  std::uint8_t flags = 0;
  bool readable = true;
  std::vector<std::uint8_t> written;

  bool read(std::uint8_t& value) override {
    value = flags;
    return readable;
  }
  bool write(std::uint8_t value) override {
    written.push_back(value);
    flags = value;
    return true;
  }
};

TEST(ConsoleKeyboardTest, ReadsEachKeysFlagAndUnknownWhereTheFlagsCannotBeRead) {
  FakeLedFlags flags;
  flags.flags = kLedNumLock | kLedCapsLock | 0x70;  // default flags set too
  ConsoleKeyboard keyboard(flags);
  EXPECT_EQ(keyboard.read(Lock::num), LockState::on);
  EXPECT_EQ(keyboard.read(Lock::scroll), LockState::off);
  EXPECT_EQ(keyboard.read(Lock::caps), LockState::on);
  flags.readable = false;
  EXPECT_EQ(keyboard.read(Lock::num), LockState::unknown);
}

TEST(ConsoleKeyboardTest, AToggleFlipsOnlyItsOwnFlagAndKeepsTheDefaults) {
  struct Row {
    std::uint8_t before;
    Lock lock;
    std::uint8_t after;
  };
  for (const Row& row : {
           Row{0x00, Lock::num, 0x02},
           Row{0x02, Lock::num, 0x00},
           Row{0x05, Lock::scroll, 0x04},
           Row{0x03, Lock::caps, 0x07},
           Row{0x52, Lock::caps, 0x56},  // default Num Lock and Caps Lock stay as they were
           Row{0x77, Lock::num, 0x75},
       }) {
    FakeLedFlags flags;
    flags.flags = row.before;
    ConsoleKeyboard keyboard(flags);
    keyboard.toggle(row.lock);
    EXPECT_EQ(flags.written, std::vector<std::uint8_t>{row.after}) << int{row.before};
  }
}

TEST(ConsoleKeyboardTest, TheWholeDecisionWorksOverTheFlags) {
  FakeLedFlags flags;
  flags.flags = kLedScrollLock | 0x20;
  ConsoleKeyboard keyboard(flags);
  LockRequest request;
  request.numWord = u"on";
  request.scrollWord = u"off";
  request.capsWord = u"off";
  syncLockKeys(keyboard, request);
  EXPECT_EQ(flags.flags, kLedNumLock | 0x20);
  EXPECT_EQ(flags.written.size(), 2u) << "Caps Lock was off already";
}

TEST(ConsoleKeyboardTest, FlagsThatCannotBeReadLeaveEveryKeyAlone) {
  FakeLedFlags flags;
  flags.readable = false;
  ConsoleKeyboard keyboard(flags);
  LockRequest request;
  request.numWord = u"on";
  request.capsWord = u"off";
  syncLockKeys(keyboard, request);
  EXPECT_TRUE(flags.written.empty());
}

}  // namespace
}  // namespace kantrell
