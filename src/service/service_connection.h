// One connection to the lock-key service: who asks, what, and the one reply. The socket is
// the service's only way in, and each connection is served to its end before the next is taken,
// so that two runs never press keys at the same time and neither takes the other's answer.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "uinput/lock_protocol.h"

namespace kantrell {

// Milliseconds of a monotonic clock.
std::uint64_t monotonicMs();

// Who may have the keys set: the user of the seat's active session, or root.
class SeatAuthority {
 public:
  virtual ~SeatAuthority() = default;
  // Whether the user may ask now; remembers the active session it found for stillActive().
  virtual LockOutcome permits(uid_t uid) = 0;
  // Whether the session that was active at permits() is the seat's active one still.
  virtual bool stillActive() = 0;
};

// Whether `caller` may have the keys set, given the seat's active session's user (none when no
// session is active). Root may always: it could make the virtual keyboard without the service,
// also where no session manager knows of the compositor in front. Any other user only for a
// session of theirs that is in front of the seat, not one another user has switched away from.
LockOutcome seatPermits(uid_t caller, std::optional<uid_t> activeUser);

// Sets the keys as asked; the guard is asked before every press. Where the runner hands its
// report to `settled` before it is through (removing its keyboard), the asker is answered then.
using LockRunner = std::function<LockReport(
    const LockAsk& ask, const std::function<bool()>& mayPress, const Settled& settled)>;

// What one connection asked, where it asked anything, and what came of it.
struct Served {
  std::optional<LockAsk> ask;
  LockReport report;
};

// Reads one request of exactly its size within readLimitMs, checks the asker, runs it, and
// replies, as soon as the keys are set. A request that is short, longer, slow or malformed gets an
// error reply and nothing is pressed; a reply that cannot be sent at once is dropped rather than
// waited for.
Served serveConnection(int fd, uid_t peer, SeatAuthority& authority, const LockRunner& run,
                       std::uint32_t readLimitMs);

}  // namespace kantrell
