// How the run shows what was asked for, once the keys are set: a status window for five seconds
// where there are windows, a few lines of text where there are none.
#pragma once

#include <array>
#include <cstdio>

#include "core/lock_request.h"
#include "core/text.h"
#include "status/status_style.h"
#include "toolkit/clock.h"
#include "toolkit/event_wait.h"
#include "toolkit/fonts.h"
#include "toolkit/window_toolkit.h"

namespace kantrell {

// What the run asks of a status display, in the run's order. A display without windows has
// nothing to start, prepare or end, and keeps the defaults.
class StatusDisplay {
 public:
  virtual ~StatusDisplay() = default;
  // First thing in the run, before the words are read.
  virtual void start() {}
  // On every run, once the words are read and before the wait, whether or not the status is
  // shown later.
  virtual void prepare(const LockRequest& /*request*/) {}
  // Shows the requested words and returns when the display is over.
  virtual void show(const LockRequest& request, const Text& versionText) = 0;
  // Last thing in the run: releases what start and prepare made.
  virtual void end() {}
};

// The status window: its toolkit started first thing, its fonts and colours made before the wait,
// the window opened, held for five to about six seconds and closed; nothing is shown when it
// cannot be opened.
class WindowStatusDisplay final : public StatusDisplay {
 public:
  WindowStatusDisplay(WindowToolkit& toolkit, FontMaker& fonts, EventWait& events, Clock& clock)
      : toolkit_(toolkit), fonts_(fonts), events_(events), clock_(clock) {}

  void start() override { toolkit_.start(); }
  void prepare(const LockRequest&) override { style_ = prepareStatusStyle(fonts_); }
  void show(const LockRequest& request, const Text& versionText) override;
  // Closes what is still open, then deletes both fonts.
  void end() override { toolkit_.end(); }

 private:
  WindowToolkit& toolkit_;
  FontMaker& fonts_;
  EventWait& events_;
  Clock& clock_;
  StatusStyle style_;
};

// The window's two columns as three lines of text: each key name right-aligned, as in the
// window, then a blank and the requested word upper-cased; a missing word leaves only the name.
std::array<Text, 3> statusLines(const LockRequest& request);

// The status as those three lines of UTF-8 text, at once and without a wait.
class TextStatusDisplay final : public StatusDisplay {
 public:
  explicit TextStatusDisplay(std::FILE* out) : out_(out) {}
  void show(const LockRequest& request, const Text& versionText) override;

 private:
  std::FILE* out_;
};

}  // namespace kantrell
