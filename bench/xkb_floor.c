/* The floor kantrell's start-up is measured against: a bare C program linked to libX11 alone that
 * opens the display, reads the XKB indicator state and closes, the least any program that reads
 * the lock keys of an X server does. */
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

int main(void) {
  unsigned state = 0;
  Display* display = XOpenDisplay(0);
  if (display == 0) return 1;
  XkbGetIndicatorState(display, XkbUseCoreKbd, &state);
  XCloseDisplay(display);
  return 0;
}
