#include "x11/keyboard_x11.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <memory>
#include <optional>

namespace kantrell {

namespace {

struct KeymapRelease {
  void operator()(XkbDescPtr keymap) const { XkbFreeKeyboard(keymap, 0, True); }
};
using Keymap = std::unique_ptr<XkbDescRec, KeymapRelease>;

// The real modifiers of the keymap's NumLock virtual modifier; 0 when it names none.
unsigned numLockVirtualModifier(Display* display, XkbDescPtr keymap) {
  unsigned real = 0;
  if (XkbGetNames(display, XkbVirtualModNamesMask, keymap) != Success || keymap->names == nullptr) {
    return 0;
  }
  const Atom name = XInternAtom(display, "NumLock", False);
  for (int index = 0; index < XkbNumVirtualMods; ++index) {
    if (keymap->names->vmods[index] != name) continue;
    if (!XkbVirtualModsToReal(keymap, 1u << index, &real)) real = 0;
    break;
  }
  return real;
}

}  // namespace

X11Keyboard::X11Keyboard(Display* display) : display_(display) {
  int event = 0, error = 0, major = 0, minor = 0;
  xtest_ = XTestQueryExtension(display_, &event, &error, &major, &minor) == True;
  num_.keysym = XK_Num_Lock;
  num_.indicator = XInternAtom(display_, "Num Lock", False);
  scroll_.keysym = XK_Scroll_Lock;
  scroll_.indicator = XInternAtom(display_, "Scroll Lock", False);
  caps_.keysym = XK_Caps_Lock;
}

X11Keyboard::LockKey& X11Keyboard::keyOf(Lock lock) {
  switch (lock) {
    case Lock::num:
      return num_;
    case Lock::scroll:
      return scroll_;
    case Lock::caps:
      break;
  }
  return caps_;
}

void X11Keyboard::readKeymap(LockKey& key) {
  key.keycodes.clear();
  unsigned bound = 0;  // the modifiers the keys carrying the keysym are bound to
  const Keymap keymap(XkbGetMap(
      display_, XkbKeySymsMask | XkbModifierMapMask | XkbVirtualModsMask | XkbKeyTypesMask,
      XkbUseCoreKbd));
  if (keymap) {
    for (int keycode = keymap->min_key_code; keycode <= keymap->max_key_code; ++keycode) {
      bool carries = false;
      for (int group = 0; group < XkbKeyNumGroups(keymap.get(), keycode) && !carries; ++group) {
        for (int level = 0; level < XkbKeyGroupWidth(keymap.get(), keycode, group); ++level) {
          carries = carries || XkbKeySymEntry(keymap.get(), keycode, level, group) == key.keysym;
        }
      }
      if (!carries) continue;
      key.keycodes.push_back(static_cast<KeyCode>(keycode));
      bound |= keymap->map->modmap[keycode];
    }
  }
  if (key.keysym == XK_Caps_Lock) {
    key.modifiers = LockMask;  // Caps Lock is the core Lock modifier, whatever key carries it
  } else if (key.keysym == XK_Num_Lock) {
    key.modifiers = bound != 0 || !keymap ? bound : numLockVirtualModifier(display_, keymap.get());
  } else {
    key.modifiers = 0;  // Scroll Lock: the indicator
  }
}

std::optional<bool> X11Keyboard::isOn(const LockKey& key) {
  if (key.modifiers != 0) {
    XkbStateRec state = {};
    if (XkbGetState(display_, XkbUseCoreKbd, &state) != Success) return std::nullopt;
    return (state.locked_mods & key.modifiers) == key.modifiers;
  }
  Bool on = False;
  if (!XkbGetNamedIndicator(display_, key.indicator, nullptr, &on, nullptr, nullptr)) {
    return std::nullopt;
  }
  return on == True;
}

bool X11Keyboard::isHeld(const LockKey& key) {
  char keys[32] = {};
  XQueryKeymap(display_, keys);
  for (KeyCode keycode : key.keycodes) {
    if ((keys[keycode / 8] & (1 << (keycode % 8))) != 0) return true;
  }
  return false;
}

void X11Keyboard::setOn(const LockKey& key, bool on) {
  if (key.modifiers != 0) {
    XkbLockModifiers(display_, XkbUseCoreKbd, key.modifiers, on ? key.modifiers : 0);
  } else {
    XkbSetNamedIndicator(display_, key.indicator, True, on ? True : False, False, nullptr);
  }
}

LockState X11Keyboard::read(Lock lock) {
  LockKey& key = keyOf(lock);
  readKeymap(key);
  key.onWhenRead = isOn(key);
  if (!key.onWhenRead) return LockState::unknown;
  if (isHeld(key)) return LockState::held;
  return *key.onWhenRead ? LockState::on : LockState::off;
}

void X11Keyboard::toggle(Lock lock) {
  LockKey& key = keyOf(lock);
  // The run toggles a key right after reading it; nothing else touched it in between.
  const std::optional<bool> before = key.onWhenRead;
  if (xtest_ && !key.keycodes.empty()) {
    XTestFakeKeyEvent(display_, key.keycodes.front(), True, CurrentTime);
    XTestFakeKeyEvent(display_, key.keycodes.front(), False, CurrentTime);
  }
  XSync(display_, False);
  // The press changed nothing (no keycode carries the key, or the keymap gives it no lock
  // action, as the usual ones do for Scroll Lock): the state is set through XKB instead.
  if (before && isOn(key) == before) setOn(key, !*before);
  XSync(display_, False);
}

}  // namespace kantrell
