// The drawing module: Xft for the texts, RandR for the primary monitor.
#include "x11/x11_drawing.h"

#include <X11/Xft/Xft.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>

#include "core/utf8.h"

namespace kantrell {

namespace {

// Each 8-bit channel of 0x00BBGGRR becomes Xrender's 16-bit channel by multiplying by 257, which
// repeats the byte in both halves (0xFF gives 0xFFFF, 0x80 gives 0x8080); alpha is always fully
// opaque.
XRenderColor renderColour(Colour colour) {
  const auto channel = [colour](int shift) {
    return static_cast<unsigned short>(((static_cast<std::uint32_t>(colour) >> shift) & 0xFF) *
                                       257);
  };
  return {channel(0), channel(8), channel(16), 0xFFFF};  // 0x00BBGGRR
}

// The lines of a column's text: CR LF (or a lone LF) ends a line.
std::vector<Text> linesOf(const Text& text) {
  // Starts with one empty line, so an empty text still gives one line and a text ending in LF
  // gives an empty last line; "a\r\nb" gives {"a", "b"}, since the CR is skipped only when an LF
  // follows, and a lone CR stays in the line.
  std::vector<Text> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    if (text[i] == u'\n') {
      lines.emplace_back();
    } else {
      lines.back().push_back(text[i]);
    }
  }
  return lines;
}

// A Windows font weight (100 thin to 900 black) as fontconfig counts it.
int fontconfigWeight(int weight) {
  struct Step {
    int windows, fontconfig;
  };
  constexpr Step steps[] = {
      {100, FC_WEIGHT_THIN},    {200, FC_WEIGHT_EXTRALIGHT}, {300, FC_WEIGHT_LIGHT},
      {400, FC_WEIGHT_REGULAR}, {500, FC_WEIGHT_MEDIUM},     {600, FC_WEIGHT_DEMIBOLD},
      {700, FC_WEIGHT_BOLD},    {800, FC_WEIGHT_EXTRABOLD},  {900, FC_WEIGHT_BLACK}};
  // The last step whose Windows weight is at most `weight` wins, so 650 gives demibold; anything
  // below 100, including 0, stays regular.
  int result = FC_WEIGHT_REGULAR;
  for (const Step& step : steps) {
    if (weight >= step.windows) result = step.fontconfig;
  }
  return result;
}

// Text's 16-bit code units are handed to Xft as they are, with no conversion.
const FcChar16* units(const Text& text) { return reinterpret_cast<const FcChar16*>(text.data()); }

class XftDrawing final : public X11Drawing {
 public:
  explicit XftDrawing(Display* display) : display_(display), screen_(DefaultScreen(display)) {}

  // Every draw still kept and every font that opened is released; fonts that failed to open are
  // cached as nullptr and skipped here.
  ~XftDrawing() override {
    for (auto& [window, draw] : draws_) XftDrawDestroy(draw);
    for (auto& [key, font] : fonts_) {
      if (font != nullptr) XftFontClose(display_, font);
    }
  }

  Rect primaryMonitor(Rect wholeScreen) override {
    int event = 0, error = 0, major = 0, minor = 0;
    // Monitors arrived in RandR 1.5; the version is compared as major * 100 + minor, so 1.5 gives
    // 105 and 1.6 gives 106.
    if (!XRRQueryExtension(display_, &event, &error) ||
        !XRRQueryVersion(display_, &major, &minor) || major * 100 + minor < 105) {
      return wholeScreen;
    }
    int count = 0;
    XRRMonitorInfo* monitors =
        XRRGetMonitors(display_, RootWindow(display_, screen_), True, &count);
    Rect area = wholeScreen;
    // The first monitor marked primary wins; without one, `wholeScreen` is returned unchanged.
    for (int i = 0; monitors != nullptr && i < count; ++i) {
      if (monitors[i].primary) {
        area = {{monitors[i].x, monitors[i].y}, {monitors[i].width, monitors[i].height}};
        break;
      }
    }
    if (monitors != nullptr) XRRFreeMonitors(monitors);
    return area;
  }

  void draw(Window window, const std::vector<ColumnLook>& columns) override {
    // operator[] adds a null entry for a window seen the first time, which the next lines fill; if
    // creation fails, the next draw tries again.
    XftDraw*& draw = draws_[window];
    if (draw == nullptr) {
      draw = XftDrawCreate(display_, window, DefaultVisual(display_, screen_),
                           DefaultColormap(display_, screen_));
    }
    if (draw == nullptr) return;
    for (const ColumnLook& column : columns) drawColumn(draw, column);
  }

  // A window that was never drawn into has nothing to free and is ignored.
  void forget(Window window) override {
    const auto found = draws_.find(window);
    if (found == draws_.end()) return;
    XftDrawDestroy(found->second);
    draws_.erase(found);
  }

 private:
  void drawColumn(XftDraw* draw, const ColumnLook& column) {
    // Negative sizes are clamped to 0 before they become unsigned; the position is narrowed to
    // Xlib's short.
    XRectangle box = {static_cast<short>(column.position.x), static_cast<short>(column.position.y),
                      static_cast<unsigned short>(std::max(column.size.width, 0)),
                      static_cast<unsigned short>(std::max(column.size.height, 0))};
    // The clip keeps the background and any over-long line inside the column's box; it is lifted
    // at the end so the next column starts unclipped.
    XftDrawSetClipRectangles(draw, 0, 0, &box, 1);
    Visual* visual = DefaultVisual(display_, screen_);
    const Colormap colormap = DefaultColormap(display_, screen_);
    XftColor back = {}, text = {};
    const XRenderColor backRender = renderColour(column.backColour);
    const XRenderColor textRender = renderColour(column.textColour);
    XftColorAllocValue(display_, visual, colormap, &backRender, &back);
    XftColorAllocValue(display_, visual, colormap, &textRender, &text);
    XftDrawRect(draw, &back, box.x, box.y, box.width, box.height);

    if (XftFont* font = fontFor(column.font)) {
      // Lines stack from the box's top: with ascent 9 and descent 2, the baselines are at y+9,
      // y+20, y+31.
      int top = column.position.y;
      for (const Text& line : linesOf(column.text)) {
        XGlyphInfo extents = {};
        XftTextExtents16(display_, font, units(line), static_cast<int>(line.size()), &extents);
        int x = column.position.x;
        // The line ends at the box's right edge: width 100 and an advance of 40 start it 60 pixels
        // in.
        if (column.alignRight) x += column.size.width - extents.xOff;
        XftDrawString16(draw, &text, font, x, top + font->ascent, units(line),
                        static_cast<int>(line.size()));
        top += font->ascent + font->descent;
      }
    }
    XftColorFree(display_, visual, colormap, &text);
    XftColorFree(display_, visual, colormap, &back);
    XftDrawSetClip(draw, None);
  }

  // Opened once per look; a font that cannot be opened is not tried again.
  XftFont* fontFor(const FontSpec& wanted) {
    // Fonts are cached by face, height, weight and slant, so columns with the same look share one
    // XftFont.
    const auto key = std::make_tuple(wanted.face, wanted.height, wanted.weight, wanted.italic);
    const auto found = fonts_.find(key);
    if (found != fonts_.end()) return found->second;
    const std::string face = utf8From(wanted.face);
    // A negative height is the character height in pixels: the font's pixel size.
    const double pixels = wanted.height != 0 ? std::abs(wanted.height) : 11.0;
    XftFont* font = XftFontOpen(display_, screen_, XFT_FAMILY, XftTypeString, face.c_str(),
                                XFT_PIXEL_SIZE, XftTypeDouble, pixels, XFT_WEIGHT, XftTypeInteger,
                                fontconfigWeight(wanted.weight), XFT_SLANT, XftTypeInteger,
                                wanted.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN, nullptr);
    // Stored even when null, so a font that failed is answered from the cache next time.
    fonts_[key] = font;
    return font;
  }

  Display* display_;
  int screen_;
  std::map<Window, XftDraw*> draws_;
  std::map<std::tuple<Text, int, int, bool>, XftFont*> fonts_;
};

}  // namespace

}  // namespace kantrell

// The module shows nothing else: every other symbol stays hidden.
extern "C" __attribute__((visibility("default"))) kantrell::X11Drawing* kantrell_x11_drawing(
    Display* display) {
  // The caller owns the object and deletes it through X11Drawing's virtual destructor.
  return new kantrell::XftDrawing(display);
}
