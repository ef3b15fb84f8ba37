// kantrell where the X server on DISPLAY may be a Wayland session's Xwayland, whose lock state is
// its own: what makes kantrell take a server for Xwayland, and the Wayland runs that need no
// virtual keyboard. Where this machine's kernel has no uinput, a run that needs one is refused.
// GoogleTest before Xlib, whose macros (None, Bool) would break its declarations.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "x11_support.h"

namespace x11test {
namespace {

const std::string kKantrell = KANTRELL_BINARY;

class WaylandX11Test : public testing::Test {
 protected:
  void SetUp() override {
    display_ = openDisplay();
    ASSERT_NE(display_, nullptr) << "no X server on DISPLAY";
    allOff();
  }
  void TearDown() override {
    if (display_ == nullptr) return;
    allOff();
    XCloseDisplay(display_);
  }
  void allOff() {
    for (Lock lock : {Lock::Num, Lock::Scroll, Lock::Caps}) setOn(display_, lock, false);
  }
  std::array<bool, 3> states() {
    return {isOn(display_, Lock::Num), isOn(display_, Lock::Scroll), isOn(display_, Lock::Caps)};
  }

  Display* display_ = nullptr;
};

// Xwayland makes this atom at start-up, but so may any client on any server (GNOME's window
// manager makes it on Xorg too). The atom stays for the server's life, so every later test on
// this server runs with it.
TEST_F(WaylandX11Test, AnAtomAnyClientMayMakeDoesNotMakeTheServerXwayland) {
  ASSERT_NE(XInternAtom(display_, "_XWAYLAND_ALLOW_COMMITS", False), 0u);
  XSync(display_, False);
  const Result result = run(kKantrell, {"on", "on", "on"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out + result.err, "");
  EXPECT_EQ(states(), (std::array<bool, 3>{true, true, true})) << "set through X11";
}

// Whether this test program could make a virtual keyboard: then a run that needs one would make
// one, and press this machine's own keys.
bool uinputUsable() {
  const int fd = open("/dev/uinput", O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// In a Wayland session a run that asks no state of Num Lock or Caps Lock has nothing for the
// virtual keyboard to do: it makes none (so it needs no uinput) and presses nothing. Scroll
// Lock is left alone there.
TEST_F(WaylandX11Test, ARunThatAsksNoStateOfNumOrCapsLockNeedsNoVirtualKeyboard) {
  const bool keyboardPossible = uinputUsable();
  struct Row {
    std::vector<std::string> words;
    int exitCode;
  };
  for (const Row& row : {
           Row{{}, 0},
           Row{{"x", "x", "x", "0"}, 0},
           Row{{"", "on", ""}, 0},
           Row{{"", "off", "", "0"}, 0},
           Row{{"on"}, 1},
           Row{{"x", "x", "off"}, 1},
       }) {
    // The runs that need a keyboard are refused here for want of one, as on this kind of
    // machine, whose kernel has no uinput.
    if (row.exitCode != 0 && keyboardPossible) continue;
    const Result result = run(kKantrell, row.words, {{"WAYLAND_DISPLAY", "wayland-0"}});
    const std::string words = testing::PrintToString(row.words);
    EXPECT_EQ(result.exitCode, row.exitCode) << words << result.err;
    EXPECT_EQ(result.err.empty(), row.exitCode == 0) << words << result.err;
    EXPECT_EQ(states(), (std::array<bool, 3>{false, false, false}))
        << words << ": the X server is not touched";
  }
}

// The status lines of a Wayland session without a display, written into a pipe whose reader has
// gone (a log-in script that stopped reading): the run still ends as it should, with 0.
TEST_F(WaylandX11Test, AClosedPipeOnStandardOutputDoesNotEndTheRun) {
  Spawned spawned = spawn(kKantrell, {"x", "x", "x", "1", "s"},
                          {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", nullptr}});
  // Closed long before the lines are written, after the wait of one second.
  close(spawned.out);
  spawned.out = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const Result result = finish(spawned);
  EXPECT_TRUE(result.exited) << "not ended by SIGPIPE";
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace x11test
