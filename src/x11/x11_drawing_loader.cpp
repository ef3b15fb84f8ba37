#include <dlfcn.h>

#include <string>

#include "x11/x11_drawing.h"

namespace kantrell {

ModuleFile openDrawingModule() {
#ifdef KANTRELL_DRAWING_LINKED
  return {};
#else
  // Where the package puts it relative to the program, found from the program's own image:
  // never from the working directory or a library search path.
  return openOwnModule(KANTRELL_DRAWING_MODULE);
#endif
}

bool drawingAvailable(const ModuleFile& file) {
#ifdef KANTRELL_DRAWING_LINKED
  static_cast<void>(file);
  return true;
#else
  return static_cast<bool>(file);
#endif
}

std::unique_ptr<X11Drawing> loadX11Drawing(Display* display, const ModuleFile& file) {
#ifdef KANTRELL_DRAWING_LINKED
  static_cast<void>(file);
  return std::unique_ptr<X11Drawing>(kantrell_x11_drawing(display));
#else
  if (!file) return nullptr;
  // Loaded from the file opened and checked at start, through its descriptor: neither a swap nor
  // an upgrade since then changes what is loaded.
  void* module =
      dlopen(("/proc/self/fd/" + std::to_string(file.descriptor())).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) return nullptr;
  // Never unloaded: fontconfig keeps its state for the life of the process.
  const auto factory =
      reinterpret_cast<decltype(&kantrell_x11_drawing)>(dlsym(module, "kantrell_x11_drawing"));
  return std::unique_ptr<X11Drawing>(factory == nullptr ? nullptr : factory(display));
#endif
}

}  // namespace kantrell
