// The status window: a small, centred, topmost window that lists the requested key words for
// five to about six seconds and ignores every user action.
#pragma once

#include <cstdint>

#include "core/lock_request.h"
#include "core/text.h"
#include "status/status_style.h"
#include "toolkit/clock.h"
#include "toolkit/event_wait.h"
#include "toolkit/window_toolkit.h"

namespace kantrell {

inline constexpr Size kStatusClientSize{170, 90};
inline constexpr Point kStatusCreatedAt{190, 110};  // moved to the centre before it shows

inline constexpr std::int64_t kDisplayMs = 5000;
inline constexpr std::int32_t kWaitSliceMs = 1000;

// The names of the three keys, in the order of their rows.
inline constexpr const char16_t* kKeyLabels[3] = {u"NUM-Lock:", u"SCROLL-Lock:", u"CAPS-Lock:"};

// "Statusmeldung: Kantrell V" directly followed by the version.
Text statusTitle(const Text& versionText);

// The left column: the key names, one per line with an empty line between them.
Text labelText();

// The right column: the three key words upper-cased, laid out as the key names are.
Text valueText(const LockRequest& request);

// What the status window shows, and for how long.
struct StatusView {
  WindowView window;
  std::int64_t displayMs = kDisplayMs;
};

// The window of the requested words: the title, a client area of 170 x 90, the key names
// right-aligned in the label font and colours at (10, 10) in 80 x 70, the words left-aligned in
// the value font and colours at (100, 10) in 60 x 70.
StatusView statusView(const LockRequest& request, const StatusStyle& style,
                      const Text& versionText);

class StatusWindow {
 public:
  StatusWindow(WindowToolkit& toolkit, EventWait& events, Clock& clock)
      : toolkit_(toolkit), events_(events), clock_(clock) {}

  // Builds and shows the window with its columns. False when the window cannot be created.
  bool open(const StatusView& view);

  // Handles events in slices of at most a second until the display time has passed since the
  // first clock reading. Only the clock ends it: no event or user action does.
  void holdOpen();

  void close();

 private:
  WindowToolkit& toolkit_;
  EventWait& events_;
  Clock& clock_;
  WindowId window_ = 0;
  std::int64_t displayMs_ = kDisplayMs;
};

}  // namespace kantrell
