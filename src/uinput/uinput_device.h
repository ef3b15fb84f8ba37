// The kernel side of the virtual keyboard: /dev/uinput, and the physical keyboards' event nodes
// where this user may read them.
#pragma once

#include "uinput/input_kernel.h"

namespace kantrell {

// The name the virtual keyboard shows in /proc/bus/input/devices and to the compositor.
inline constexpr char kVirtualKeyboardName[] = "kantrell virtual keyboard";

class UinputDevice final : public InputKernel {
 public:
  UinputDevice() = default;
  ~UinputDevice() override;
  UinputDevice(const UinputDevice&) = delete;
  UinputDevice& operator=(const UinputDevice&) = delete;

  DeviceOutcome createKeyboard() override;
  void destroyKeyboard() override;
  void writeLeds(const Leds& leds) override;
  void tapKey(Lock lock) override;
  std::vector<LedChange> readLeds(std::uint32_t timeoutMs) override;
  std::uint64_t nowMs() override;
  std::optional<bool> keyHeld(Lock lock) override;

 private:
  std::vector<LedChange> readAvailable();
  int fd_ = -1;
};

}  // namespace kantrell
