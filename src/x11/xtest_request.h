// A key pressed or released as if on the keyboard, through the XTEST extension.
#pragma once

#include <X11/Xlib.h>

namespace kantrell {

// One XTEST FakeInput request for `keycode`, queued on the connection; `opcode` is XTEST's major
// opcode as XQueryExtension gives it. Made the way Xlib documents for extension requests, since
// that is all kantrell asks of XTEST: no client library (libXtst and libXext) to load on every run,
// and one round trip, for the opcode, before the first press instead of three.
void fakeKeyEvent(Display* display, int opcode, KeyCode keycode, bool press);

}  // namespace kantrell
