// The window toolkit as the status window uses it: a window described in the program's own terms
// (a title, a client area, columns of text with their alignment, fonts and colours), which each
// platform turns into what its window system needs. The fonts, the event wait and the clock are
// ports of their own.
#pragma once

#include <cstdint>
#include <vector>

#include "core/text.h"
#include "toolkit/fonts.h"

namespace kantrell {

// A window the toolkit hands out; 0 is "none".
using WindowId = std::uintptr_t;

// A colour in the COLORREF layout 0x00BBGGRR, or kSystemColour for the system's default.
using Colour = std::int32_t;
inline constexpr Colour kSystemColour = -1;

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  Point origin;
  Size size;
  bool operator==(const Rect&) const = default;
};

enum class Alignment { left, right };

// A block of text lines (each ended by CR LF but the last) in a box of the window's client area.
// Its text is shown as it is: an ampersand is an ampersand.
struct TextColumn {
  Text text;
  Alignment alignment = Alignment::left;
  Point position;   // in the window's client area
  Size size;        // text beyond it is cut off or wrapped, never shortened beforehand
  FontId font = 0;  // 0: the system font
  Colour textColour = kSystemColour;
  Colour backColour = kSystemColour;  // the system colour: the window's dialog face
};

// A window as the program shows it: a title bar without buttons or icon, a client area of a fixed
// size in the dialog-face colour, centred on the primary screen and above all ordinary windows,
// holding its columns of text.
struct WindowView {
  Text title;
  Size clientSize;
  Point createdAt;  // where the window is made, before it is moved to the centre
  std::vector<TextColumn> columns;
};

class WindowToolkit {
 public:
  virtual ~WindowToolkit() = default;

  // Reads the screen density and whatever else the platform's windows share: on Windows the
  // application icon, the arrow cursor, the default control font and the common controls.
  virtual void start() = 0;

  // Makes the window, centres it on the primary screen, shows and activates it, puts it above all
  // ordinary windows and fills it with its columns, in this order. 0 when no window results; a
  // column that cannot be made is left out and the window stays.
  virtual WindowId openWindow(const WindowView& view) = 0;

  // Destroys the window with everything it holds; its pending events are dropped.
  virtual void closeWindow(WindowId window) = 0;

  // Closes any window still open, then releases what start made and every font.
  virtual void end() = 0;
};

// Where a window of the given outer size stands centred on a screen area; at the area's edge on
// an axis where it does not fit.
Point centredPosition(Size window, Rect screen);

}  // namespace kantrell
