// The status window on a real X server, watched from outside as a window manager would see it:
// its properties, place, colours and lifetime.
// GoogleTest before Xlib, whose macros (None, Bool) would break its declarations.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <linux/capability.h>
#include <sys/auxv.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/version.h"
#include "root_kept.h"
#include "x11_support.h"

namespace x11test {
namespace {

const std::string kKantrell = KANTRELL_BINARY;
constexpr char kTitle[] = "Statusmeldung: Kantrell V" KANTRELL_VERSION_TEXT;

std::vector<unsigned long> property(Display* display, Window window, const char* name, Atom type) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, type,
                         &actualType, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    if (format == 32) {
      const auto* longs = reinterpret_cast<const unsigned long*>(data);
      values.assign(longs, longs + count);
    } else {
      values.assign(data, data + count);
    }
    XFree(data);
  }
  return values;
}

std::string textProperty(Display* display, Window window, const char* name, Atom type) {
  const std::vector<unsigned long> bytes = property(display, window, name, type);
  return std::string(bytes.begin(), bytes.end());
}

// The viewable top-level window of a process, found by its _NET_WM_PID; None while there is none.
Window windowOf(Display* display, pid_t pid) {
  Window root = None, parent = None, *children = nullptr;
  unsigned count = 0;
  Window found = None;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
    return None;
  }
  for (unsigned i = 0; i < count && found == None; ++i) {
    const auto pids = property(display, children[i], "_NET_WM_PID", XA_CARDINAL);
    XWindowAttributes attributes = {};
    if (pids.size() == 1 && static_cast<pid_t>(pids[0]) == pid &&
        XGetWindowAttributes(display, children[i], &attributes) &&
        attributes.map_state == IsViewable) {
      found = children[i];
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

struct Pixels {
  int blue = 0, red = 0, face = 0, other = 0;
};

// Counts the colours in a part of the window: the label and value texts and the dialog grey.
Pixels pixelsIn(Display* display, Window window, int x, int y, int width, int height) {
  Pixels pixels;
  XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const unsigned long pixel = XGetPixel(image, column, row);
      const unsigned r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
      if (pixel == 0xF0F0F0) {
        ++pixels.face;
      } else if (b > 160 && r < 140 && g < 140) {
        ++pixels.blue;
      } else if (r > 160 && g < 140 && b < 140) {
        ++pixels.red;
      } else {
        ++pixels.other;
      }
    }
  }
  XDestroyImage(image);
  return pixels;
}

class StatusWindowX11Test : public testing::Test {
 protected:
  void SetUp() override {
    display_ = openDisplay();
    ASSERT_NE(display_, nullptr);
    for (Lock lock : {Lock::Num, Lock::Scroll, Lock::Caps}) setOn(display_, lock, false);
  }
  void TearDown() override {
    // A kantrell a failed test left running would hold its window into the next test.
    if (spawned_.pid > 0 && waitpid(spawned_.pid, nullptr, WNOHANG) == 0) {
      kill(spawned_.pid, SIGKILL);
      finish(spawned_);
    }
    if (display_ == nullptr) return;
    for (Lock lock : {Lock::Num, Lock::Scroll, Lock::Caps}) setOn(display_, lock, false);
    XCloseDisplay(display_);
  }

  // Starts `program` and waits for its window to show; None if it has not after 20 s.
  Window start(const std::vector<std::string>& words, const std::string& program = kKantrell) {
    started_ = nowMs();
    spawned_ = spawn(program, words);
    Window window = None;
    while (window == None && nowMs() - started_ < 20'000) {
      usleep(5000);
      window = windowOf(display_, spawned_.pid);
    }
    return window;
  }

  // Calls `look` every 10 ms until it returns true, for as long as the window shows (its five
  // seconds at least; 20 s at most); false if the window went first.
  bool whileShown(const std::function<bool()>& look) {
    const double since = nowMs();
    while (windowOf(display_, spawned_.pid) != None && nowMs() - since < 20'000) {
      if (look()) return true;
      usleep(10'000);
    }
    return false;
  }

  // Waits until the window is gone; when that was at the latest, since just before kantrell was
  // started.
  double goneAfterMs() {
    while (windowOf(display_, spawned_.pid) != None && nowMs() - started_ < 30'000) usleep(5000);
    return nowMs() - started_;
  }

  Display* display_ = nullptr;
  Spawned spawned_;
  double started_ = 0;
};

TEST_F(StatusWindowX11Test, TheWindowAsAWindowManagerSeesItForFiveSeconds) {
  const Window window = start({"on", "off", "ON", "0", "s"});
  ASSERT_NE(window, None) << "no window within 20 s";

  EXPECT_EQ(textProperty(display_, window, "WM_NAME", XA_STRING), kTitle);
  EXPECT_EQ(
      textProperty(display_, window, "_NET_WM_NAME", XInternAtom(display_, "UTF8_STRING", False)),
      kTitle);

  // Above other windows from its first map, at a size that cannot change.
  const auto states = property(display_, window, "_NET_WM_STATE", XA_ATOM);
  EXPECT_EQ(states,
            (std::vector<unsigned long>{XInternAtom(display_, "_NET_WM_STATE_ABOVE", False)}));
  XSizeHints hints = {};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(display_, window, &hints, &supplied));
  EXPECT_EQ(hints.flags & (PMinSize | PMaxSize), PMinSize | PMaxSize);
  EXPECT_EQ(hints.min_width, 170);
  EXPECT_EQ(hints.max_width, 170);
  EXPECT_EQ(hints.min_height, 90);
  EXPECT_EQ(hints.max_height, 90);

  // A 170 x 90 client area in the middle of the screen (no monitor is marked primary here).
  XWindowAttributes attributes = {};
  ASSERT_TRUE(XGetWindowAttributes(display_, window, &attributes));
  EXPECT_EQ(attributes.width, 170);
  EXPECT_EQ(attributes.height, 90);
  const int screenWidth = DisplayWidth(display_, DefaultScreen(display_));
  const int screenHeight = DisplayHeight(display_, DefaultScreen(display_));
  EXPECT_EQ(attributes.x, (screenWidth - 170) / 2);
  EXPECT_EQ(attributes.y, (screenHeight - 90) / 2);

  // It takes part in WM_DELETE_WINDOW, and a close request changes nothing.
  Atom* protocols = nullptr;
  int count = 0;
  ASSERT_TRUE(XGetWMProtocols(display_, window, &protocols, &count));
  const Atom deleteWindow = XInternAtom(display_, "WM_DELETE_WINDOW", False);
  EXPECT_EQ(std::vector<Atom>(protocols, protocols + count), std::vector<Atom>{deleteWindow});
  XFree(protocols);
  XEvent close = {};
  close.xclient.type = ClientMessage;
  close.xclient.window = window;
  close.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(deleteWindow);
  close.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &close);
  XSync(display_, False);

  // Blue italic key names on the left, the red words on the right, all on the dialog grey. The
  // first Expose may take a while to be drawn.
  Pixels labels, values;
  whileShown([&] {
    labels = pixelsIn(display_, window, 10, 10, 80, 70);
    values = pixelsIn(display_, window, 100, 10, 60, 70);
    return labels.blue > 30 && values.red > 30;
  });
  EXPECT_GT(labels.blue, 30);
  EXPECT_EQ(labels.red, 0);
  EXPECT_GT(values.red, 30);
  EXPECT_EQ(values.blue, 0);
  const Pixels margin = pixelsIn(display_, window, 0, 0, 170, 8);
  EXPECT_EQ(margin.face, 170 * 8) << "dialog grey around the columns";

  // The keys were set before the window showed.
  EXPECT_TRUE(isOn(display_, Lock::Num));
  EXPECT_TRUE(isOn(display_, Lock::Caps));

  // From the start, the display cannot have ended before its five seconds, however late this
  // test saw the window appear or go.
  const double goneMs = goneAfterMs();
  const Result result = finish(spawned_);
  EXPECT_GE(goneMs, 5000.0) << "five seconds, however it was asked to close";
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out + result.err, "");
}

TEST_F(StatusWindowX11Test, CentredOnThePrimaryMonitor) {
  // The right half of the screen's top half, marked primary, as a second monitor would be.
  XRRMonitorInfo* monitor = XRRAllocateMonitor(display_, 0);
  ASSERT_NE(monitor, nullptr);
  monitor->name = XInternAtom(display_, "KANTRELL-TEST", False);
  monitor->primary = True;
  monitor->x = 512;
  monitor->y = 0;
  monitor->width = 512;
  monitor->height = 384;
  monitor->mwidth = 135;
  monitor->mheight = 101;
  XRRSetMonitor(display_, DefaultRootWindow(display_), monitor);
  XSync(display_, False);

  const Window window = start({"", "", "", "0", "S"});
  XWindowAttributes attributes = {};
  const bool seen = window != None && XGetWindowAttributes(display_, window, &attributes);
  XRRDeleteMonitor(display_, DefaultRootWindow(display_), monitor->name);
  XSync(display_, False);
  XFree(monitor);

  ASSERT_TRUE(seen);
  EXPECT_EQ(attributes.x, 512 + (512 - 170) / 2);
  EXPECT_EQ(attributes.y, (384 - 90) / 2);
}

// Started with standard descriptors closed, as some service managers and nohup set-ups start
// programs: a library's warning on standard error (fontconfig's, without its configuration) must
// not reach the X connection, which would otherwise have taken the free number.
TEST_F(StatusWindowX11Test, ClosedStandardDescriptorsAreNullNotTheXConnection) {
  struct Row {
    const char* closing;
    std::vector<int> closed;
  };
  for (const Row& row : {Row{"2>&-", {2}}, Row{"<&- >&- 2>&-", {0, 1, 2}}}) {
    spawned_ = spawn(
        "/bin/sh",
        {"-c", std::string("exec \"$0\" \"$@\" ") + row.closing, kKantrell, "", "", "", "0", "s"},
        {{"FONTCONFIG_FILE", "/nonexistent/fonts.conf"}});
    started_ = nowMs();
    Window window = None;
    while (window == None && nowMs() - started_ < 10'000) {
      usleep(5000);
      window = windowOf(display_, spawned_.pid);
    }
    EXPECT_NE(window, None) << row.closing;
    for (int descriptor : row.closed) {
      const std::string link =
          "/proc/" + std::to_string(spawned_.pid) + "/fd/" + std::to_string(descriptor);
      std::error_code error;
      EXPECT_EQ(std::filesystem::read_symlink(link, error).string(), "/dev/null")
          << row.closing << ", descriptor " << descriptor;
    }
    const Result result = finish(spawned_, 20'000);
    EXPECT_TRUE(result.exited) << row.closing << ": still running after 20 s";
    EXPECT_EQ(result.exitCode, 0) << row.closing;
    EXPECT_EQ(windowOf(display_, spawned_.pid), None) << row.closing;
  }
}

// The window's drawing comes from a module beside the program; a copy of the program in a folder
// someone else can write to must not take a module that someone else put there.
TEST_F(StatusWindowX11Test, TheDrawingModuleIsLoadedOnlyFromATrustedOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the module another owner";
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/kantrell-module-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path prefix = pattern;
  fs::create_directories(prefix / "bin");
  const fs::path module = prefix / KANTRELL_DRAWING_MODULE;
  fs::create_directories(module.parent_path());
  fs::copy_file(kKantrell, prefix / "bin/kantrell");
  fs::copy_file(KANTRELL_DRAWING_MODULE_FILE, module);

  // Whether kantrell maps the module while its window shows: it loads it to draw the texts, so
  // one it takes is mapped long before the window goes.
  struct Seen {
    bool shown = false;
    bool mapped = false;
  };
  const auto look = [&](uid_t owner) {
    EXPECT_EQ(chown(module.c_str(), owner, 0), 0);
    Seen seen;
    seen.shown = start({"", "", "", "0", "s"}, (prefix / "bin/kantrell").string()) != None;
    seen.mapped = seen.shown && whileShown([&] {
                    std::ifstream maps("/proc/" + std::to_string(spawned_.pid) + "/maps");
                    const std::string text((std::istreambuf_iterator<char>(maps)),
                                           std::istreambuf_iterator<char>());
                    return text.find(module.string()) != std::string::npos;
                  });
    kill(spawned_.pid, SIGTERM);
    finish(spawned_);
    return seen;
  };
  const Seen rootOwned = look(0);
  const Seen otherOwned = look(65534);
  fs::remove_all(prefix);
  ASSERT_TRUE(rootOwned.shown) << "no window within 20 s";
  ASSERT_TRUE(otherOwned.shown) << "no window within 20 s";
  EXPECT_TRUE(rootOwned.mapped) << "root's module is taken";
  EXPECT_FALSE(otherOwned.mapped) << "another user's module is not";
}

// The kernel's secure-execution flag as a running process got it: -1 where it cannot be read.
long secureExecution(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/auxv", std::ios::binary);
  unsigned long entry[2] = {};
  while (file.read(reinterpret_cast<char*>(entry), sizeof entry) && entry[0] != AT_NULL) {
    if (entry[0] == AT_SECURE) return static_cast<long>(entry[1]);
  }
  return -1;
}

// Gives a program file capabilities (here CAP_NET_BIND_SERVICE, effective): run by a user who
// lacks them, it is raised above that user, as setcap(8) would make it.
bool giveCapability(const std::filesystem::path& program) {
  vfs_cap_data capabilities = {};
  capabilities.magic_etc = VFS_CAP_REVISION_2 | VFS_CAP_FLAGS_EFFECTIVE;
  capabilities.data[0].permitted = 1u << CAP_NET_BIND_SERVICE;
  return setxattr(program.c_str(), "security.capability", &capabilities, XATTR_CAPS_SZ_2, 0) == 0;
}

// How an administrator may raise kantrell above the user who starts it, and what that user may
// control: a raised kantrell takes its drawing module from folders that root alone may change,
// and where there is none it shows the status as the three lines.
struct Raised {
  const char* how;
  bool setUserId;  // the set-user-ID bit on a program of root's; else file capabilities
  std::function<void(const std::filesystem::path& moduleFolder)> change;
  bool window;  // the module is taken and the window shows its texts; else the three lines
};

void PrintTo(const Raised& row, std::ostream* out) { *out << row.how; }

class RaisedStatusTest : public StatusWindowX11Test, public testing::WithParamInterface<Raised> {};

// Started by nobody from a copy in folders of root's that no one else may change and everyone may
// pass through (the build tree where root builds it so, else /var/lib), after a wait of three
// seconds, in which its auxv is read.
TEST_P(RaisedStatusTest, TheModuleOnlyFromRootsFoldersElseTheThreeLines) {
  namespace fs = std::filesystem;
  const Raised& row = GetParam();
  if (geteuid() != 0) GTEST_SKIP() << "needs root to raise a program";
  const fs::path kept = rootKeptFolderForOthers(KANTRELL_ROOT_KEPT_FOLDER);
  if (!keptByRootAlone(kept) || !passableByAll(kept)) {
    GTEST_SKIP() << kept << " or a folder above it is not root's alone, or closed to nobody";
  }
  struct statvfs mount = {};
  ASSERT_EQ(statvfs(kept.c_str(), &mount), 0);
  if ((mount.f_flag & ST_NOSUID) != 0) GTEST_SKIP() << kept << " is mounted nosuid";
  if (prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1) GTEST_SKIP() << "no new privileges here";

  std::string pattern = (kept / "kantrell-raised-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path prefix = pattern;
  const fs::path program = prefix / "bin/kantrell";
  const fs::path module = prefix / KANTRELL_DRAWING_MODULE;
  fs::create_directories(prefix / "bin");
  fs::create_directories(module.parent_path());
  fs::copy_file(kKantrell, program);
  fs::copy_file(KANTRELL_DRAWING_MODULE_FILE, module);
  for (fs::path folder = module.parent_path(); folder != prefix.parent_path();
       folder = folder.parent_path()) {
    chmod(folder.c_str(), 0755);
  }
  chmod((prefix / "bin").c_str(), 0755);
  chmod(module.c_str(), 0644);
  if (row.setUserId) {
    chmod(program.c_str(), 04755);
  } else {
    chmod(program.c_str(), 0755);
    ASSERT_TRUE(giveCapability(program)) << std::strerror(errno);
  }
  row.change(module.parent_path());

  started_ = nowMs();
  spawned_ = spawn(program.string(), {"", "", "", "3", "s"}, {}, RunAs{65534, 65534});
  const bool waiting = inItsWait(spawned_.pid, 20'000);
  const long secure = secureExecution(spawned_.pid);
  bool mapped = false;
  Result result;
  if (row.window) {
    Window window = None;
    while (window == None && nowMs() - started_ < 20'000) {
      usleep(5000);
      window = windowOf(display_, spawned_.pid);
    }
    mapped = window != None && whileShown([&] {
               std::ifstream maps("/proc/" + std::to_string(spawned_.pid) + "/maps");
               const std::string text((std::istreambuf_iterator<char>(maps)),
                                      std::istreambuf_iterator<char>());
               return text.find(module.string()) != std::string::npos;
             });
    kill(spawned_.pid, SIGTERM);
  }
  result = finish(spawned_);
  fs::remove_all(prefix);

  ASSERT_TRUE(waiting) << "kantrell never began its wait: " << result.err;
  ASSERT_EQ(secure, 1) << "kantrell was not raised above nobody";
  if (row.window) {
    EXPECT_TRUE(mapped) << "the module in root's folders is taken and the window shows";
  } else {
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "   NUM-Lock:\nSCROLL-Lock:\n  CAPS-Lock:\n") << "the three lines";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RaisedStatusTest,
    testing::Values(Raised{"FileCapabilitiesAndRootsFolders", false,
                           [](const std::filesystem::path&) {}, true},
                    // With file capabilities the effective user is still the one who started it.
                    Raised{"FileCapabilitiesAndAFolderOfTheUserWhoStartsIt", false,
                           [](const std::filesystem::path& folder) {
                             EXPECT_EQ(chown(folder.c_str(), 65534, 65534), 0);
                           },
                           false},
                    // A set-user-ID program keeps the group of the user who starts it.
                    Raised{"SetUserIdAndAFolderTheGroupOfTheUserWhoStartsItMayWrite", true,
                           [](const std::filesystem::path& folder) {
                             EXPECT_EQ(chown(folder.c_str(), 0, 65534), 0);
                             EXPECT_EQ(chmod(folder.c_str(), 0775), 0);
                           },
                           false}),
    [](const testing::TestParamInfo<Raised>& info) { return std::string(info.param.how); });

// An upgrade while kantrell waits: dpkg writes the new program and module beside the old ones
// and renames them over them. The window that follows still gets its texts, from the module that
// belongs to the running program.
TEST_F(StatusWindowX11Test, AnUpgradeDuringTheWaitLeavesTheWindowItsTexts) {
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/kantrell-upgrade-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path prefix = pattern;
  fs::create_directories(prefix / "bin");
  const fs::path program = prefix / "bin/kantrell";
  const fs::path module = prefix / KANTRELL_DRAWING_MODULE;
  fs::create_directories(module.parent_path());
  fs::copy_file(kKantrell, program);
  fs::copy_file(KANTRELL_DRAWING_MODULE_FILE, module);

  started_ = nowMs();
  spawned_ = spawn(program.string(), {"on", "", "", "3", "s"});
  // Replaced during the wait: kantrell has its module open by then.
  const bool waiting = inItsWait(spawned_.pid, 20'000);
  const fs::path descriptors = "/proc/" + std::to_string(spawned_.pid) + "/fd";
  bool moduleOpen = false;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(descriptors, error)) {
    moduleOpen = moduleOpen || fs::read_symlink(entry.path(), error) == module;
  }
  for (const auto& [from, to] : {std::pair{fs::path(kKantrell), program},
                                 std::pair{fs::path(KANTRELL_DRAWING_MODULE_FILE), module}}) {
    const fs::path incoming = to.string() + ".dpkg-new";
    fs::copy_file(from, incoming);
    fs::rename(incoming, to);
  }
  const bool replacedDuringTheWait = inItsWait(spawned_.pid, 0);
  ASSERT_TRUE(waiting) << "kantrell never began its wait";
  ASSERT_TRUE(replacedDuringTheWait) << "this test was held up past the wait: nothing was tested";
  EXPECT_TRUE(moduleOpen) << "the module is opened at start, before the wait";

  Window window = None;
  while (window == None && nowMs() - started_ < 30'000) {
    usleep(5000);
    window = windowOf(display_, spawned_.pid);
  }
  ASSERT_NE(window, None);
  Pixels values;
  whileShown([&] {
    values = pixelsIn(display_, window, 100, 10, 60, 70);
    return values.red > 30;
  });
  EXPECT_GT(values.red, 30) << "the value column is drawn";
  kill(spawned_.pid, SIGTERM);
  finish(spawned_);
  fs::remove_all(prefix);
}

}  // namespace
}  // namespace x11test
