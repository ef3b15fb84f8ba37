// What every platform's toolkit keeps the same way: the windows it has open, each with a record of
// the platform's own, and the window events that handling their messages produced.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <utility>

#include "toolkit/window_toolkit.h"

namespace kantrell {

template <typename Record>
class WindowBook {
 public:
  Record& add(WindowId window) { return windows_[window]; }

  Record* find(WindowId window) {
    const auto found = windows_.find(window);
    return found == windows_.end() ? nullptr : &found->second;
  }

  // Forgets the window, its record and every event of it still pending.
  void remove(WindowId window) {
    windows_.erase(window);
    std::erase_if(events_, [window](const auto& event) { return event.first == window; });
  }

  // A window still open; 0 when there is none.
  WindowId anyWindow() const { return windows_.empty() ? 0 : windows_.begin()->first; }

  // Only the toolkit's own windows have events.
  void recordEvent(WindowId window, std::int64_t code) {
    if (find(window) != nullptr) events_.emplace_back(window, code);
  }

  // The event wait: a pending window event first, in arrival order, before any further message;
  // otherwise `takeMessage(timeoutMs)` waits for one message of the platform, handles it (which
  // may record events) and gives its code, or 0 when none came.
  template <typename TakeMessage>
  std::int64_t nextEvent(std::int32_t timeoutMs, TakeMessage takeMessage) {
    if (!events_.empty()) {
      const std::int64_t code = events_.front().second;
      events_.pop_front();
      return code;
    }
    return takeMessage(timeoutMs);
  }

 private:
  std::map<WindowId, Record> windows_;
  std::deque<std::pair<WindowId, std::int64_t>> events_;
};

}  // namespace kantrell
