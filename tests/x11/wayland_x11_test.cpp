// kantrell where the X server on DISPLAY may be a Wayland session's Xwayland, whose lock state is
// its own: what makes kantrell take a server for Xwayland, and the Wayland runs that need no
// virtual keyboard. Where this machine's kernel has no uinput, a run that needs one is refused.
// GoogleTest before Xlib, whose macros (None, Bool) would break its declarations.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// A master device added by a client, with the two XTEST devices the server makes for it, for as
// long as it lives.
class ClientMasterDevice {
 public:
  ClientMasterDevice(Display* display, const char* name) : display_(display) {
    XIAddMasterInfo add = {};
    add.type = XIAddMaster;
    add.name = const_cast<char*>(name);
    add.send_core = True;
    add.enable = True;
    XIChangeHierarchy(display_, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&add), 1);
    XSync(display_, False);
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display_, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
      if (devices[i].use == XIMasterKeyboard &&
          std::string(devices[i].name) == std::string(name) + " keyboard") {
        master_ = devices[i].deviceid;
      }
      names_.push_back(devices[i].name);
    }
    XIFreeDeviceInfo(devices);
  }
  ~ClientMasterDevice() {
    if (master_ == 0) return;
    XIRemoveMasterInfo remove = {};
    remove.type = XIRemoveMaster;
    remove.deviceid = master_;
    remove.return_mode = XIFloating;
    XIChangeHierarchy(display_, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&remove), 1);
    XSync(display_, False);
  }
  ClientMasterDevice(const ClientMasterDevice&) = delete;
  ClientMasterDevice& operator=(const ClientMasterDevice&) = delete;

  bool added() const { return master_ != 0; }
  // Every device's name once it was added.
  const std::vector<std::string>& names() const { return names_; }

 private:
  Display* display_;
  int master_ = 0;
  std::vector<std::string> names_;
};

// What any client on any server can make: Xwayland's atom (GNOME's window manager makes it on
// Xorg too), and a master device named like one of Xwayland's, which brings the server's XTEST
// devices named after it ("xwayland-keyboard:13 XTEST keyboard"). Neither makes the server
// Xwayland: the keys are set through X11. The atom stays for the server's life, so every later
// test on this server runs with it.
TEST_F(WaylandX11Test, WhatAnyClientCanMakeDoesNotMakeTheServerXwayland) {
  ASSERT_NE(XInternAtom(display_, "_XWAYLAND_ALLOW_COMMITS", False), 0u);
  XSync(display_, False);
  {
    const Result result = run(kKantrell, {"on", "on", "on"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(states(), (std::array<bool, 3>{true, true, true})) << "the atom: set through X11";
  }
  allOff();
  const ClientMasterDevice master(display_, "xwayland-keyboard:13");
  ASSERT_TRUE(master.added());
  EXPECT_NE(std::find(master.names().begin(), master.names().end(),
                      "xwayland-keyboard:13 XTEST keyboard"),
            master.names().end());
  const Result result = run(kKantrell, {"on", "on", "on"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out + result.err, "");
  EXPECT_EQ(states(), (std::array<bool, 3>{true, true, true}))
      << "a client's master device: set through X11";
}

// A Wayland session's Xwayland as the compositor starts it: weston on an X server of the test's
// own (its X11 backend gives the session a keyboard and a pointer), with Xwayland started for
// the first X client.
class WestonWithXwayland {
 public:
  WestonWithXwayland() {
    char folder[] = "/tmp/kantrell-weston-XXXXXX";
    if (server_.display().empty() || mkdtemp(folder) == nullptr) return;
    runtime_ = folder;
    const std::string log = runtime_ + "/weston.log";
    weston_ =
        spawn("/usr/bin/weston",
              {"--backend=x11-backend.so", "--use-pixman", "--xwayland", "--socket=kantrell-test",
               "--log=" + log},
              {{"DISPLAY", server_.display().c_str()}, {"XDG_RUNTIME_DIR", runtime_.c_str()}});
    // "xserver listening on display :N" once its X socket is there.
    const std::string mark = "xserver listening on display ";
    for (const double start = nowMs(); display_.empty() && nowMs() - start < 20'000;) {
      std::ifstream file(log);
      const std::string text((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
      const std::size_t at = text.find(mark);
      if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
        display_ = text.substr(at + mark.size(), text.find('\n', at) - at - mark.size());
      } else {
        usleep(20'000);
      }
    }
  }
  ~WestonWithXwayland() {
    if (weston_.pid > 0) {
      kill(-weston_.pid, SIGTERM);  // weston, and the Xwayland and clients it started
      finish(weston_);
    }
    if (!runtime_.empty()) std::filesystem::remove_all(runtime_);
  }
  WestonWithXwayland(const WestonWithXwayland&) = delete;
  WestonWithXwayland& operator=(const WestonWithXwayland&) = delete;

  // Xwayland's display name, once it serves its seat's keyboard; empty if it did not in 20 s.
  std::string xwaylandWithKeyboard() const {
    if (display_.empty()) return {};
    Display* const display = XOpenDisplay(display_.c_str());
    if (display == nullptr) return {};
    bool keyboard = false;
    for (const double start = nowMs(); !keyboard && nowMs() - start < 20'000; usleep(20'000)) {
      int count = 0;
      XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
      for (int i = 0; i < count; ++i) {
        keyboard = keyboard || std::string(devices[i].name).rfind("xwayland-keyboard:", 0) == 0;
      }
      if (devices != nullptr) XIFreeDeviceInfo(devices);
    }
    XCloseDisplay(display);
    return keyboard ? display_ : std::string();
  }

 private:
  PrivateXServer server_;
  std::string runtime_;
  Spawned weston_;
  std::string display_;
};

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

// The real Xwayland of a Wayland session, reached without the session's variables (as from
// sudo or cron), is the Wayland session: a run that must press Num Lock needs the virtual
// keyboard, and is refused where uinput cannot be had, rather than setting only Xwayland's own
// copy of the keys through X11.
TEST_F(WaylandX11Test, XwaylandIsTheWaylandSessionWithoutItsVariables) {
  if (uinputUsable()) GTEST_SKIP() << "a run would make a virtual keyboard on this machine";
  const WestonWithXwayland session;
  const std::string xwayland = session.xwaylandWithKeyboard();
  ASSERT_FALSE(xwayland.empty()) << "no Xwayland with a keyboard from weston within 20 s";
  const Result result = run(kKantrell, {"on"}, {{"DISPLAY", xwayland.c_str()}});
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_NE(result.err.find("Wayland session"), std::string::npos) << result.err;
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
