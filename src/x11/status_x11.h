// The status of a run that has an X server: the window, drawn through the drawing module, where
// the words ask for the status; nothing to make or load where they do not.
#pragma once

#include <X11/Xlib.h>

#include <memory>

#include "status/status_display.h"
#include "toolkit/clock.h"

namespace kantrell {

class X11StatusDisplay final : public StatusDisplay {
 public:
  X11StatusDisplay(Display* display, Clock& clock);
  ~X11StatusDisplay() override;
  X11StatusDisplay(const X11StatusDisplay&) = delete;
  X11StatusDisplay& operator=(const X11StatusDisplay&) = delete;

  // The drawing module is opened here, before the wait, so that an upgrade during the wait
  // leaves the window its texts. A process raised above its caller takes the module only from
  // root's own folders; where there is none, a window would show no texts, so the status is the
  // three lines.
  void prepare(const LockRequest& request) override;
  void show(const LockRequest& request, const Text& versionText) override;
  void end() override;

 private:
  struct Window;
  Display* display_;
  Clock& clock_;
  std::unique_ptr<Window> window_;
  bool lines_ = false;
};

}  // namespace kantrell
