// Entry point of kantrell, the Linux program: the words from the argument list, the lock keys
// of a Wayland session, the X server or the virtual console, the same run as on Windows.
#include <csignal>
#include <cstdio>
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
#include "status/status_display.h"
#include "toolkit/clock.h"
#include "uinput/uinput_device.h"
#include "uinput/uinput_keyboard.h"
#include "x11/keyboard_x11.h"
#include "x11/trusted_module.h"
#include "x11/window_toolkit_x11.h"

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
    "Works in Wayland sessions (through /dev/uinput), X11 sessions and on Linux virtual\n"
    "consoles. The exit status is 0, or 1 when none can be used or a Wayland session did not\n"
    "answer a key press (a line on standard error says why).\n"
    "\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "\n"
    "See kantrell(1).\n";

// The run with its status as three lines on standard output.
int runWithLines(kantrell::WordSource& words, kantrell::Keyboard& keyboard,
                 kantrell::Timer& timer) {
  using namespace kantrell;
  TextStatusDisplay status(stdout);
  Platform platform{keyboard, timer, status};
  return runProgram(words, platform);
}

// The run with its status as a window on an X server. Its drawing module is opened first thing,
// before the wait. A process raised above its caller takes the module only from root's own
// folders; where there is none, a window would show no texts, so the status is the three lines.
// A run whose words ask for no status shows nothing either way: it needs neither the window
// toolkit nor the module, whose folders it would otherwise walk on every run.
int runWithWindow(kantrell::ArgumentWords& words, kantrell::Keyboard& keyboard,
                  kantrell::Timer& timer, Display* display) {
  using namespace kantrell;
  ArgumentWords lookAhead = words;
  if (!textEquals(readLockRequest(lookAhead).statusWord, u"s")) {
    return runWithLines(words, keyboard, timer);
  }
  ModuleFile drawing = openDrawingModule();
  if (!drawingAvailable(drawing) && raisedAboveCaller()) {
    return runWithLines(words, keyboard, timer);
  }
  X11WindowToolkit toolkit(display, std::move(drawing));
  MonotonicCounter counter;
  CounterClock clock(counter);
  WindowStatusDisplay status(toolkit, toolkit, toolkit, clock);
  Platform platform{keyboard, timer, status};
  return runProgram(words, platform);
}

// The keys of a run that asks no state of any key it could change: nothing is read, nothing
// is pressed.
class UntouchedKeyboard final : public kantrell::Keyboard {
 public:
  kantrell::LockState read(kantrell::Lock) override { return kantrell::LockState::unknown; }
  void toggle(kantrell::Lock) override {}
};

// The run in a Wayland session: the keys through a virtual keyboard, when the words ask for
// anything it can do.
int runInWayland(kantrell::ArgumentWords& words, kantrell::LinuxSession& session,
                 kantrell::Timer& timer) {
  using namespace kantrell;
  ArgumentWords lookAhead = words;
  const bool keysAsked = needsVirtualKeyboard(readLockRequest(lookAhead));
  // The status window through Xwayland where the session has one, else the three lines.
  Display* const xwayland =
      session.x11() == X11Status::Usable ? session.connection().display() : nullptr;
  const auto run = [&](Keyboard& keyboard, Timer& wait) {
    return xwayland != nullptr ? runWithWindow(words, keyboard, wait, xwayland)
                               : runWithLines(words, keyboard, wait);
  };
  if (!keysAsked) {
    UntouchedKeyboard keyboard;
    return run(keyboard, timer);
  }

  UinputDevice device;
  const AnswerBounds bounds;
  UinputKeyboard keyboard(device, bounds);
  const Readiness readiness = keyboard.connect();
  if (readiness != Readiness::ready) {
    std::fprintf(stderr, "%s\n", refusalFor(readiness, bounds).c_str());
    return 1;
  }
  // The wait reads the LEDs the session writes meanwhile, so that they are current after it.
  LedFollowingTimer following(keyboard);
  const int exitCode = run(keyboard, following);
  if (const std::optional<Lock> lock = keyboard.unanswered()) {
    std::fprintf(stderr, "%s\n", unansweredLine(*lock, bounds).c_str());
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
  LinuxTimer timer;
  switch (choice.backend) {
    case Backend::Uinput:
      return runInWayland(words, session, timer);
    case Backend::X11: {
      X11Keyboard keyboard(session.connection().display());
      return runWithWindow(words, keyboard, timer, session.connection().display());
    }
    case Backend::Console: {
      ConsoleKeyboard keyboard(session.console());
      return runWithLines(words, keyboard, timer);
    }
    case Backend::Refused:
      break;
  }
  std::fprintf(stderr, "%s\n", choice.refusal.c_str());
  return 1;
}
