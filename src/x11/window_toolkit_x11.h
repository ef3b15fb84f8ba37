// The window toolkit over Xlib: top-level windows whose columns of text the toolkit draws itself,
// as small suckless-style X programs do, without a widget library. The texts and the
// primary monitor come from the drawing module (Xft and RandR), loaded when first needed.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "toolkit/event_wait.h"
#include "toolkit/fonts.h"
#include "toolkit/window_book.h"
#include "toolkit/window_toolkit.h"
#include "x11/x11_drawing.h"

namespace kantrell {

// The dialog face of the status window: the grey Windows gives it.
inline constexpr Colour kDialogFace = 0xF0F0F0;
// Text drawn without a colour of its own.
inline constexpr Colour kWindowText = 0x000000;

class X11WindowToolkit final : public WindowToolkit, public FontMaker, public EventWait {
 public:
  // `drawingFile`: the drawing module's file, opened when the program started
  // (openDrawingModule); it is loaded only when a window first needs it.
  X11WindowToolkit(Display* display, ModuleFile drawingFile);
  ~X11WindowToolkit() override;
  X11WindowToolkit(const X11WindowToolkit&) = delete;
  X11WindowToolkit& operator=(const X11WindowToolkit&) = delete;

  // Reads the density from the Xft.dpi resource, as the other X programs of the session do.
  void start() override;
  int screenDpiY() const override { return dpiY_; }
  // Fonts are only described here; they are opened when a column is first drawn with them, so
  // that a run without the status window never starts fontconfig.
  FontId createFont(const FontSpec& wanted) override;

  // The client area has the view's size; the window manager adds its frame around it. The window
  // is centred on the RandR primary monitor (the whole screen where none is marked primary), and
  // asks to stay above others and at its size before it is mapped, since a window manager reads
  // those wishes when it first maps a window. Its columns are drawn at each exposure.
  WindowId openWindow(const WindowView& view) override;
  std::int64_t nextEvent(std::int32_t timeoutMs) override;
  void closeWindow(WindowId window) override;
  void end() override;

 private:
  struct WindowRecord {
    std::vector<ColumnLook> looks;
  };

  void setProperties(Window window, const WindowView& view);
  void setSizeHints(Window window, Size size, Point position);
  Rect primaryScreen();
  ColumnLook lookOf(const TextColumn& column) const;
  std::int64_t takeMessage(std::int32_t timeoutMs);
  bool takeEvent(XEvent& event);
  void handleEvent(const XEvent& event);
  X11Drawing* drawing();

  Display* display_;
  int screen_;
  int dpiY_ = 96;
  Atom wmProtocols_ = None;
  Atom wmDeleteWindow_ = None;
  std::vector<FontSpec> fonts_;
  WindowBook<WindowRecord> windows_;
  ModuleFile drawingFile_;
  bool drawingLoaded_ = false;
  std::unique_ptr<X11Drawing> drawing_;
};

}  // namespace kantrell
