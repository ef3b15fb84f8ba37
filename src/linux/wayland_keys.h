// The lock keys of a Wayland session: asked of kantrell's lock-key service, which makes the
// virtual keyboard as root; set directly only by root where no service runs.
#pragma once

#include <string>

#include "core/lock_keys.h"

namespace kantrell {

class WaylandLockKeys final : public LockKeys {
 public:
  // Asks nothing when the words ask no state of Num Lock or Caps Lock: no virtual keyboard is
  // made and nothing pressed.
  void sync(const LockRequest& request) override;
  // The one line to print when the keys could not be set as asked; empty when they were.
  const std::string& problem() const { return problem_; }

 private:
  std::string problem_;
};

}  // namespace kantrell
