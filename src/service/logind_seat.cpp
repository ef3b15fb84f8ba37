/*
 * Asks systemd-login for the seat's active session. permits records that session's name, and
 * stillActive compares the seat's active session at that moment against it.
 */
#include "service/logind_seat.h"

#include <systemd/sd-login.h>

#include <cstdlib>

namespace kantrell {

bool LogindSeat::active(std::string& session, uid_t& user) const {
  char* name = nullptr;
  if (sd_seat_get_active(seat_.c_str(), &name, &user) < 0 || name == nullptr) {
    std::free(name);
    return false;
  }
  session = name;
  std::free(name);
  return true;
}

LockOutcome LogindSeat::permits(uid_t uid) {
  uid_t user = 0;
  // Cleared first, so a failed lookup leaves it empty, which stillActive takes as no session to
  // lose.
  session_.clear();
  const bool any = active(session_, user);
  return seatPermits(uid, any ? std::optional<uid_t>(user) : std::nullopt);
}

bool LogindSeat::stillActive() {
  // Root asking where no session is active has no session to lose.
  if (session_.empty()) return true;
  std::string session;
  uid_t user = 0;
  return active(session, user) && session == session_;
}

}  // namespace kantrell
