// kantrell against a real X server (Xvfb): the keys as the server itself reports them, the
// refusals, and the words a user types.
// GoogleTest before Xlib, whose macros (None, Bool) would break its declarations.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/version.h"
#include "x11_support.h"

namespace x11test {
namespace {

const std::string kKantrell = KANTRELL_BINARY;

class X11Test : public testing::Test {
 protected:
  static void SetUpTestSuite() { display_ = openDisplay(); }
  static void TearDownTestSuite() {
    if (display_ != nullptr) XCloseDisplay(display_);
    display_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(display_, nullptr) << "no X server on DISPLAY";
    allOff();
  }
  void TearDown() override { allOff(); }

  static void allOff() {
    for (Lock lock : {Lock::Num, Lock::Scroll, Lock::Caps}) setOn(display_, lock, false);
  }
  static std::array<bool, 3> states() {
    return {isOn(display_, Lock::Num), isOn(display_, Lock::Scroll), isOn(display_, Lock::Caps)};
  }

  static Display* display_;
};

Display* X11Test::display_ = nullptr;

const char* nameOf(Lock lock) {
  return lock == Lock::Num ? "Num" : lock == Lock::Scroll ? "Scroll" : "Caps";
}

// One cell of the decision table for one key, against the server's real state.
struct Cell {
  Lock lock;
  bool on;    // the state the test sets first
  bool held;  // the key is held down (through XTest) while kantrell reads it
  std::string word;
  bool after;  // the state the server reports afterwards
};

void PrintTo(const Cell& cell, std::ostream* out) {
  *out << nameOf(cell.lock) << (cell.on ? " on" : " off") << (cell.held ? " held" : "") << ", \""
       << cell.word << '"';
}

std::vector<Cell> decisionTable() {
  std::vector<Cell> cells;
  for (Lock lock : {Lock::Num, Lock::Scroll, Lock::Caps}) {
    for (bool on : {false, true}) {
      for (const char* word : {"on", "off", "ON", "", "x"}) {
        const std::string w = word;
        const bool after = (w == "on" || w == "ON") ? true : w == "off" ? false : on;
        cells.push_back({lock, on, false, w, after});
      }
      for (const char* word : {"on", "off"}) cells.push_back({lock, on, true, word, on});
    }
  }
  return cells;
}

class DecisionTest : public X11Test, public testing::WithParamInterface<Cell> {};

TEST_P(DecisionTest, TheServerReportsTheRequestedState) {
  const Cell& cell = GetParam();
  if (cell.held) press(display_, cell.lock, true);  // Caps and Num Lock toggle at the press...
  setOn(display_, cell.lock, cell.on);              // ...so the state is set after it
  std::vector<std::string> words = {"", "", ""};
  words[static_cast<std::size_t>(cell.lock)] = cell.word;

  const Result result = run(kKantrell, words);
  const bool after = isOn(display_, cell.lock);
  if (cell.held) press(display_, cell.lock, false);

  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out + result.err, "") << "silent";
  EXPECT_EQ(after, cell.after);
  for (Lock other : {Lock::Num, Lock::Scroll, Lock::Caps}) {
    if (other != cell.lock) {
      EXPECT_FALSE(isOn(display_, other)) << nameOf(other) << " untouched";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cells, DecisionTest, testing::ValuesIn(decisionTable()));

TEST_F(X11Test, AllThreeKeysInOneRunAndBack) {
  EXPECT_EQ(run(kKantrell, {"on", "ON", "On"}).exitCode, 0);
  EXPECT_EQ(states(), (std::array<bool, 3>{true, true, true}));
  EXPECT_EQ(run(kKantrell, {"off", "on", "OFF", "0", "", "more", "words"}).exitCode, 0);
  EXPECT_EQ(states(), (std::array<bool, 3>{false, true, false}));
}

// The wait of the runs that change something while kantrell waits: long enough that the change
// lands inside it even when this test is held up for a while. Each test also checks that it did.
constexpr char kWaitSeconds[] = "3";
constexpr double kWaitMs = 3000;

TEST_F(X11Test, TheKeysAreReadOnlyAfterTheWait) {
  // Caps Lock goes on during the wait; kantrell must see that and turn it off.
  const double start = nowMs();
  const Spawned spawned = spawn(kKantrell, {"on", "", "off", kWaitSeconds});
  const bool waiting = inItsWait(spawned.pid, 20'000);
  const bool numOnDuringTheWait = isOn(display_, Lock::Num);
  setOn(display_, Lock::Caps, true);
  const bool changedDuringTheWait = inItsWait(spawned.pid, 0);
  const Result result = finish(spawned);
  ASSERT_TRUE(waiting) << "kantrell never began its wait";
  ASSERT_TRUE(changedDuringTheWait) << "this test was held up past the wait: nothing was tested";
  EXPECT_FALSE(numOnDuringTheWait) << "nothing before the wait is over";
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_GE(nowMs() - start, kWaitMs);
  EXPECT_EQ(states(), (std::array<bool, 3>{true, false, false}));
}

TEST_F(X11Test, ANegativeWaitIsNoWait) {
  // A wait of -5 s taken as a huge unsigned one would outlast the run's time limit and be killed.
  const Result result = run(kKantrell, {"on", "", "", "-5"});
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(isOn(display_, Lock::Num));
}

// Takes a keysym off its key for as long as it lives, as a keymap without that key would be.
class KeysymRemoved {
 public:
  KeysymRemoved(Display* display, KeySym keysym)
      : display_(display), keycode_(XKeysymToKeycode(display, keysym)) {
    if (keycode_ == 0) return;
    saved_ = XGetKeyboardMapping(display_, keycode_, 1, &perKeycode_);
    std::vector<KeySym> none(static_cast<std::size_t>(perKeycode_), NoSymbol);
    XChangeKeyboardMapping(display_, keycode_, perKeycode_, none.data(), 1);
    XSync(display_, False);
  }
  ~KeysymRemoved() {
    if (saved_ == nullptr) return;
    XChangeKeyboardMapping(display_, keycode_, perKeycode_, saved_, 1);
    XSync(display_, False);
    XFree(saved_);
  }
  KeysymRemoved(const KeysymRemoved&) = delete;
  KeysymRemoved& operator=(const KeysymRemoved&) = delete;
  bool removed() const { return saved_ != nullptr; }

 private:
  Display* display_;
  KeyCode keycode_;
  int perKeycode_ = 0;
  KeySym* saved_ = nullptr;
};

// A keymap in which Caps Lock has no key at all: no XTest press can reach it, XKB still can.
TEST_F(X11Test, AKeyWithoutKeycodeIsStillSetThroughXkb) {
  bool on = false;
  Result result;
  {
    const KeysymRemoved noCapsLockKey(display_, XK_Caps_Lock);
    ASSERT_TRUE(noCapsLockKey.removed());
    ASSERT_EQ(XKeysymToKeycode(display_, XK_Caps_Lock), 0);
    result = run(kKantrell, {"", "", "on"});
    on = isOn(display_, Lock::Caps);
  }
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(on);
}

// A server without XTEST: no key can be pressed, XKB still sets the states, and the extension
// libraries' complaint about a missing extension stays off standard error. A client has made
// Xwayland's atom there, so that kantrell asks for the X Input devices too.
TEST(ServerWithoutXTestTest, TheKeysAreSetThroughXkbAndNothingIsSaid) {
  const PrivateXServer server({"-extension", "XTEST"});
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not come up";
  Display* const display = XOpenDisplay(server.display().c_str());
  ASSERT_NE(display, nullptr);
  int opcode = 0, event = 0, error = 0;
  EXPECT_FALSE(XQueryExtension(display, "XTEST", &opcode, &event, &error));
  XInternAtom(display, "_XWAYLAND_ALLOW_COMMITS", False);
  XSync(display, False);

  const Result result = run(kKantrell, {"on", "on", "on"}, {{"DISPLAY", server.display().c_str()}});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out + result.err, "");
  for (Lock lock : {Lock::Num, Lock::Scroll, Lock::Caps}) {
    EXPECT_TRUE(isOn(display, lock)) << nameOf(lock);
  }
  XCloseDisplay(display);
}

// Moves Num_Lock's key from one modifier to another for as long as it lives, as a session's
// keymap set-up may do while kantrell waits.
class NumLockRebound {
 public:
  NumLockRebound(Display* display, int from, int to) : display_(display) {
    saved_ = XGetModifierMapping(display_);
    XModifierKeymap* changed = XGetModifierMapping(display_);
    const KeyCode numLock = XKeysymToKeycode(display_, XK_Num_Lock);
    const int perModifier = changed->max_keypermod;
    for (int i = 0; i < perModifier; ++i) {
      KeyCode& slot = changed->modifiermap[from * perModifier + i];
      if (slot == numLock) slot = 0;
    }
    changed = XInsertModifiermapEntry(changed, numLock, to);
    XSetModifierMapping(display_, changed);
    XFreeModifiermap(changed);
    XSync(display_, False);
  }
  ~NumLockRebound() {
    XSetModifierMapping(display_, saved_);
    XFreeModifiermap(saved_);
    XSync(display_, False);
  }
  NumLockRebound(const NumLockRebound&) = delete;
  NumLockRebound& operator=(const NumLockRebound&) = delete;

 private:
  Display* display_;
  XModifierKeymap* saved_ = nullptr;
};

TEST_F(X11Test, TheKeymapIsReadAfterTheWaitToo) {
  ASSERT_EQ(XkbKeysymToModifiers(display_, XK_Num_Lock), static_cast<unsigned>(Mod2Mask));
  unsigned locked = 0;
  {
    const Spawned spawned = spawn(kKantrell, {"on", "", "", kWaitSeconds});
    const bool waiting = inItsWait(spawned.pid, 20'000);
    const NumLockRebound rebound(display_, Mod2MapIndex, Mod3MapIndex);  // during the wait
    const bool changedDuringTheWait = inItsWait(spawned.pid, 0);
    const Result result = finish(spawned);
    EXPECT_TRUE(waiting) << "kantrell never began its wait";
    EXPECT_TRUE(changedDuringTheWait) << "this test was held up past the wait";
    EXPECT_EQ(result.exitCode, 0);
    XkbStateRec state = {};
    XkbGetState(display_, XkbUseCoreKbd, &state);
    locked = state.locked_mods;
    XkbLockModifiers(display_, XkbUseCoreKbd, Mod2Mask | Mod3Mask, 0);
  }
  EXPECT_EQ(locked & (Mod2Mask | Mod3Mask), static_cast<unsigned>(Mod3Mask))
      << "Num Lock's modifier as the keymap has it when the key is read, and no other";
}

TEST_F(X11Test, HelpAndVersionAsTheOnlyWord) {
  const Result help = run(kKantrell, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: kantrell [on|off] [on|off] [on|off] [seconds] [s]\n", 0), 0u);
  EXPECT_EQ(help.err, "");
  const Result version = run(kKantrell, {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "kantrell " KANTRELL_VERSION_TEXT "\n");
  // Anywhere else it is just a word that is neither on nor off.
  EXPECT_EQ(run(kKantrell, {"--version", "on"}).out, "");
  EXPECT_EQ(states(), (std::array<bool, 3>{false, true, false}));
}

struct Refusal {
  const char* why;
  std::vector<EnvChange> env;
  const char* says;
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.why; }

class RefusalTest : public X11Test, public testing::WithParamInterface<Refusal> {};

TEST_P(RefusalTest, ChangesNothingSaysWhyAndExitsOne) {
  const Result result = run(kKantrell, {"on", "on", "on"}, GetParam().env);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err.rfind("kantrell: ", 0), 0u) << result.err;
  EXPECT_NE(result.err.find(GetParam().says), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line";
  for (const char byte : result.err.substr(0, result.err.size() - 1)) {
    EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << "printable only: byte " << int{byte};
  }
  EXPECT_EQ(states(), (std::array<bool, 3>{false, false, false}));
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, RefusalTest,
    testing::Values(
        // The X server answers on DISPLAY here, as Xwayland would: it must not be touched.
        Refusal{"WaylandDisplay", {{"WAYLAND_DISPLAY", "wayland-0"}}, "Wayland"},
        Refusal{"WaylandSessionType", {{"XDG_SESSION_TYPE", "wayland"}}, "Wayland"},
        Refusal{"NoDisplay", {{"DISPLAY", nullptr}}, "DISPLAY is not set"},
        Refusal{"UnreachableDisplay", {{"DISPLAY", ":97"}}, "cannot open the X display \":97\""},
        // A terminal's escape sequence in DISPLAY is shown, not obeyed.
        Refusal{
            "EscapeInDisplay", {{"DISPLAY", ":97\x1b]0;title\x07"}}, "\":97\\x1B]0;title\\x07\""}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.why); });

// An X server that wants an authorisation kantrell does not have. libX11 would print the
// server's reason and a blank line of its own before kantrell's; there is one line only, with
// the reason in it.
TEST(RefusedAuthorisationTest, OneLineWithTheServersReason) {
  char folder[] = "/tmp/kantrell-auth-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string cookieFile = std::string(folder) + "/cookies";
  // One MIT-MAGIC-COOKIE-1 entry, in the Xauthority layout: family, address, display number,
  // name and data, each with a 16-bit big-endian length.
  {
    std::string entry;
    const auto field = [&entry](const std::string& value) {
      entry += static_cast<char>(value.size() >> 8);
      entry += static_cast<char>(value.size() & 0xFF);
      entry += value;
    };
    entry += '\x01';  // FamilyLocal (256)
    entry += '\x00';
    field("localhost");
    field("0");  // the server takes every entry of its -auth file, whatever display it names
    field("MIT-MAGIC-COOKIE-1");
    field("0123456789abcdef");
    FILE* file = std::fopen(cookieFile.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(entry.data(), 1, entry.size(), file);
    std::fclose(file);
  }
  Result result;
  std::string displayName;
  {
    const PrivateXServer server({"-auth", cookieFile});
    displayName = server.display();
    if (!displayName.empty()) {
      result = run(kKantrell, {"on", "on", "on"},
                   {{"DISPLAY", displayName.c_str()}, {"XAUTHORITY", "/nonexistent/cookies"}});
    }
  }
  std::filesystem::remove_all(folder);

  ASSERT_FALSE(displayName.empty()) << "Xvfb did not come up";
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err.rfind("kantrell: cannot open the X display \"" + displayName + "\" (", 0),
            0u)
      << result.err;
  EXPECT_NE(result.err.find("uthori"), std::string::npos) << "the server's reason: " << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
}

}  // namespace
}  // namespace x11test
