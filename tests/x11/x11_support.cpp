/*
 * Starts programs and a private Xvfb for the X11 tests, and reads or sets lock-key state on that
 * server. spawn forks a child whose stdout and stderr come back through pipes. finish drains both
 * pipes with poll until they close or a deadline passes, then reaps the child; run chains the two.
 * PrivateXServer spawns Xvfb so that it reports its display number on the stdout pipe, and its
 * destructor stops it through finish. isOn and setOn use an XKB modifier for Caps and Num, and the
 * "Scroll Lock" indicator whenever no modifier is found.
 */
#include "x11_support.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

namespace x11test {

namespace {

KeySym keysymOf(Lock lock) {
  switch (lock) {
    case Lock::Num:
      return XK_Num_Lock;
    case Lock::Scroll:
      return XK_Scroll_Lock;
    case Lock::Caps:
      break;
  }
  // Caps breaks out of the switch to this return, so every enum value yields a keysym.
  return XK_Caps_Lock;
}

unsigned modifiersOf(Display* display, Lock lock) {
  if (lock == Lock::Caps) return LockMask;
  // Num Lock has no fixed mask, so the server's keymap supplies its modifier. If Num_Lock is
  // unbound this is 0, and callers take the indicator path instead.
  if (lock == Lock::Num) return XkbKeysymToModifiers(display, XK_Num_Lock);
  return 0;
}

}  // namespace

Display* openDisplay() {
  // The handler ignores every protocol error. Xlib keeps one handler for the whole process, so it
  // covers each display opened afterwards.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  return XOpenDisplay(nullptr);
}

double nowMs() {
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // For example, 2 s and 500,000,000 ns give 2500.0 ms.
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

bool inItsWait(pid_t pid, double limitMs) {
  const double start = nowMs();
  for (;;) {
    // The number of the system call it is blocked in, or "running".
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    // While the process runs, the file reads "running", so extraction fails and the loop keeps
    // polling. A vanished process gives no file and also counts as not waiting.
    if (file >> number && (number == SYS_clock_nanosleep
#ifdef SYS_clock_nanosleep_time64
                           || number == SYS_clock_nanosleep_time64
#endif
                           )) {
      return true;
    }
    if (nowMs() - start >= limitMs) return false;
    usleep(2000);
  }
}

Spawned spawn(const std::string& program, const std::vector<std::string>& args,
              const std::vector<EnvChange>& env, std::optional<RunAs> as) {
  int out[2] = {-1, -1}, err[2] = {-1, -1};
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  Spawned spawned;
  spawned.pid = fork();
  if (spawned.pid == 0) {
    setsid();
    // Signal dispositions and the mask are inherited through exec: the program starts as from a
    // login shell, whatever this test was started with (a runner that ignores SIGPIPE, say).
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // The session the tests run in is the X server's only: whatever the caller's is.
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("XDG_SESSION_TYPE");
    for (const auto& [name, value] : env) {
      if (value == nullptr) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value, 1);
      }
    }
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // setgroups and setgid come before setuid, because once root is dropped the groups can no
    // longer be changed. Exit 126 marks a failed switch, and 127 marks a failed exec.
    if (as && (setgroups(0, nullptr) != 0 || setgid(as->gid) != 0 || setuid(as->uid) != 0)) {
      _exit(126);
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // The parent closes its write ends so a read sees EOF once the child's side closes. Otherwise
  // finish would only stop at the deadline.
  close(out[1]);
  close(err[1]);
  spawned.out = out[0];
  spawned.err = err[0];
  return spawned;
}

Result finish(const Spawned& spawned, int limitMs) {
  Result result;
  const double start = nowMs();
  pollfd fds[2] = {{spawned.out, POLLIN, 0}, {spawned.err, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    // The remaining time is recomputed on each pass. With a limit of 20000 and 19990 ms elapsed,
    // poll waits 10 ms.
    const int left = limitMs - static_cast<int>(nowMs() - start);
    if (left <= 0 || poll(fds, 2, left) <= 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  // A stream still open at the deadline means the child may still run, so it is killed before
  // waitpid blocks.
  if (open > 0) kill(spawned.pid, SIGKILL);
  waitpid(spawned.pid, &status, 0);
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  result.ms = nowMs() - start;
  // exited holds only when both streams reached EOF and the child exited normally. A signal-ended
  // child gets exitCode -1.
  result.exited = open == 0 && WIFEXITED(status);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

Result run(const std::string& program, const std::vector<std::string>& args,
           const std::vector<EnvChange>& env) {
  return finish(spawn(program, args, env));
}

PrivateXServer::PrivateXServer(const std::vector<std::string>& args) {
  // -displayfd 1 makes Xvfb write its chosen display number to fd 1, which spawn turned into the
  // out pipe.
  std::vector<std::string> words = {"-nolisten", "tcp",     "-noreset", "-displayfd",
                                    "1",         "-screen", "0",        "640x480x24"};
  words.insert(words.end(), args.begin(), args.end());
  server_ = spawn("/usr/bin/Xvfb", words);
  std::string number;
  pollfd ready = {server_.out, POLLIN, 0};
  // Reading stops at the first newline, at EOF, or after a 20 s poll with nothing to read. For
  // example, "3\n" gives ":3".
  while (number.find('\n') == std::string::npos && poll(&ready, 1, 20'000) == 1) {
    char buffer[16];
    const ssize_t got = read(server_.out, buffer, sizeof buffer);
    if (got <= 0) break;
    number.append(buffer, static_cast<std::size_t>(got));
  }
  if (number.find('\n') != std::string::npos) display_ = ":" + number.substr(0, number.find('\n'));
}

PrivateXServer::~PrivateXServer() {
  // finish reaps the server and closes its pipes, killing it after 20 s if they stay open.
  kill(server_.pid, SIGTERM);
  finish(server_);
}

bool isOn(Display* display, Lock lock) {
  const unsigned modifiers = modifiersOf(display, lock);
  if (modifiers != 0) {
    XkbStateRec state = {};
    XkbGetState(display, XkbUseCoreKbd, &state);
    // Only locked, not merely held, modifiers count as on.
    return (state.locked_mods & modifiers) != 0;
  }
  Bool on = False;
  XkbGetNamedIndicator(display, XInternAtom(display, "Scroll Lock", False), nullptr, &on, nullptr,
                       nullptr);
  return on == True;
}

void setOn(Display* display, Lock lock, bool on) {
  const unsigned modifiers = modifiersOf(display, lock);
  if (modifiers != 0) {
    // The first mask chooses which modifiers change, and the second gives their new locked state.
    XkbLockModifiers(display, XkbUseCoreKbd, modifiers, on ? modifiers : 0);
  } else {
    XkbSetNamedIndicator(display, XInternAtom(display, "Scroll Lock", False), True,
                         on ? True : False, False, nullptr);
  }
  // XSync waits for the server's reply, so the change is applied before this returns.
  XSync(display, False);
}

void press(Display* display, Lock lock, bool down) {
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysymOf(lock)), down ? True : False,
                    CurrentTime);
  XSync(display, False);
}

}  // namespace x11test
