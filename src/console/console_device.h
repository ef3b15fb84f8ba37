// The Linux virtual console whose keyboard flags kantrell changes: standard input when it is one,
// else the controlling terminal when that is one.
#pragma once

#include <cstdint>

#include "console/console_keyboard.h"

namespace kantrell {

class ConsoleDevice final : public LedFlags {
 public:
  // Looks at standard input, then opens the controlling terminal; usable() tells whether either
  // is a virtual console.
  ConsoleDevice();
  ~ConsoleDevice() override;
  ConsoleDevice(const ConsoleDevice&) = delete;
  ConsoleDevice& operator=(const ConsoleDevice&) = delete;

  bool usable() const { return usable_; }

  bool read(std::uint8_t& flags) override;
  bool write(std::uint8_t flags) override;

 private:
  int fd_ = -1;     // the console in use
  int ownFd_ = -1;  // the controlling terminal, when this opened it
  bool usable_ = false;
};

}  // namespace kantrell
