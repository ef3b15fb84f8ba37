/*
 * Answers the backend choice from environment variables, an X connection and a console device.
 * Both are made at the first call that needs them and then kept, so later x11() calls read the
 * same connection's outcome, and connection() and console() hand the run the very objects the
 * choice looked at.
 */
#include "linux/session_linux.h"

#include <cstdlib>
#include <string_view>

namespace kantrell {

namespace {

std::string_view variable(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable reads as empty, so WAYLAND_DISPLAY set to nothing counts as unset.
  return value == nullptr ? std::string_view() : std::string_view(value);
}

}  // namespace

bool LinuxSession::waylandSession() {
  return !variable("WAYLAND_DISPLAY").empty() || variable("XDG_SESSION_TYPE") == "wayland";
}

X11Status LinuxSession::x11() {
  if (!connection_) connection_ = std::make_unique<X11Connection>();
  switch (connection_->outcome()) {
    case X11Connection::Outcome::NoDisplayName:
      return X11Status::NoDisplay;
    case X11Connection::Outcome::Unreachable:
      return X11Status::Unreachable;
    case X11Connection::Outcome::NoXkb:
      return X11Status::NoXkb;
    case X11Connection::Outcome::Open:
      break;
  }
  return X11Status::Usable;
}

// False before x11() has made a connection.
bool LinuxSession::xwayland() { return connection_ && connection_->xwayland(); }

std::string LinuxSession::displayName() { return std::string(variable("DISPLAY")); }

std::string LinuxSession::x11Reason() {
  return connection_ ? connection_->serverReason() : std::string();
}

bool LinuxSession::virtualConsole() { return console().usable(); }

ConsoleDevice& LinuxSession::console() {
  if (!console_) console_ = std::make_unique<ConsoleDevice>();
  return *console_;
}

}  // namespace kantrell
