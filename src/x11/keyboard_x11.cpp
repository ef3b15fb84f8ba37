#include "x11/keyboard_x11.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <memory>

namespace kantrell {

namespace {

struct KeymapRelease {
  void operator()(XkbDescPtr keymap) const { XkbFreeKeyboard(keymap, 0, True); }
};
using Keymap = std::unique_ptr<XkbDescRec, KeymapRelease>;

// The real modifiers of the keymap's NumLock virtual modifier; 0 when it names none.
// Asked for only where no key bound to a modifier carries Num_Lock, which the usual keymaps never
// leave so.
unsigned numLockVirtualModifier(Display* display, XkbDescPtr keymap) {
  unsigned real = 0;
  if (XkbGetVirtualMods(display, XkbAllVirtualModsMask, keymap) != Success ||
      XkbGetNames(display, XkbVirtualModNamesMask, keymap) != Success || keymap->names == nullptr) {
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

bool carries(XkbDescPtr keymap, int keycode, KeySym keysym) {
  for (int group = 0; group < XkbKeyNumGroups(keymap, keycode); ++group) {
    for (int level = 0; level < XkbKeyGroupWidth(keymap, keycode, group); ++level) {
      if (XkbKeySymEntry(keymap, keycode, level, group) == keysym) return true;
    }
  }
  return false;
}

}  // namespace

X11Keyboard::X11Keyboard(Display* display) : display_(display) {
  num_.keysym = XK_Num_Lock;
  scroll_.keysym = XK_Scroll_Lock;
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

void X11Keyboard::readKeymap() {
  keymapRead_ = true;
  unsigned numBound = 0;  // the modifiers the keys carrying Num_Lock are bound to
  const Keymap keymap(
      XkbGetMap(display_, XkbKeySymsMask | XkbModifierMapMask | XkbKeyTypesMask, XkbUseCoreKbd));
  if (keymap) {
    for (int keycode = keymap->min_key_code; keycode <= keymap->max_key_code; ++keycode) {
      for (LockKey* key : {&num_, &scroll_, &caps_}) {
        if (!carries(keymap.get(), keycode, key->keysym)) continue;
        key->keycodes.push_back(static_cast<KeyCode>(keycode));
        if (key == &num_) numBound |= keymap->map->modmap[keycode];
      }
    }
  }
  caps_.modifiers = LockMask;  // Caps Lock is the core Lock modifier, whatever key carries it
  num_.modifiers =
      numBound != 0 || !keymap ? numBound : numLockVirtualModifier(display_, keymap.get());
  scroll_.modifiers = 0;  // Scroll Lock: the indicator
}

Atom X11Keyboard::indicatorOf(const LockKey& key) {
  if (!indicatorsInterned_) {
    indicatorsInterned_ = true;
    char* names[] = {const_cast<char*>("Num Lock"), const_cast<char*>("Scroll Lock")};
    Atom atoms[2] = {None, None};
    if (XInternAtoms(display_, names, 2, False, atoms) != 0) {
      num_.indicator = atoms[0];
      scroll_.indicator = atoms[1];
    }
  }
  return key.indicator;
}

X11Keyboard::Reading X11Keyboard::readKey(const LockKey& key) {
  Reading reading;
  if (key.modifiers != 0) {
    // One request answers both: a lock key held down keeps its modifier among the base ones
    // until it is released.
    if (!state_) {
      XkbStateRec state = {};
      if (XkbGetState(display_, XkbUseCoreKbd, &state) != Success) return reading;
      state_ = Modifiers{state.locked_mods, state.base_mods};
    }
    reading.on = (state_->locked & key.modifiers) == key.modifiers;
    reading.held = (state_->base & key.modifiers) != 0;
    return reading;
  }
  Bool on = False;
  if (!XkbGetNamedIndicator(display_, indicatorOf(key), nullptr, &on, nullptr, nullptr)) {
    return reading;
  }
  reading.on = on == True;
  reading.held = isDown(key);
  return reading;
}

bool X11Keyboard::isDown(const LockKey& key) {
  if (key.keycodes.empty()) return false;  // no key to hold down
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
    XkbSetNamedIndicator(display_, indicatorOf(key), True, on ? True : False, False, nullptr);
  }
}

LockState X11Keyboard::read(Lock lock) {
  if (!keymapRead_) readKeymap();
  LockKey& key = keyOf(lock);
  const Reading reading = readKey(key);
  key.onWhenRead = reading.on;
  if (!reading.on) return LockState::unknown;
  if (reading.held) return LockState::held;
  return *reading.on ? LockState::on : LockState::off;
}

void X11Keyboard::toggle(Lock lock) {
  LockKey& key = keyOf(lock);
  // The run toggles a key right after reading it; nothing else touched it in between.
  const std::optional<bool> before = key.onWhenRead;
  // A press and a release through XTest. libXtst sets itself up at the first press (it asks the
  // server for XTEST, X Input and the Generic Event extension); where the server has no XTEST, it
  // sends nothing, and the connection's handler keeps its complaint off standard error.
  if (!key.keycodes.empty()) {
    XTestFakeKeyEvent(display_, key.keycodes.front(), True, CurrentTime);
    XTestFakeKeyEvent(display_, key.keycodes.front(), False, CurrentTime);
  }
  state_.reset();
  // The server handles requests in order, so the state read now is the one the press left. Where
  // it changed nothing (no keycode carries the key, or the keymap gives it no lock action, as the
  // usual ones do for Scroll Lock), the state is set through XKB instead.
  if (before && readKey(key).on == before) setOn(key, !*before);
  XFlush(display_);
}

}  // namespace kantrell
