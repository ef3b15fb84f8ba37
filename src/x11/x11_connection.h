// The connection to the X server of an X11 session, with its keyboard extension.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace kantrell {

class X11Connection {
 public:
  enum class Outcome {
    NoDisplayName,  // DISPLAY is not set
    Unreachable,    // the display cannot be opened
    NoXkb,          // the server has no XKB extension
    Open,
  };

  // Opens the display DISPLAY names and checks for XKB. Protocol errors and requests for an
  // extension the server lacks are ignored from then on, as every failure of the program is
  // silent; a lost connection ends the program. What the
  // library would print when the server refuses the connection is kept, not printed.
  X11Connection();
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  Outcome outcome() const { return outcome_; }
  // Usable only when outcome() is Outcome::Open.
  Display* display() const { return display_; }
  // What the server or the library said when the display could not be opened, as it said it
  // (any bytes); empty when nothing was said.
  const std::string& serverReason() const { return serverReason_; }
  // The server is Xwayland, the X server of a Wayland session.
  bool xwayland() const;

 private:
  Display* display_ = nullptr;
  Outcome outcome_ = Outcome::NoDisplayName;
  std::string serverReason_;
};

}  // namespace kantrell
