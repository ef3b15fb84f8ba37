// The guest tests' witness: reads the lock LEDs of the emulated PS/2 keyboard (what the session
// wrote to a real keyboard), presses its keys as the user would, and times how long the
// compositor takes to pick up a new keyboard. It never asks kantrell.
//   guest_witness leds                      the keyboard's LEDs: "num caps scroll", each on|off
//   guest_witness wait-leds STATE MS        until the LEDs read STATE ("on off off"), at most MS
//   guest_witness wait-change STATE MS      until the LEDs read other than STATE, at most MS
//   guest_witness tap|down|up KEYCODE       one key of the keyboard, as the user presses it
//   guest_witness pickup                    milliseconds from a new keyboard to its first LEDs
#include <fcntl.h>
#include <linux/input.h>
#include <linux/uinput.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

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

// A keyboard made like kantrell's, all LEDs set on; the compositor's first write of the
// session's LEDs (Scroll Lock off) is the moment it has picked the keyboard up.
int pickup() {
  const double start = nowMs();
  const int fd = open("/dev/uinput", O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::perror("guest_witness: /dev/uinput"), 2;
  ioctl(fd, UI_SET_EVBIT, EV_KEY);
  ioctl(fd, UI_SET_EVBIT, EV_LED);
  for (unsigned code = KEY_ESC; code <= KEY_D; ++code) ioctl(fd, UI_SET_KEYBIT, code);
  for (unsigned led : {LED_NUML, LED_CAPSL, LED_SCROLLL}) ioctl(fd, UI_SET_LEDBIT, led);
  uinput_setup setup = {};
  setup.id.bustype = BUS_VIRTUAL;
  std::strcpy(setup.name, "guest witness keyboard");
  if (ioctl(fd, UI_DEV_SETUP, &setup) != 0 || ioctl(fd, UI_DEV_CREATE) != 0) return 2;
  input_event events[16];
  while (read(fd, events, sizeof events) > 0) {
  }
  for (unsigned led : {LED_NUML, LED_CAPSL, LED_SCROLLL}) send(fd, EV_LED, led, 1);
  while (read(fd, events, sizeof events) > 0) {
  }
  pollfd ready = {fd, POLLIN, 0};
  const int answered = poll(&ready, 1, 30'000);
  const double elapsed = nowMs() - start;
  ioctl(fd, UI_DEV_DESTROY);
  close(fd);
  if (answered <= 0) return std::fputs("no answer\n", stdout), 1;
  std::printf("%.1f\n", elapsed);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "pickup") return pickup();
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
  if (argc == 3 && (command == "tap" || command == "down" || command == "up")) {
    const unsigned code = static_cast<unsigned>(std::atoi(argv[2]));
    if (command != "up") key(fd, code, 1);
    if (command != "down") key(fd, code, 0);
    return 0;
  }
  std::fputs(
      "usage: guest_witness leds | wait-leds|wait-change STATE MS | tap|down|up KEYCODE | pickup\n",
      stderr);
  return 2;
}
