// One fake of everything the run reaches, writing every call into one log so that tests can see
// the order of the whole run. Its clock advances by a whole slice on every event wait, as an idle
// status window would see it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/run.h"
#include "text_print.h"

namespace kantrell::testing_support {

class RecordingPlatform final : public Keyboard,
                                public Timer,
                                public WindowToolkit,
                                public FontMaker,
                                public EventWait,
                                public Clock {
 public:
  std::vector<std::string> log;
  std::map<Lock, LockState> keyStates;  // a key not named reads as off
  int dpiY = 96;
  bool fontsFail = false;
  bool windowFails = false;
  std::int64_t nowMs = 0;

  Platform platform() { return Platform{keys_, *this, status_}; }

  // Keyboard
  LockState read(Lock lock) override {
    log.push_back(std::string("read ") + nameOf(lock));
    const auto found = keyStates.find(lock);
    return found == keyStates.end() ? LockState::off : found->second;
  }
  void toggle(Lock lock) override { log.push_back(std::string("toggle ") + nameOf(lock)); }

  // Timer
  void raiseResolutionToOneMs() override { log.push_back("timeBeginPeriod 1"); }
  void sleepMs(std::uint32_t count) override { log.push_back("Sleep " + std::to_string(count)); }

  // WindowToolkit and FontMaker
  void start() override { log.push_back("start"); }
  int screenDpiY() const override { return dpiY; }
  FontId createFont(const FontSpec& wanted) override {
    log.push_back("createFont " + std::to_string(wanted.height) + " " +
                  std::to_string(wanted.weight) + (wanted.italic ? " italic " : " upright ") +
                  narrow(wanted.face));
    return fontsFail ? 0 : ++lastFont_;
  }
  WindowId openWindow(const WindowView& view) override {
    log.push_back("openWindow \"" + narrow(view.title) + "\" client " + sizeText(view.clientSize) +
                  " at " + pointText(view.createdAt));
    for (const TextColumn& column : view.columns) {
      log.push_back("  column \"" + narrow(column.text) + "\" " +
                    (column.alignment == Alignment::right ? "right" : "left") + " at " +
                    pointText(column.position) + " size " + sizeText(column.size) + " font " +
                    std::to_string(column.font) + " colours " + std::to_string(column.textColour) +
                    " on " + std::to_string(column.backColour));
    }
    return windowFails ? 0 : 7;
  }
  void closeWindow(WindowId window) override {
    log.push_back("closeWindow " + std::to_string(window));
  }
  void end() override { log.push_back("end"); }

  // EventWait and Clock
  std::int64_t nextEvent(std::int32_t timeoutMs) override {
    log.push_back("nextEvent " + std::to_string(timeoutMs));
    nowMs += timeoutMs;
    return 0;
  }
  std::int64_t clockMs() override {
    log.push_back("clockMs " + std::to_string(nowMs));
    return nowMs;
  }

 private:
  static std::string pointText(Point point) {
    return "(" + std::to_string(point.x) + "," + std::to_string(point.y) + ")";
  }
  static std::string sizeText(Size size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
  }

  FontId lastFont_ = 0;
  KeyByKey keys_{*this};
  WindowStatusDisplay status_{*this, *this, *this, *this};
};

}  // namespace kantrell::testing_support
