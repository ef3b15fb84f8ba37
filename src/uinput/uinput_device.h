// The kernel side of the virtual keyboard: /dev/uinput, the keyboard's own event node (who reads
// it, and the LEDs written to it), and the other keyboards' LEDs and keys. Needs root: the event
// nodes belong to root.
#pragma once

#include <string>
#include <vector>

#include "uinput/input_kernel.h"

namespace kantrell {

// The name the virtual keyboard shows in /proc/bus/input/devices and to the compositor.
inline constexpr char kVirtualKeyboardName[] = "kantrell virtual keyboard";

// The reads of the virtual keyboard's event node, since it was last opened, that prove the
// compositor has taken it (why four: above UinputDevice::waitUntilTaken).
inline constexpr int kPickUpReads = 4;

class UinputDevice final : public InputKernel {
 public:
  UinputDevice() = default;
  ~UinputDevice() override;
  UinputDevice(const UinputDevice&) = delete;
  UinputDevice& operator=(const UinputDevice&) = delete;

  DeviceOutcome createKeyboard() override;
  void destroyKeyboard() override;
  bool waitUntilTaken(std::uint32_t timeoutMs) override;
  void tapKey(Lock lock) override;
  std::vector<LedWrite> readWrites(std::uint32_t timeoutMs) override;
  std::uint64_t nowMs() override;
  std::optional<LockPair> keyboardLeds() override;
  void restoreKeyboardLeds() override;
  std::optional<LockPair> keysHeld() override;

 private:
  // Every LED the device has, as it shows them now.
  struct LedBits {
    bool num = false;
    bool caps = false;
    bool scroll = false;
    bool compose = false;
    bool kana = false;
  };

  // The LEDs of another keyboard that the console's LEDs may take.
  struct KeyboardLeds {
    std::string sysname;  // inputN
    bool num = false;
    bool caps = false;
    bool scroll = false;
  };

  bool writeEvents(const void* events, std::size_t size);
  // Something for a reader that has just opened the keyboard to read: the keyboard's spare LED,
  // turned, which no compositor uses.
  void nudge();
  // The LEDs the kernel hands the device back, its own and the compositor's writes: what they
  // say is read from the keyboard's own event node, in whole reports.
  void drainEchoes();
  // The complete reports read from the keyboard's own event node.
  void readReports(std::vector<LedWrite>& writes);
  void resync(std::vector<LedWrite>& writes);

  int uinput_ = -1;
  int events_ = -1;      // a reader of the keyboard's own event node, read only once it is taken
  int watch_ = -1;       // inotify on that node until it is taken
  std::string sysname_;  // inputN
  std::vector<KeyboardLeds> before_;
  // The other keyboards' nodes that keysHeld() read, closed with the keyboard: the kernel takes
  // a while over each reader that goes, and that is better spent once the keys are set.
  std::vector<int> readKeyboards_;
  LedBits bits_;
  LedBits frame_;  // the bits as the report being read leaves them
  bool frameHasLeds_ = false;
  bool dropped_ = false;
  bool misc_ = false;
};

}  // namespace kantrell
