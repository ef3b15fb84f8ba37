#include "x11/window_toolkit_x11.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "core/utf8.h"
#include "status/status_style.h"

namespace kantrell {

namespace {

// The toolkit's font for columns that have none of their own, as Windows gives its controls a
// stock font: 8 points of the desktop's sans-serif face.
constexpr char16_t kDefaultFace[] = u"sans-serif";

// EWMH and Motif hints, sent to the root window or set on the window as window managers read them.
struct MotifHints {
  unsigned long flags = 0x1 | 0x2;        // functions and decorations given
  unsigned long functions = 0x4;          // moving only: no close, resize or minimise
  unsigned long decorations = 0x2 | 0x8;  // a border and a title, no buttons
  long inputMode = 0;
  unsigned long status = 0;
};

}  // namespace

X11WindowToolkit::X11WindowToolkit(Display* display, ModuleFile drawingFile)
    : display_(display), screen_(DefaultScreen(display)), drawingFile_(std::move(drawingFile)) {}

X11WindowToolkit::~X11WindowToolkit() { end(); }

void X11WindowToolkit::start() {
  if (const char* dpi = XGetDefault(display_, "Xft", "dpi")) {
    const double value = std::atof(dpi);
    // Rounded to the nearest whole dot (the value is positive): no need of the maths library.
    if (value >= 1.0 && value < 10'000.0) dpiY_ = static_cast<int>(value + 0.5);
  }
}

FontId X11WindowToolkit::createFont(const FontSpec& wanted) {
  fonts_.push_back(wanted);
  return fonts_.size();
}

WindowId X11WindowToolkit::openWindow(const WindowView& view) {
  if (view.clientSize.width <= 0 || view.clientSize.height <= 0) return 0;
  if (wmProtocols_ == None) {
    // Asked for here, in one round trip, rather than on every run that only sets keys.
    char* names[] = {const_cast<char*>("WM_PROTOCOLS"), const_cast<char*>("WM_DELETE_WINDOW")};
    Atom atoms[2] = {None, None};
    XInternAtoms(display_, names, 2, False, atoms);
    wmProtocols_ = atoms[0];
    wmDeleteWindow_ = atoms[1];
  }
  XColor face = {};
  face.red = static_cast<unsigned short>((kDialogFace & 0xFF) * 257);
  face.green = static_cast<unsigned short>(((kDialogFace >> 8) & 0xFF) * 257);
  face.blue = static_cast<unsigned short>(((kDialogFace >> 16) & 0xFF) * 257);
  XAllocColor(display_, DefaultColormap(display_, screen_), &face);

  XSetWindowAttributes attributes = {};
  attributes.background_pixel = face.pixel;
  attributes.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                          FocusChangeMask | KeyPressMask | KeyReleaseMask;
  const Window window = XCreateWindow(
      display_, RootWindow(display_, screen_), view.createdAt.x, view.createdAt.y,
      static_cast<unsigned>(view.clientSize.width), static_cast<unsigned>(view.clientSize.height),
      0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
  if (window == None) return 0;
  setProperties(window, view);

  const Point centre = centredPosition(view.clientSize, primaryScreen());
  XMoveWindow(display_, window, centre.x, centre.y);
  setSizeHints(window, view.clientSize, centre);
  const Atom above = XInternAtom(display_, "_NET_WM_STATE_ABOVE", False);
  XChangeProperty(display_, window, XInternAtom(display_, "_NET_WM_STATE", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&above), 1);

  WindowRecord& record = windows_.add(window);
  for (const TextColumn& column : view.columns) record.looks.push_back(lookOf(column));
  XMapRaised(display_, window);
  return window;
}

void X11WindowToolkit::setProperties(Window window, const WindowView& view) {
  // WM_NAME, WM_CLASS, WM_CLIENT_MACHINE and WM_NORMAL_HINTS, then the UTF-8 name of EWMH.
  std::string title = utf8From(view.title);
  XClassHint classHint = {};
  std::string name = "kantrell";
  std::string className = "Kantrell";
  classHint.res_name = name.data();
  classHint.res_class = className.data();
  Xutf8SetWMProperties(display_, window, title.c_str(), title.c_str(), nullptr, 0, nullptr, nullptr,
                       &classHint);
  setSizeHints(window, view.clientSize, view.createdAt);
  XChangeProperty(display_, window, XInternAtom(display_, "_NET_WM_NAME", False),
                  XInternAtom(display_, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()),
                  static_cast<int>(title.size()));
  const long pid = getpid();
  XChangeProperty(display_, window, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
  // A close request arrives as a message the toolkit can swallow, not as a killed connection.
  XSetWMProtocols(display_, window, &wmDeleteWindow_, 1);
  MotifHints motif;
  const Atom motifAtom = XInternAtom(display_, "_MOTIF_WM_HINTS", False);
  XChangeProperty(display_, window, motifAtom, motifAtom, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&motif), 5);
}

void X11WindowToolkit::setSizeHints(Window window, Size size, Point position) {
  // A size that cannot be changed (minimum = maximum), placed where the program put it, with the
  // client area at that place whatever frame the window manager adds.
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr) return;
  hints->flags = PMinSize | PMaxSize | USPosition | PPosition | PWinGravity;
  hints->min_width = hints->max_width = size.width;
  hints->min_height = hints->max_height = size.height;
  hints->x = position.x;
  hints->y = position.y;
  hints->win_gravity = StaticGravity;
  XSetWMNormalHints(display_, window, hints);
  XFree(hints);
}

Rect X11WindowToolkit::primaryScreen() {
  const Rect whole{{0, 0}, {DisplayWidth(display_, screen_), DisplayHeight(display_, screen_)}};
  X11Drawing* module = drawing();
  return module == nullptr ? whole : module->primaryMonitor(whole);
}

ColumnLook X11WindowToolkit::lookOf(const TextColumn& column) const {
  ColumnLook look;
  look.position = column.position;
  look.size = column.size;
  look.text = column.text;
  look.alignRight = column.alignment == Alignment::right;
  // Where a column has no colour of its own: black text on the window's dialog face.
  look.textColour = column.textColour == kSystemColour ? kWindowText : column.textColour;
  look.backColour = column.backColour == kSystemColour ? kDialogFace : column.backColour;
  // A column without a font of its own draws in the toolkit's: 8 points of the desktop's
  // sans-serif face, as Windows gives its controls a stock font.
  look.font = column.font >= 1 && column.font <= fonts_.size()
                  ? fonts_[column.font - 1]
                  : FontSpec{fontHeightFor(dpiY_), 400, false, kDefaultFace};
  return look;
}

std::int64_t X11WindowToolkit::nextEvent(std::int32_t timeoutMs) {
  return windows_.nextEvent(timeoutMs,
                            [this](std::int32_t timeout) { return takeMessage(timeout); });
}

std::int64_t X11WindowToolkit::takeMessage(std::int32_t timeoutMs) {
  XEvent event = {};
  if (timeoutMs == -1) {
    XNextEvent(display_, &event);
  } else if (!takeEvent(event)) {
    if (timeoutMs == 0) return 0;
    pollfd connection = {ConnectionNumber(display_), POLLIN, 0};
    // Asleep until the server sends something or the time is up; woken without an event, the
    // wait gives 0 as a time-out does.
    if (poll(&connection, 1, timeoutMs) <= 0) return 0;
    if (!takeEvent(event)) return 0;
  }
  handleEvent(event);
  // X event types start at 2: never 0 or 1.
  return event.type;
}

bool X11WindowToolkit::takeEvent(XEvent& event) {
  if (XPending(display_) == 0) return false;  // flushes the requests made so far
  XNextEvent(display_, &event);
  return true;
}

void X11WindowToolkit::handleEvent(const XEvent& event) {
  const Window window = event.xany.window;
  const WindowRecord* record = windows_.find(window);
  if (record == nullptr) return;
  switch (event.type) {
    case Expose:
      if (event.xexpose.count == 0) {
        if (X11Drawing* module = drawing()) module->draw(window, record->looks);
        windows_.recordEvent(window, kEventRepainted);
      }
      break;
    case ClientMessage:
      // Swallowed: only the program decides when its window goes.
      if (event.xclient.message_type == wmProtocols_ &&
          static_cast<Atom>(event.xclient.data.l[0]) == wmDeleteWindow_) {
        windows_.recordEvent(window, kEventCloseRequested);
      }
      break;
    case ButtonRelease:
      if (event.xbutton.button == Button1 || event.xbutton.button == Button3) {
        windows_.recordEvent(window, kEventClicked);
      }
      break;
    case ConfigureNotify:
      windows_.recordEvent(window, kEventMoved);
      break;
    case FocusIn:
      windows_.recordEvent(window, kEventActivated);
      break;
    case FocusOut:
      windows_.recordEvent(window, kEventDeactivated);
      break;
    default:
      break;
  }
}

X11Drawing* X11WindowToolkit::drawing() {
  if (!drawingLoaded_) {
    drawingLoaded_ = true;
    drawing_ = loadX11Drawing(display_, drawingFile_);
  }
  return drawing_.get();
}

void X11WindowToolkit::closeWindow(WindowId window) {
  if (windows_.find(window) == nullptr) return;
  if (drawing_) drawing_->forget(window);
  XDestroyWindow(display_, window);
  windows_.remove(window);
  // Gone from the screen now, not at the next request.
  XSync(display_, False);
}

void X11WindowToolkit::end() {
  while (const WindowId window = windows_.anyWindow()) closeWindow(window);
  drawing_.reset();  // closes the fonts it opened
  fonts_.clear();
}

}  // namespace kantrell
