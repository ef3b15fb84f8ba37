// Xlib's interface for extension requests, on its own: its header defines macros (min, max) that
// no other header may see.
#include "x11/xtest_request.h"

#include <X11/Xlibint.h>
#include <X11/extensions/xtestproto.h>

namespace kantrell {

// Xlib's request macros take the connection by the name `dpy`.
void fakeKeyEvent(Display* dpy, int opcode, KeyCode keycode, bool press) {
  LockDisplay(dpy);
  xXTestFakeInputReq* request = nullptr;
  GetReq(XTestFakeInput, request);
  request->reqType = static_cast<CARD8>(opcode);
  request->xtReqType = X_XTestFakeInput;
  request->type = static_cast<BYTE>(press ? KeyPress : KeyRelease);
  request->detail = keycode;
  request->time = CurrentTime;
  request->root = None;
  request->rootX = 0;
  request->rootY = 0;
  request->deviceid = 0;
  UnlockDisplay(dpy);
  SyncHandle();
}

}  // namespace kantrell
