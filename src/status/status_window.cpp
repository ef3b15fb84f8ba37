#include "status/status_window.h"

namespace kantrell {

namespace {

constexpr char16_t kBlankLine[] = u"\r\n\r\n";
constexpr std::int64_t kEndMarker = 1;  // no event has this code

}  // namespace

Text statusTitle(const Text& versionText) {
  return joined(u"Statusmeldung: Kantrell V", versionText);
}

Text labelText() {
  Text text = joined(kKeyLabels[0], kBlankLine);
  text = joined(text, kKeyLabels[1]);
  text = joined(text, kBlankLine);
  return joined(text, kKeyLabels[2]);
}

Text valueText(const LockRequest& request) {
  Text text = joined(upperCased(request.numWord), kBlankLine);
  text = joined(text, upperCased(request.scrollWord));
  text = joined(text, kBlankLine);
  return joined(text, upperCased(request.capsWord));
}

StatusView statusView(const LockRequest& request, const StatusStyle& style,
                      const Text& versionText) {
  StatusView view;
  view.window.title = statusTitle(versionText);
  view.window.clientSize = kStatusClientSize;
  view.window.createdAt = kStatusCreatedAt;
  view.window.columns = {
      {labelText(),
       Alignment::right,
       {10, 10},
       {80, 70},
       style.labelFont,
       style.labelTextColour,
       style.labelBackColour},
      {valueText(request),
       Alignment::left,
       {100, 10},
       {60, 70},
       style.valueFont,
       style.valueTextColour,
       style.valueBackColour},
  };
  return view;
}

bool StatusWindow::open(const StatusView& view) {
  window_ = toolkit_.openWindow(view.window);
  displayMs_ = view.displayMs;
  return window_ != 0;  // with or without its columns
}

void StatusWindow::holdOpen() {
  const std::int64_t startMs = clock_.clockMs();
  std::int64_t lastEvent = 0;
  do {
    lastEvent = events_.nextEvent(kWaitSliceMs);
    const std::int64_t nowMs = clock_.clockMs();
    if (nowMs >= startMs + displayMs_) lastEvent = kEndMarker;
  } while (lastEvent != kEndMarker);
}

void StatusWindow::close() {
  if (window_ == 0) return;
  toolkit_.closeWindow(window_);
  window_ = 0;
}

}  // namespace kantrell
