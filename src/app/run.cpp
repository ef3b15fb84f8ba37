#include "app/run.h"

#include "core/lock_request.h"

namespace kantrell {

int runProgram(WordSource& words, Platform& platform) {
  constexpr int exitCode = 0;  // nothing the run meets changes it
  StatusDisplay& status = platform.status;

  status.start();
  const Text versionText = kVersionText;

  const LockRequest request = readLockRequest(words);

  // The status window's fonts and colours: made on every run, before the wait, whether or not
  // the window is shown.
  status.prepare(request);

  Delay delay(platform.timer);
  delay.delayMs(request.waitMs);

  platform.keys.sync(request);

  if (textEquals(request.statusWord, u"s")) status.show(request, versionText);

  status.end();  // deletes both fonts
  return exitCode;
}

}  // namespace kantrell
