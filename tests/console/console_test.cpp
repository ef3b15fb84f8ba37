// kantrell on real Linux virtual consoles: run with a console as its controlling terminal or on its
// standard input, and checked against the kernel's own keyboard flags and the console's screen.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/kd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kKantrell = KANTRELL_BINARY;
const int kConsole = KANTRELL_TEST_CONSOLE;  // one no other test uses, and a second beside it

constexpr std::uint8_t kScroll = LED_SCR, kNum = LED_NUM, kCaps = LED_CAP;
constexpr std::uint8_t kDefaults = 0x70;  // the flags a reset restores, in bits 4 to 6

std::string consolePath(int number) { return "/dev/tty" + std::to_string(number); }

double nowMs() {
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// How kantrell is given the console.
enum class Given {
  ControllingTerminal,  // a session of its own whose controlling terminal it is; on 0, 1 and 2
  StandardInput,        // on standard input only, without a controlling terminal
  Nothing,              // neither: standard input /dev/null, no controlling terminal
};

struct Started {
  pid_t pid = -1;
  int err = -1;
  double startedMs = 0;
};

struct Result {
  int exitCode = -1;
  std::string err;
  double ms = 0;
};

Started start(const std::vector<std::string>& words, Given given, int console) {
  int err[2] = {-1, -1};
  if (pipe2(err, O_CLOEXEC) != 0) return {};
  Started run;
  run.startedMs = nowMs();
  run.pid = fork();
  if (run.pid == 0) {
    setsid();
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("XDG_SESSION_TYPE");
    const int null = open("/dev/null", O_RDWR);
    int in = null, out = null;
    if (given == Given::ControllingTerminal) {
      // A session leader without a terminal takes the first one it opens as its own.
      in = out = open(consolePath(console).c_str(), O_RDWR);
    } else if (given == Given::StandardInput) {
      in = open(consolePath(console).c_str(), O_RDONLY | O_NOCTTY);
    }
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(given == Given::ControllingTerminal ? out : err[1], STDERR_FILENO);
    std::vector<char*> argv{const_cast<char*>(kKantrell.c_str())};
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execv(kKantrell.c_str(), argv.data());
    _exit(127);
  }
  close(err[1]);
  run.err = err[0];
  return run;
}

Result finish(const Started& run) {
  Result result;
  int status = 0;
  waitpid(run.pid, &status, 0);
  result.ms = nowMs() - run.startedMs;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  char buffer[512];
  ssize_t length = 0;
  while ((length = read(run.err, buffer, sizeof buffer)) > 0) {
    result.err.append(buffer, static_cast<std::size_t>(length));
  }
  close(run.err);
  return result;
}

Result runOn(const std::vector<std::string>& words, Given given = Given::ControllingTerminal,
             int console = kConsole) {
  return finish(start(words, given, console));
}

// One console as the kernel keeps it, read and set by the test itself; its flags are put back
// afterwards. Opened afresh for every request: when a session whose controlling terminal it was
// ends, the kernel hangs up every descriptor that was open on it.
class Console {
 public:
  explicit Console(int number) : number_(number) {
    const int fd = openConsole();
    char type = 0;
    usable_ = fd >= 0 && ioctl(fd, KDGKBTYPE, &type) == 0 && read(saved_);
    if (fd >= 0) close(fd);
  }
  ~Console() {
    if (usable_) write(saved_);
  }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  bool exists() const { return std::filesystem::exists(consolePath(number_)); }
  bool usable() const { return usable_; }
  bool read(std::uint8_t& flags) const {
    char value = 0;
    const bool done = request(KDGKBLED, reinterpret_cast<unsigned long>(&value));
    flags = static_cast<std::uint8_t>(value);
    return done;
  }
  std::uint8_t flags() const {
    std::uint8_t value = 0xFF;
    read(value);
    return value;
  }
  bool write(std::uint8_t flags) const { return request(KDSKBLED, flags); }

  // The screen's text, one string per row, from /dev/vcsN.
  std::vector<std::string> screen() const {
    winsize size = {};
    request(TIOCGWINSZ, reinterpret_cast<unsigned long>(&size));
    std::vector<std::string> rows;
    const int vcs = open(("/dev/vcs" + std::to_string(number_)).c_str(), O_RDONLY | O_CLOEXEC);
    if (vcs < 0 || size.ws_col == 0) return rows;
    std::string text(static_cast<std::size_t>(size.ws_col) * size.ws_row, '\0');
    const ssize_t length = pread(vcs, text.data(), text.size(), 0);
    close(vcs);
    for (ssize_t at = 0; at + size.ws_col <= length; at += size.ws_col) {
      std::string row = text.substr(static_cast<std::size_t>(at), size.ws_col);
      row.erase(row.find_last_not_of(' ') + 1);
      rows.push_back(row);
    }
    return rows;
  }

  void clearScreen() const {
    const char clear[] = "\033[H\033[2J";
    const int fd = openConsole();
    EXPECT_EQ(::write(fd, clear, sizeof clear - 1), static_cast<ssize_t>(sizeof clear - 1));
    if (fd >= 0) close(fd);
  }

 private:
  int openConsole() const {
    return open(consolePath(number_).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  bool request(unsigned long code, unsigned long argument) const {
    const int fd = openConsole();
    const bool done = fd >= 0 && ioctl(fd, code, argument) == 0;
    if (fd >= 0) close(fd);
    return done;
  }

  int number_;
  bool usable_ = false;
  std::uint8_t saved_ = 0;
};

class ConsoleTest : public testing::Test {
 protected:
  void SetUp() override {
    // A machine without these consoles cannot run this tier (the virtual_consoles test says so);
    // a console that is there but refuses its requests is a fault of the set-up.
    if (!console_.exists() || !beside_.exists()) {
      GTEST_SKIP() << "no virtual consoles " << consolePath(kConsole) << " and "
                   << consolePath(kConsole + 1) << " on this machine";
    }
    ASSERT_TRUE(console_.usable()) << consolePath(kConsole) << " is there but cannot be used";
    ASSERT_TRUE(beside_.usable()) << consolePath(kConsole + 1) << " is there but cannot be used";
  }
  Console console_{kConsole};
  Console beside_{kConsole + 1};
};

struct Case {
  std::uint8_t before;
  std::vector<std::string> words;
  std::uint8_t after;
};

TEST_F(ConsoleTest, EachKeyAsTheDecisionTableSaysWithTheDefaultFlagsKept) {
  for (const Case& row : {
           // one key at a time: off and "on", on and "off", and words that change nothing
           Case{0, {"on", "", ""}, kNum},
           Case{kNum, {"off", "", ""}, 0},
           Case{kNum, {"on", "", ""}, kNum},
           Case{0, {"", "on", ""}, kScroll},
           Case{kScroll, {"", "OFF", ""}, 0},
           Case{0, {"", "", "On"}, kCaps},
           Case{kCaps, {"", "", "off"}, 0},
           Case{kCaps, {"yes", "1", "an"}, kCaps},
           // all three at once, the default flags set and kept as they were
           Case{kDefaults | kScroll, {"on", "off", "on"}, kDefaults | kNum | kCaps},
           Case{0x50 | kNum | kCaps, {"off", "on", "off"}, 0x50 | kScroll},
       }) {
    ASSERT_TRUE(console_.write(row.before));
    const Result result = runOn(row.words);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(console_.flags(), row.after)
        << "before 0x" << std::hex << int{row.before} << ", words " << row.words[0] << " "
        << row.words[1] << " " << row.words[2];
  }
}

TEST_F(ConsoleTest, NothingChangesDuringTheWait) {
  ASSERT_TRUE(console_.write(0));
  const Started waiting = start({"on", "on", "on", "30"}, Given::ControllingTerminal, kConsole);
  usleep(300'000);
  EXPECT_EQ(waitpid(waiting.pid, nullptr, WNOHANG), 0) << "still waiting";
  EXPECT_EQ(console_.flags(), 0) << "nothing may change before the wait is over";
  kill(waiting.pid, SIGTERM);
  finish(waiting);
  EXPECT_EQ(console_.flags(), 0);

  const Result result = runOn({"on", "", "", "1"});
  EXPECT_GE(result.ms, 1000.0);
  EXPECT_EQ(console_.flags(), kNum);
}

TEST_F(ConsoleTest, TheStatusIsThreeLinesOnTheConsolesScreen) {
  ASSERT_TRUE(console_.write(0));
  console_.clearScreen();
  const Result result = runOn({"on", "off", "toggle", "0", "S"});
  EXPECT_EQ(result.exitCode, 0);
  const std::vector<std::string> screen = console_.screen();
  ASSERT_GE(screen.size(), 4u);
  EXPECT_EQ(screen[0], "   NUM-Lock: ON");
  EXPECT_EQ(screen[1], "SCROLL-Lock: OFF");
  EXPECT_EQ(screen[2], "  CAPS-Lock: TOGGLE");
  EXPECT_EQ(screen[3], "");
}

TEST_F(ConsoleTest, StandardInputFirstThenTheControllingTerminal) {
  struct Row {
    const char* how;
    Given given;
    int input;  // the console on standard input or as controlling terminal
    int changed;
  };
  for (const Row& row : {
           Row{"console on standard input only", Given::StandardInput, kConsole, kConsole},
           Row{"console as controlling terminal", Given::ControllingTerminal, kConsole, kConsole},
       }) {
    ASSERT_TRUE(console_.write(0));
    ASSERT_TRUE(beside_.write(0));
    const Result result = runOn({"on", "", "on"}, row.given, row.input);
    EXPECT_EQ(result.exitCode, 0) << row.how << ": " << result.err;
    EXPECT_EQ(console_.flags(), kNum | kCaps) << row.how;
    EXPECT_EQ(beside_.flags(), 0) << row.how << ": another console is left alone";
  }

  // Standard input on one console and the controlling terminal another: standard input wins,
  // as with setleds.
  ASSERT_TRUE(console_.write(0));
  ASSERT_TRUE(beside_.write(0));
  int err[2] = {-1, -1};
  ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
  Started both;
  both.startedMs = nowMs();
  both.pid = fork();
  if (both.pid == 0) {
    setsid();
    unsetenv("DISPLAY");
    const int terminal = open(consolePath(kConsole + 1).c_str(), O_RDWR);
    dup2(terminal, STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    const int input = open(consolePath(kConsole).c_str(), O_RDONLY | O_NOCTTY);
    dup2(input, STDIN_FILENO);
    execl(kKantrell.c_str(), kKantrell.c_str(), "on", "", "", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(err[1]);
  both.err = err[0];
  const Result result = finish(both);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(console_.flags(), kNum) << "the console on standard input";
  EXPECT_EQ(beside_.flags(), 0) << "not the controlling terminal";
}

TEST_F(ConsoleTest, WithoutAConsoleNothingChangesAndOneLineSaysWhy) {
  ASSERT_TRUE(console_.write(0));
  const Result result = runOn({"on", "on", "on"}, Given::Nothing);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err.rfind("kantrell: ", 0), 0u) << result.err;
  EXPECT_NE(result.err.find("virtual console"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
  EXPECT_EQ(console_.flags(), 0);
}

}  // namespace
