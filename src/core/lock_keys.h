// Bringing Num Lock, Scroll Lock and Caps Lock into the requested states.
#pragma once

#include "core/lock_request.h"
#include "core/text.h"

namespace kantrell {

// The three lock keys, in the order they are handled.
enum class Lock { num, scroll, caps };
inline constexpr Lock kLocksInOrder[] = {Lock::num, Lock::scroll, Lock::caps};

// A lock key as it reads right before its decision.
enum class LockState {
  off,
  on,
  held,     // held down at the moment it was read: left alone, whatever its toggle state
  unknown,  // the state cannot be read: left alone
};

// The keyboard as the synchronisation sees it: each platform reads and toggles its lock keys its
// own way.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual LockState read(Lock lock) = 0;
  // One press and one release of the key, which toggles it; nothing else happens between them.
  virtual void toggle(Lock lock) = 0;
};

// The states the keys were read in, each right before its own decision.
struct LockStates {
  LockState numState = LockState::unknown;
  LockState scrollState = LockState::unknown;
  LockState capsState = LockState::unknown;
};

// Whether the word asks for a state, "on" or "off"; any other word leaves its key alone.
bool asksForState(const Text& word);

// Reads one key and toggles it when it is exactly off and the word is "on", or exactly on and the
// word is "off"; a held or unknown key, and any other word, leave it alone. Gives back what was
// read.
LockState syncLockKey(Keyboard& keyboard, Lock lock, const Text& word);

// Num Lock, then Scroll Lock, then Caps Lock; each read right before its own decision, after the
// keys before it were toggled.
LockStates syncLockKeys(Keyboard& keyboard, const LockRequest& request);

// The lock keys as the run sets them: the whole request at once. Most platforms go key by key
// through a Keyboard; a session whose state can only be learnt from its answers to presses (a
// Wayland compositor) takes the request as a whole.
class LockKeys {
 public:
  virtual ~LockKeys() = default;
  virtual void sync(const LockRequest& request) = 0;
};

// Key by key through a Keyboard, as syncLockKeys goes.
class KeyByKey final : public LockKeys {
 public:
  explicit KeyByKey(Keyboard& keyboard) : keyboard_(keyboard) {}
  void sync(const LockRequest& request) override { syncLockKeys(keyboard_, request); }

 private:
  Keyboard& keyboard_;
};

// Key by key in the same order and by the same decisions, but a key whose word asks for no state
// is not even read: where each reading is a request to a server, such a key costs nothing.
class AskedKeyByKey final : public LockKeys {
 public:
  explicit AskedKeyByKey(Keyboard& keyboard) : keyboard_(keyboard) {}
  void sync(const LockRequest& request) override;

 private:
  Keyboard& keyboard_;
};

}  // namespace kantrell
