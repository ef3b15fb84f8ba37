// The seat's active session as logind knows it.
#pragma once

#include <string>

#include "service/service_connection.h"

namespace kantrell {

class LogindSeat final : public SeatAuthority {
 public:
  explicit LogindSeat(std::string seat) : seat_(std::move(seat)) {}
  LockOutcome permits(uid_t uid) override;
  bool stillActive() override;

 private:
  // The seat's active session and its user; false when none is active.
  bool active(std::string& session, uid_t& user) const;

  std::string seat_;
  std::string session_;
};

}  // namespace kantrell
