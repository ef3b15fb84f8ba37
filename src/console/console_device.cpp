#include "console/console_device.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kantrell {

static_assert(kLedScrollLock == LED_SCR && kLedNumLock == LED_NUM && kLedCapsLock == LED_CAP);

namespace {

constexpr int kStandardInput = 0;

// Only a virtual console has a keyboard type; any other terminal or file refuses the request.
bool isVirtualConsole(int descriptor) {
  char type = 0;
  return ioctl(descriptor, KDGKBTYPE, &type) == 0 && (type == KB_101 || type == KB_84);
}

}  // namespace

ConsoleDevice::ConsoleDevice() {
  // Standard input first, as with setleds (`kantrell on < /dev/tty1` from a boot service), then
  // the controlling terminal, whichever descriptors the program was given.
  if (isVirtualConsole(kStandardInput)) {
    fd_ = kStandardInput;
    usable_ = true;
    return;
  }
  ownFd_ = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  fd_ = ownFd_;
  usable_ = fd_ >= 0 && isVirtualConsole(fd_);
}

ConsoleDevice::~ConsoleDevice() {
  if (ownFd_ >= 0) close(ownFd_);
}

bool ConsoleDevice::read(std::uint8_t& flags) {
  char value = 0;
  if (!usable_ || ioctl(fd_, KDGKBLED, &value) != 0) return false;
  flags = static_cast<std::uint8_t>(value);
  return true;
}

bool ConsoleDevice::write(std::uint8_t flags) {
  // The argument is the flag byte itself, not a pointer to it.
  return usable_ && ioctl(fd_, KDSKBLED, static_cast<unsigned long>(flags)) == 0;
}

}  // namespace kantrell
