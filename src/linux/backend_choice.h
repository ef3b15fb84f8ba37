// Which way kantrell reaches the lock keys on Linux, decided from the facts of the session: a
// virtual keyboard through the kernel's input layer in a Wayland session, the X server of an X11
// session, the keyboard flags of a virtual console, or none.
#pragma once

#include <string>
#include <string_view>

namespace kantrell {

enum class Backend { Uinput, X11, Console, Refused };

// What a look at DISPLAY and the X server found.
enum class X11Status {
  NoDisplay,    // DISPLAY is not set
  Unreachable,  // the display cannot be opened
  NoXkb,        // the server has no XKB extension, so lock states cannot be read
  Usable,
};

// The facts, each looked at only when the ones before it leave the choice open.
class SessionFacts {
 public:
  virtual ~SessionFacts() = default;
  // WAYLAND_DISPLAY is set or XDG_SESSION_TYPE is "wayland".
  virtual bool waylandSession() = 0;
  virtual X11Status x11() = 0;
  // The X server that x11() found usable is Xwayland: DISPLAY of a Wayland session, which a
  // session started without WAYLAND_DISPLAY (sudo, cron, some units) still reaches.
  virtual bool xwayland() = 0;
  // The display name as DISPLAY gives it, for messages.
  virtual std::string displayName() = 0;
  // What the X server said when it refused the connection; empty when it said nothing.
  virtual std::string x11Reason() = 0;
  // Standard input or else the controlling terminal is a Linux virtual console.
  virtual bool virtualConsole() = 0;
};

struct BackendChoice {
  Backend backend = Backend::Refused;
  std::string refusal;  // with Backend::Refused: one line that says why and what would work
};

// Bytes as they may reach a terminal: printable ASCII as it is, every other byte as \xNN, so that
// no escape sequence of a user's or a server's text is ever written out.
std::string printable(std::string_view bytes);

// Wayland first, by its variables or by an X server that is Xwayland: there X11 calls would
// change only Xwayland's private state and report a success that is none, so the keys are
// pressed on a virtual keyboard that the compositor takes like a plugged-in one. Then an X
// server with XKB, then a virtual console, else nothing.
BackendChoice chooseBackend(SessionFacts& facts);

}  // namespace kantrell
