/*
 * Reads each lock key and flips it only when it reads on and its word is "off", or reads off and
 * its word is "on"; an unknown state or any other word leaves the key alone. AskedKeyByKey skips
 * keys whose word is neither, while syncLockKeys reads all three and returns the states seen
 * before any toggle.
 */
#include "core/lock_keys.h"

namespace kantrell {

namespace {

bool togglesFor(LockState state, const Text& word) {
  return (state == LockState::on && textEquals(word, u"off")) ||
         (state == LockState::off && textEquals(word, u"on"));
}

}  // namespace

bool asksForState(const Text& word) { return textEquals(word, u"on") || textEquals(word, u"off"); }

LockState syncLockKey(Keyboard& keyboard, Lock lock, const Text& word) {
  const LockState state = keyboard.read(lock);
  if (togglesFor(state, word)) keyboard.toggle(lock);
  return state;
}

void AskedKeyByKey::sync(const LockRequest& request) {
  const Text* const words[] = {&request.numWord, &request.scrollWord, &request.capsWord};
  for (const Lock lock : kLocksInOrder) {
    // The cast of the lock indexes the words array, so the array's order must match the order of
    // the Lock values.
    const Text& word = *words[static_cast<int>(lock)];
    if (asksForState(word)) syncLockKey(keyboard_, lock, word);
  }
}

LockStates syncLockKeys(Keyboard& keyboard, const LockRequest& request) {
  LockStates states;
  states.numState = syncLockKey(keyboard, Lock::num, request.numWord);
  states.scrollState = syncLockKey(keyboard, Lock::scroll, request.scrollWord);
  states.capsState = syncLockKey(keyboard, Lock::caps, request.capsWord);
  return states;
}

}  // namespace kantrell
