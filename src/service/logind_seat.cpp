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
  session_.clear();
  if (!active(session_, user)) return LockOutcome::noActiveSession;
  // Root may do this and more without the service; any other user only for a session of theirs
  // that is in front of the seat, not one another user has switched away from.
  if (uid != 0 && uid != user) return LockOutcome::notActiveUser;
  return LockOutcome::done;
}

bool LogindSeat::stillActive() {
  std::string session;
  uid_t user = 0;
  return active(session, user) && session == session_;
}

}  // namespace kantrell
