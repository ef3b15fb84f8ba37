// The names of the X server's input devices, through the X Input extension.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace kantrell {

// The names one ListInputDevices request of X Input 1 gives, in the server's order; empty when
// the server has no X Input or its reply cannot be read. Made the way Xlib documents for
// extension requests, like the XTEST request: no client library to load for one question.
std::vector<std::string> inputDeviceNames(Display* display);

}  // namespace kantrell
