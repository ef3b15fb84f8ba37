// The window toolkit over Win32: one thread, windows numbered in the order they are made, each
// with a class of its own ("WindowClass_0" for the first), their columns of text as static
// controls numbered from 1.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/event_wait.h"
#include "toolkit/fonts.h"
#include "toolkit/window_book.h"
#include "toolkit/window_toolkit.h"
#include "win32/unique_handle_win32.h"

namespace kantrell {

// A title bar without system menu, so without icon and buttons; no sizing border.
inline constexpr DWORD kWindowStyle = WS_CAPTION;
// A column of text: shown as it is (no ampersand underlines), never a tab stop.
inline constexpr DWORD kColumnStyle = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_NOPREFIX;

// Tab and Shift+Tab in every window of the toolkit.
inline constexpr WORD kCommandNextControl = 64001;
inline constexpr WORD kCommandPreviousControl = 64002;

class Win32WindowToolkit final : public WindowToolkit, public FontMaker, public EventWait {
 public:
  explicit Win32WindowToolkit(HINSTANCE module);
  ~Win32WindowToolkit() override;
  Win32WindowToolkit(const Win32WindowToolkit&) = delete;
  Win32WindowToolkit& operator=(const Win32WindowToolkit&) = delete;

  // The density of a "DISPLAY" device context, icon 1 of the module, the arrow cursor, the stock
  // GUI font for new controls, and the common controls.
  void start() override;
  int screenDpiY() const override { return dpiY_; }
  FontId createFont(const FontSpec& wanted) override;
  WindowId openWindow(const WindowView& view) override;
  std::int64_t nextEvent(std::int32_t timeoutMs) override;
  void closeWindow(WindowId window) override;
  void end() override;

  HINSTANCE module() const { return module_; }
  HICON applicationIcon() const { return icon_.get(); }
  HCURSOR arrowCursor() const { return cursor_; }
  HFONT defaultControlFont() const { return defaultControlFont_; }
  HACCEL acceleratorTableOf(HWND window);

  static HWND toWindow(WindowId id) { return reinterpret_cast<HWND>(id); }
  static WindowId toId(HWND window) { return reinterpret_cast<WindowId>(window); }

 private:
  // A static control's colours, as the window's procedure answers WM_CTLCOLORSTATIC for it.
  struct ControlRecord {
    int identifier = 0;
    Colour textColour = kSystemColour;
    Colour backColour = kSystemColour;
    UniqueBrush backBrush;  // only while the background colour is not the system's
  };

  struct WindowRecord {
    UniqueWindow window;
    std::wstring className;
    UniqueAcceleratorTable accelerators;
    std::vector<ControlRecord> controls;
    HWND focusBeforeDeactivation = nullptr;
    bool shown = false;  // created, placed and shown: moves and sizes count from here
  };

  void centre(HWND window);
  void addColumn(HWND window, int identifier, const TextColumn& column);
  static void setColours(HWND control, ControlRecord& record, Colour text, Colour back);
  std::int64_t takeMessage(std::int32_t timeoutMs);

  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT onControlColour(WindowRecord* record, HWND window, HDC dc, HWND control);
  LRESULT onActivate(WindowRecord* record, HWND window, WPARAM wParam);
  void onNcDestroy(HWND window);

  HINSTANCE module_;
  int dpiY_ = 96;
  UniqueIcon icon_;
  HCURSOR cursor_ = nullptr;            // a shared system cursor: never destroyed
  HFONT defaultControlFont_ = nullptr;  // a stock object: never deleted
  std::vector<UniqueFont> fonts_;
  WindowBook<WindowRecord> windows_;
  int windowsMade_ = 0;
};

}  // namespace kantrell
