#include "x11/x11_connection.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xext.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace kantrell {

namespace {

int ignoreProtocolError(Display*, XErrorEvent*) { return 0; }

// The extension libraries (libXtst, libXi) complain on standard error when a request is made
// for an extension the server lacks, and then send nothing.
int ignoreMissingExtension(Display*, _Xconst char*, _Xconst char*) { return 0; }

// Xwayland names the input devices of its Wayland seat for it: xwayland-keyboard:13,
// xwayland-pointer:13, ... An X client cannot make such a device. It may add a master device of
// any name (XIChangeHierarchy), but the only others that come with it are the server's own XTEST
// devices, named after it: "NAME XTEST keyboard", "NAME XTEST pointer". So what counts is a
// device that is neither a master nor an XTEST device, named like Xwayland's. (An X server that
// takes kernel input devices as they come lists one of that name too: made through /dev/uinput,
// or plugged in. kantrell then takes the Wayland path, which presses only the keys asked for.)
bool madeByXwayland(const XIDeviceInfo& device) {
  if (device.use == XIMasterPointer || device.use == XIMasterKeyboard) return false;
  const std::string_view name = device.name == nullptr ? "" : device.name;
  return name.starts_with("xwayland-") && !name.ends_with(" XTEST keyboard") &&
         !name.ends_with(" XTEST pointer");
}

// Xlib ends the process when this returns; say why first.
int connectionLost(Display*) {
  std::fputs("kantrell: lost the connection to the X server\n", stderr);
  _exit(1);
}

// What Xlib writes to standard error while `open` runs (a server that refuses the connection
// gives its reason there), taken from it and handed back instead; standard error is as it was
// afterwards. The reason is a few hundred bytes at most, well within a pipe's buffer.
template <typename Open>
std::string withStandardErrorTaken(Open open) {
  int ends[2] = {-1, -1};
  const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (saved < 0 || pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    if (saved >= 0) close(saved);
    open();
    return {};
  }
  std::fflush(stderr);
  dup2(ends[1], STDERR_FILENO);
  close(ends[1]);
  open();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string taken;
  char buffer[256];
  ssize_t length = 0;
  while ((length = read(ends[0], buffer, sizeof buffer)) > 0) {
    taken.append(buffer, static_cast<std::size_t>(length));
  }
  close(ends[0]);
  return taken;
}

}  // namespace

X11Connection::X11Connection() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return;
  int event = 0, error = 0, reason = 0;
  int major = XkbMajorVersion, minor = XkbMinorVersion;
  serverReason_ = withStandardErrorTaken(
      [&] { display_ = XkbOpenDisplay(nullptr, &event, &error, &major, &minor, &reason); });
  if (display_ == nullptr) {
    // The library refuses a server without XKB only after it reached it.
    outcome_ = reason == XkbOD_NonXkbServer || reason == XkbOD_BadServerVersion
                   ? Outcome::NoXkb
                   : Outcome::Unreachable;
    return;
  }
  serverReason_.clear();
  XSetErrorHandler(ignoreProtocolError);
  XSetExtensionErrorHandler(ignoreMissingExtension);
  XSetIOErrorHandler(connectionLost);
  outcome_ = Outcome::Open;
}

bool X11Connection::xwayland() const {
  if (display_ == nullptr) return false;
  // Every Xwayland makes this atom when its screen starts. Its absence settles the question in
  // one round trip, on every X11 run; its presence proves nothing, since any client may make an
  // atom, and some do on any server (GNOME's window manager makes all the atoms it knows, on Xorg
  // too). The names of the indicators the keyboard reads come along in the same round trip: Xlib
  // keeps every atom the server names, so the keyboard's own request for them costs none.
  char* names[] = {const_cast<char*>("_XWAYLAND_ALLOW_COMMITS"), const_cast<char*>("Num Lock"),
                   const_cast<char*>("Scroll Lock")};
  Atom atoms[3] = {None, None, None};
  XInternAtoms(display_, names, 3, True, atoms);
  if (atoms[0] == None) return false;
  // From 23.1 on, Xwayland names itself with an extension, which only the server can add.
  int opcode = 0, event = 0, error = 0;
  if (XQueryExtension(display_, "XWAYLAND", &opcode, &event, &error)) return true;
  // Before that (Debian 12 has 22.1), the devices it makes for its Wayland seat.
  int count = 0;
  XIDeviceInfo* const devices = XIQueryDevice(display_, XIAllDevices, &count);
  bool found = false;
  for (int index = 0; index < count && !found; ++index) found = madeByXwayland(devices[index]);
  if (devices != nullptr) XIFreeDeviceInfo(devices);
  return found;
}

X11Connection::~X11Connection() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

}  // namespace kantrell
