/* The floor kantrell's start-up is measured against: a bare C program linked to libX11 and
 * libXtst that opens the display, reads the XKB indicator state, presses and releases Num Lock
 * through XTEST where its indicator is off, and closes: the least any program does that reads
 * the lock keys of an X server and turns Num Lock on as a key press would. */
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

/* The "Num Lock" indicator of the usual keymaps (evdev, pc+us) is the second; the benchmark
 * checks after each call that Num Lock is on. */
#define NUM_LOCK_INDICATOR 0x2u

int main(void) {
  unsigned state = 0;
  Display* display = XOpenDisplay(0);
  if (display == 0) return 1;
  XkbGetIndicatorState(display, XkbUseCoreKbd, &state);
  if ((state & NUM_LOCK_INDICATOR) == 0) {
    const KeyCode key = XKeysymToKeycode(display, XK_Num_Lock);
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
  }
  XCloseDisplay(display);
  return 0;
}
