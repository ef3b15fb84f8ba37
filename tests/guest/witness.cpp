// The guest tests' witness: reads the lock LEDs of the emulated PS/2 keyboard (what the session
// wrote to a real keyboard), presses its keys as the user would, and watches how the compositor
// picks up a new keyboard. It never asks kantrell.
//   guest_witness leds                      the keyboard's LEDs: "num caps scroll", each on|off
//   guest_witness wait-leds STATE MS        until the LEDs read STATE ("on off off"), at most MS
//   guest_witness wait-change STATE MS      until the LEDs read other than STATE, at most MS
//   guest_witness tap|down|up KEYCODE       one key of the keyboard, as the user presses it
//   guest_witness set-state NUM CAPS        taps Num Lock and Caps Lock, one at a time, until
//                                           the LEDs show that state (Scroll Lock as it is)
//   guest_witness console-off TTY           the console's lock flags and their defaults all off
//   guest_witness pickup NUM CAPS SCROLL    a new keyboard whose lock LEDs start as given: when
//                                           the compositor opened it, first read it, first
//                                           wrote its LEDs, and what it wrote
//   guest_witness record-devices NAME       after a first line "listening": each input device
//                                           of that name made from now on, one line each, until
//                                           SIGTERM; from the kernel's announcements alone,
//                                           without opening the devices, whose readers a
//                                           compositor's pick-up must not share
#include <fcntl.h>
#include <linux/input.h>
#include <linux/kd.h>
#include <linux/netlink.h>
#include <linux/uinput.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "uinput/uinput_device.h"

namespace {

constexpr char kKeyboardName[] = "AT Translated Set 2 keyboard";

int openKeyboard() {
  for (int i = 0; i < 64; ++i) {
    const std::string path = "/dev/input/event" + std::to_string(i);
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    char name[256] = {};
    if (ioctl(fd, EVIOCGNAME(sizeof name - 1), name) >= 0 && std::strcmp(name, kKeyboardName) == 0)
      return fd;
    close(fd);
  }
  std::fprintf(stderr, "guest_witness: no \"%s\"\n", kKeyboardName);
  std::exit(2);
}

std::string leds(int fd) {
  unsigned char bits[8] = {};
  ioctl(fd, EVIOCGLED(sizeof bits), bits);
  const auto word = [&](int led) { return (bits[0] >> led) & 1 ? "on" : "off"; };
  return std::string(word(LED_NUML)) + " " + word(LED_CAPSL) + " " + word(LED_SCROLLL);
}

void send(int fd, unsigned type, unsigned code, int value) {
  input_event event = {};
  event.type = static_cast<__u16>(type);
  event.code = static_cast<__u16>(code);
  event.value = value;
  if (write(fd, &event, sizeof event) != sizeof event) std::perror("guest_witness: write");
}

void key(int fd, unsigned code, int value) {
  send(fd, EV_KEY, code, value);
  send(fd, EV_SYN, SYN_REPORT, 0);
}

double nowMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Taps one key at a time: under wlroots a press can change the other key too, or nothing at all
// (the keyboard group takes the state the pressing keyboard keeps for itself, which a new
// keyboard's arrival has not changed), so each press starts from what the LEDs show. Each tap's
// answer is awaited for 5 s at most.
int setState(int fd, const std::string& num, const std::string& caps) {
  for (int tap = 0; tap < 6; ++tap) {
    const std::string now = leds(fd);
    const std::string nowNum = now.substr(0, now.find(' '));
    const std::string nowCaps =
        now.substr(nowNum.size() + 1, now.find(' ', nowNum.size() + 1) - nowNum.size() - 1);
    if (nowNum != num) {
      key(fd, KEY_NUMLOCK, 1);
      key(fd, KEY_NUMLOCK, 0);
    } else if (nowCaps != caps) {
      key(fd, KEY_CAPSLOCK, 1);
      key(fd, KEY_CAPSLOCK, 0);
    } else {
      return 0;
    }
    const double deadline = nowMs() + 5'000;
    while (leds(fd) == now && nowMs() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::puts(leds(fd).c_str());
  return 1;
}

// The LEDs a compositor's libinput writes, each time all of them at once (from libinput 1.26 on
// Compose and Kana too): the lock LEDs, and two that no usual keymap lights.
constexpr unsigned kWrittenLeds[] = {LED_NUML, LED_CAPSL, LED_SCROLLL, LED_COMPOSE, LED_KANA};

// A write's LEDs in kWrittenLeds' order, "1" for on: "10011".
std::string ledBits(const bool (&on)[LED_CNT]) {
  std::string bits;
  for (const unsigned led : kWrittenLeds) bits += on[led] ? '1' : '0';
  return bits;
}

// A keyboard made like kantrell's, with Compose and Kana on besides the lock LEDs asked for: the
// kernel passes on only the LEDs a write changes, so Compose and Kana going off show a write
// even when the lock LEDs it writes equal the keyboard's own. The pick-up is timed two ways:
// the first LEDs written, and, for compositors that write none, the first read of the new
// event node (inotify). A reader finds something to read because every open of the node is
// answered by a Misc LED turned on and off, which no compositor looks at.
int pickup(const char* const* lockWords) {
  // Making a keyboard with lock LEDs sets every keyboard's to the console's (the kernel's LED
  // triggers), and KWin or wlroots write them again only at the next change: the emulated
  // keyboard's are put back afterwards, as kantrell does, so that they go on showing the state.
  const int keyboard = openKeyboard();
  unsigned char shownBefore[8] = {};
  ioctl(keyboard, EVIOCGLED(sizeof shownBefore), shownBefore);
  const double start = nowMs();
  const int fd = open("/dev/uinput", O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::perror("guest_witness: /dev/uinput"), 2;
  ioctl(fd, UI_SET_EVBIT, EV_KEY);
  ioctl(fd, UI_SET_EVBIT, EV_LED);
  for (unsigned code = KEY_ESC; code <= KEY_D; ++code) ioctl(fd, UI_SET_KEYBIT, code);
  for (const unsigned code : {KEY_NUMLOCK, KEY_CAPSLOCK, KEY_SCROLLLOCK})
    ioctl(fd, UI_SET_KEYBIT, code);
  for (const unsigned led : kWrittenLeds) ioctl(fd, UI_SET_LEDBIT, led);
  ioctl(fd, UI_SET_LEDBIT, LED_MISC);
  uinput_setup setup = {};
  setup.id.bustype = BUS_VIRTUAL;
  std::strcpy(setup.name, "guest witness keyboard");
  if (ioctl(fd, UI_DEV_SETUP, &setup) != 0 || ioctl(fd, UI_DEV_CREATE) != 0) return 2;

  // The event node exists once the device does; the compositor opens it only after udev has
  // announced it, so the watch is in place before.
  char sysname[64] = {};
  ioctl(fd, UI_GET_SYSNAME(sizeof sysname), sysname);
  std::string node;
  for (int i = 0; i < 256 && node.empty(); ++i) {
    const std::string path =
        "/sys/devices/virtual/input/" + std::string(sysname) + "/event" + std::to_string(i);
    if (access(path.c_str(), F_OK) == 0) node = "/dev/input/event" + std::to_string(i);
  }
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (node.empty() || watch < 0 || inotify_add_watch(watch, node.c_str(), IN_OPEN | IN_ACCESS) < 0)
    return std::fputs("guest_witness: no event node to watch\n", stderr), 2;

  // The lock LEDs asked for and Compose and Kana on, after what the kernel's console wrote while
  // the device was made.
  bool on[LED_CNT] = {};
  input_event events[64];
  while (read(fd, events, sizeof events) > 0) {
  }
  for (int i = 0; i < 3; ++i) on[kWrittenLeds[i]] = std::strcmp(lockWords[i], "on") == 0;
  on[LED_COMPOSE] = on[LED_KANA] = true;
  for (const unsigned led : kWrittenLeds) send(fd, EV_LED, led, on[led] ? 1 : 0);
  send(fd, EV_SYN, SYN_REPORT, 0);
  while (read(fd, events, sizeof events) > 0) {
  }

  double opened = -1, accessed = -1, written = -1, lastWrite = -1;
  // The pick-up as kantrell proves it: its count of reads since the last opening, each of something
  // written after the read before was seen (and written again where nothing was read).
  double taken = -1;
  int reads = 0;
  bool misc = false;
  std::vector<std::string> writes;
  // Until the pick-up has been seen and nothing more was written for 3 s, or 30 s in all.
  for (;;) {
    const double now = nowMs();
    const double quietSince = lastWrite >= 0 ? lastWrite : accessed;
    if (quietSince >= 0 && now - (start + quietSince) >= 3'000) break;
    if (now - start >= 30'000) break;
    pollfd ready[] = {{fd, POLLIN, 0}, {watch, POLLIN, 0}};
    const int polled = poll(ready, 2, opened >= 0 && taken < 0 ? 20 : 100);
    if (polled == 0 && opened >= 0 && taken < 0) {
      misc = !misc;
      send(fd, EV_LED, LED_MISC, misc ? 1 : 0);
      send(fd, EV_SYN, SYN_REPORT, 0);
    }
    if (polled <= 0) continue;
    const double at = nowMs() - start;
    if (ready[1].revents & POLLIN) {
      alignas(inotify_event) char buffer[4096];
      bool seen = false;
      for (ssize_t size; (size = read(watch, buffer, sizeof buffer)) > 0;) {
        for (ssize_t offset = 0; offset < size;) {
          const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
          if (event->mask & IN_ACCESS) {
            if (accessed < 0) accessed = at;
            ++reads;
          }
          if (event->mask & IN_OPEN) {
            if (opened < 0) opened = at;
            reads = 0;
          }
          seen = true;
          offset += static_cast<ssize_t>(sizeof *event + event->len);
        }
      }
      if (reads >= kantrell::kPickUpReads && taken < 0) taken = at;
      if (seen && taken < 0) {
        // Something for the reader to read next: the spare LED, turned.
        misc = !misc;
        send(fd, EV_LED, LED_MISC, misc ? 1 : 0);
        send(fd, EV_SYN, SYN_REPORT, 0);
      }
    }
    if (ready[0].revents & POLLIN) {
      bool changed = false;
      for (ssize_t size; (size = read(fd, events, sizeof events)) > 0;) {
        for (std::size_t i = 0; i < static_cast<std::size_t>(size) / sizeof *events; ++i) {
          const input_event& event = events[i];
          if (event.type != EV_LED || event.code == LED_MISC || event.code >= LED_CNT) continue;
          on[event.code] = event.value != 0;
          changed = true;
        }
      }
      if (changed) {
        // One libinput write arrives as one burst of events.
        if (lastWrite < 0 || at - lastWrite > 20)
          writes.push_back(ledBits(on));
        else
          writes.back() = ledBits(on);
        if (written < 0) written = at;
        lastWrite = at;
      }
    }
  }
  ioctl(fd, UI_DEV_DESTROY);
  close(fd);
  close(watch);
  unsigned char shownAfter[8] = {};
  ioctl(keyboard, EVIOCGLED(sizeof shownAfter), shownAfter);
  if (std::memcmp(shownBefore, shownAfter, sizeof shownAfter) != 0) {
    for (const unsigned led : {LED_NUML, LED_CAPSL, LED_SCROLLL}) {
      send(keyboard, EV_LED, led, (shownBefore[0] >> led) & 1);
    }
    send(keyboard, EV_SYN, SYN_REPORT, 0);
  }
  close(keyboard);
  const auto figure = [](double ms) {
    char text[32] = "none";
    if (ms >= 0) std::snprintf(text, sizeof text, "%.1f", ms);
    return std::string(text);
  };
  std::string list;
  for (const std::string& write : writes) list += (list.empty() ? "" : ",") + write;
  std::printf("open_ms=%s access_ms=%s taken_ms=%s leds_ms=%s writes=%s\n", figure(opened).c_str(),
              figure(accessed).c_str(), figure(taken).c_str(), figure(written).c_str(),
              list.empty() ? "none" : list.c_str());
  return accessed < 0 && written < 0 ? 1 : 0;
}

// The kernel's own announcements of devices (uevents), which nothing can miss once the socket is
// bound: a device made and gone between two looks at /dev/input is still named.
struct Uevent {
  bool added = false;
  std::string subsystem, name, devpath, devname;
};

class UeventListener {
 public:
  UeventListener() {
    socket_ = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
    sockaddr_nl address = {};
    address.nl_family = AF_NETLINK;
    address.nl_groups = 1;  // the kernel's group
    if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      std::perror("guest_witness: uevent socket");
      std::exit(2);
    }
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    stopped_ = signalfd(-1, &stop, SFD_CLOEXEC);
  }
  int fd() const { return socket_; }
  int stopFd() const { return stopped_; }
  // The next announcement, if one is queued.
  bool next(Uevent& event) {
    char message[8192];
    const ssize_t size = recv(socket_, message, sizeof message - 1, 0);
    if (size <= 0) return false;
    message[size] = 0;
    event = {};
    for (const char* field = message; field < message + size; field += std::strlen(field) + 1) {
      if (std::strncmp(field, "add@", 4) == 0) event.added = true;
      if (std::strncmp(field, "SUBSYSTEM=", 10) == 0) event.subsystem = field + 10;
      if (std::strncmp(field, "NAME=", 5) == 0) event.name = field + 5;
      if (std::strncmp(field, "DEVPATH=", 8) == 0) event.devpath = field + 8;
      if (std::strncmp(field, "DEVNAME=", 8) == 0) event.devname = field + 8;
    }
    return true;
  }

 private:
  int socket_ = -1;
  int stopped_ = -1;
};

// Every input device of that name that the kernel announces.
int recordDevices(const std::string& name) {
  UeventListener listener;
  const std::string quoted = "\"" + name + "\"";
  const double start = nowMs();
  std::puts("listening");
  std::fflush(stdout);
  for (;;) {
    pollfd ready[] = {{listener.fd(), POLLIN, 0}, {listener.stopFd(), POLLIN, 0}};
    if (poll(ready, 2, -1) <= 0) continue;
    // Asked to stop: what is queued by then has been read below.
    const bool stopping = ready[1].revents & POLLIN;
    Uevent event;
    while (listener.next(event)) {
      if (event.added && event.subsystem == "input" && event.name == quoted) {
        std::printf("%9.1f add %s\n", nowMs() - start, event.name.c_str());
      }
    }
    std::fflush(stdout);
    if (stopping) return 0;
  }
}

bool isLockWord(const char* word) {
  return std::strcmp(word, "on") == 0 || std::strcmp(word, "off") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "pickup" && argc == 5 && isLockWord(argv[2]) && isLockWord(argv[3]) &&
      isLockWord(argv[4]))
    return pickup(argv + 2);
  if (command == "record-devices" && argc == 3) return recordDevices(argv[2]);
  if (command == "console-off" && argc == 3) {
    // The console writes its flags to every keyboard when it comes to the front.
    const int tty = open(argv[2], O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0 || ioctl(tty, KDSKBLED, 0) != 0) return std::perror("guest_witness: KDSKBLED"), 1;
    close(tty);
    return 0;
  }
  if (command == "leds" || command == "wait-leds" || command == "wait-change" || command == "tap" ||
      command == "down" || command == "up" || command == "set-state") {
    const int fd = openKeyboard();
    if (command == "leds") {
      std::puts(leds(fd).c_str());
      return 0;
    }
    if ((command == "wait-leds" || command == "wait-change") && argc == 4) {
      const bool same = command == "wait-leds";
      const double deadline = nowMs() + std::atof(argv[3]);
      std::string seen = leds(fd);
      while ((seen == argv[2]) != same && nowMs() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        seen = leds(fd);
      }
      std::puts(seen.c_str());
      return (seen == argv[2]) == same ? 0 : 1;
    }
    if (command == "set-state" && argc == 4) return setState(fd, argv[2], argv[3]);
    if (argc == 3 && command != "wait-leds" && command != "wait-change") {
      const unsigned code = static_cast<unsigned>(std::atoi(argv[2]));
      if (command != "up") key(fd, code, 1);
      if (command != "down") key(fd, code, 0);
      return 0;
    }
  }
  std::fputs(
      "usage: guest_witness leds | wait-leds|wait-change STATE MS | tap|down|up KEYCODE |"
      " set-state NUM CAPS | pickup NUM CAPS SCROLL | record-devices NAME | console-off TTY\n",
      stderr);
  return 2;
}
