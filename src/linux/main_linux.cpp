// Entry point of kantrell, the Linux program: the words from the argument list, the lock keys
// of a Wayland session, the X server or the virtual console, the same run as on Windows.
#include <csignal>
#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "app/run.h"
#include "console/console_keyboard.h"
#include "core/text.h"
#include "core/utf8.h"
#include "core/version.h"
#include "core/words.h"
#include "linux/backend_choice.h"
#include "linux/session_linux.h"
#include "linux/system_linux.h"
#include "linux/wayland_keys.h"
#include "status/status_display.h"
#include "toolkit/clock.h"
#include "x11/keyboard_x11.h"
#include "x11/status_x11.h"

namespace {

constexpr char kUsage[] =
    "Usage: kantrell [on|off] [on|off] [on|off] [seconds] [s]\n"
    "Puts Num Lock, Scroll Lock and Caps Lock into named states.\n"
    "\n"
    "  word 1   Num Lock: on or off, in any letter case; any other word leaves the key alone\n"
    "  word 2   Scroll Lock, the same way\n"
    "  word 3   Caps Lock, the same way\n"
    "  word 4   seconds to wait before any key is touched (default 0)\n"
    "  word 5   s or S shows the status: a window for five seconds on X11 (and through\n"
    "           Xwayland), three lines on a console or in a Wayland session without one\n"
    "\n"
    "Works in Wayland sessions (through the lock-key service of the kantrell package), X11\n"
    "sessions and on Linux virtual consoles. The exit status is 0, or 1 when none can be used\n"
    "or the keys of a Wayland session could not be set as asked (a line on standard error\n"
    "says why).\n"
    "\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "\n"
    "See kantrell(1).\n";

// The run with its status as a window on an X server, where the words ask for it.
int runWithWindow(kantrell::WordSource& words, kantrell::LockKeys& keys, Display* display) {
  using namespace kantrell;
  LinuxTimer timer;
  MonotonicCounter counter;
  CounterClock clock(counter);
  X11StatusDisplay status(display, clock);
  Platform platform{keys, timer, status};
  return runProgram(words, platform);
}

// The run with its status as three lines on standard output.
int runWithLines(kantrell::WordSource& words, kantrell::LockKeys& keys) {
  using namespace kantrell;
  LinuxTimer timer;
  TextStatusDisplay status(stdout);
  Platform platform{keys, timer, status};
  return runProgram(words, platform);
}

// The status of a run in a Wayland session: the window through Xwayland where the words ask for
// the status and DISPLAY reaches an X server, else the three lines. The X connection is made only
// then: a compositor may start Xwayland for its first X client, which a run that only sets keys
// must not cost.
class WaylandStatusDisplay final : public kantrell::StatusDisplay {
 public:
  WaylandStatusDisplay(kantrell::LinuxSession& session, kantrell::Clock& clock)
      : session_(session), clock_(clock) {}
  void prepare(const kantrell::LockRequest& request) override {
    using namespace kantrell;
    if (!textEquals(request.statusWord, u"s")) return;
    if (session_.x11() == X11Status::Usable) {
      window_ = std::make_unique<X11StatusDisplay>(session_.connection().display(), clock_);
      window_->prepare(request);
    }
  }
  void show(const kantrell::LockRequest& request, const kantrell::Text& versionText) override {
    if (window_) {
      window_->show(request, versionText);
    } else {
      kantrell::TextStatusDisplay(stdout).show(request, versionText);
    }
  }
  void end() override {
    if (window_) window_->end();
  }

 private:
  kantrell::LinuxSession& session_;
  kantrell::Clock& clock_;
  std::unique_ptr<kantrell::X11StatusDisplay> window_;
};

// The run in a Wayland session: the keys through kantrell's lock-key service.
int runInWayland(kantrell::WordSource& words, kantrell::LinuxSession& session) {
  using namespace kantrell;
  WaylandLockKeys keys;
  LinuxTimer timer;
  MonotonicCounter counter;
  CounterClock clock(counter);
  WaylandStatusDisplay status(session, clock);
  Platform platform{keys, timer, status};
  const int exitCode = runProgram(words, platform);
  if (!keys.problem().empty()) {
    std::fprintf(stderr, "%s\n", keys.problem().c_str());
    return 1;
  }
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kantrell;
  // First thing, before any file is opened; without a standard error there is no one to tell.
  if (!openClosedStandardDescriptors()) return 1;
  // A reader of standard output that has gone (a log-in script's pipe) must not end the run
  // between two of its steps: a write that fails is as silent as any other failure.
  std::signal(SIGPIPE, SIG_IGN);
  if (argc == 2) {
    const std::string_view only = argv[1];
    if (only == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (only == "--version") {
      std::puts("kantrell " KANTRELL_VERSION_TEXT);
      return 0;
    }
  }

  // The shell has split and unquoted the words already; each argument is one word as it is.
  std::vector<Text> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(textFromUtf8(argv[i]));
  ArgumentWords words(std::move(arguments));

  LinuxSession session;
  const BackendChoice choice = chooseBackend(session);
  switch (choice.backend) {
    case Backend::Uinput:
      return runInWayland(words, session);
    case Backend::X11: {
      X11Keyboard keyboard(session.connection().display());
      AskedKeyByKey keys(keyboard);
      return runWithWindow(words, keys, session.connection().display());
    }
    case Backend::Console: {
      ConsoleKeyboard keyboard(session.console());
      AskedKeyByKey keys(keyboard);
      return runWithLines(words, keys);
    }
    case Backend::Refused:
      break;
  }
  std::fprintf(stderr, "%s\n", choice.refusal.c_str());
  return 1;
}
