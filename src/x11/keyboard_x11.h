// The lock keys as the X server keeps them: Caps Lock is the locked Lock modifier, Num Lock the
// locked modifier Num_Lock is bound to, Scroll Lock the "Scroll Lock" indicator.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <vector>

#include "core/lock_keys.h"

namespace kantrell {

class X11Keyboard final : public Keyboard {
 public:
  explicit X11Keyboard(Display* display);

  // The first read takes the keymap as the server has it then, after the wait (a session may
  // still be setting it up while kantrell waits); each read then takes the key's state: held
  // while its lock modifier is among the base modifiers (a key with its action is down) or, for
  // the indicator, while a keycode that carries it is down; unknown when the server does not
  // answer. Nothing is asked of the server before the first read.
  LockState read(Lock lock) override;
  // A press and a release of the key through XTest, the path of a real key press. When the pair
  // leaves the state as it was (no keycode for the key, no XTest, or a keymap that gives it no
  // lock action, as the usual ones do for Scroll Lock), the state is set through XKB instead.
  void toggle(Lock lock) override;

 private:
  // What the last reading found out about one key.
  struct LockKey {
    KeySym keysym = NoSymbol;
    Atom indicator = None;          // where the state lives when no modifier carries it
    unsigned modifiers = 0;         // the real modifiers that carry the lock; 0: the indicator does
    std::vector<KeyCode> keycodes;  // the keys that carry the keysym
    std::optional<bool> onWhenRead;  // empty when the server did not answer
  };

  LockKey& keyOf(Lock lock);
  void readKeymap();
  Atom indicatorOf(const LockKey& key);
  // A key's state as the server reports it: empty when it does not answer.
  struct Reading {
    std::optional<bool> on;
    bool held = false;
  };
  Reading readKey(const LockKey& key);
  bool isDown(const LockKey& key);
  void setOn(const LockKey& key, bool on);

  Display* display_;
  // The keyboard's modifier state as last asked: one answer serves Num Lock and Caps Lock both,
  // asked again only after a press of ours.
  struct Modifiers {
    unsigned locked = 0;
    unsigned base = 0;
  };
  std::optional<Modifiers> state_;
  bool keymapRead_ = false;
  bool indicatorsInterned_ = false;
  LockKey num_, scroll_, caps_;
};

}  // namespace kantrell
