#include "toolkit/window_toolkit.h"

#include <algorithm>

namespace kantrell {

Point centredPosition(Size window, Rect screen) {
  return {screen.origin.x + (screen.size.width - std::min(screen.size.width, window.width)) / 2,
          screen.origin.y + (screen.size.height - std::min(screen.size.height, window.height)) / 2};
}

}  // namespace kantrell
