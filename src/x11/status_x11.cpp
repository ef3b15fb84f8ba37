/*
 * Shows a run's status only when the request's status word is "s": a window from
 * WindowStatusDisplay over an X11 toolkit, or, for a raised process with no usable drawing module,
 * the text lines on standard output. prepare makes the choice; show and end pass to it and do
 * nothing when neither was made.
 */
#include "x11/status_x11.h"

#include <cstdio>
#include <utility>

#include "x11/trusted_module.h"
#include "x11/window_toolkit_x11.h"
#include "x11/x11_drawing.h"

namespace kantrell {

// The toolkit is declared before the status so that it is built first, since the status is given
// the toolkit in three places.
struct X11StatusDisplay::Window {
  Window(Display* display, ModuleFile drawing, Clock& clock)
      : toolkit(display, std::move(drawing)), status(toolkit, toolkit, toolkit, clock) {}
  X11WindowToolkit toolkit;
  WindowStatusDisplay status;
};

X11StatusDisplay::X11StatusDisplay(Display* display, Clock& clock)
    : display_(display), clock_(clock) {}

X11StatusDisplay::~X11StatusDisplay() = default;

void X11StatusDisplay::prepare(const LockRequest& request) {
  if (!textEquals(request.statusWord, u"s")) return;
  ModuleFile drawing = openDrawingModule();
  // A process that is not raised gets the window even without the module.
  if (!drawingAvailable(drawing) && raisedAboveCaller()) {
    lines_ = true;
    return;
  }
  window_ = std::make_unique<Window>(display_, std::move(drawing), clock_);
  window_->status.start();
  window_->status.prepare(request);
}

void X11StatusDisplay::show(const LockRequest& request, const Text& versionText) {
  if (window_) {
    window_->status.show(request, versionText);
  } else if (lines_) {
    TextStatusDisplay(stdout).show(request, versionText);
  }
}

void X11StatusDisplay::end() {
  if (window_) window_->status.end();
}

}  // namespace kantrell
