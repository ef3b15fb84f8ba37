/*
 * Serves one connection: readRequest takes exactly one request by its deadline, seatPermits judges
 * the caller, and the runner presses the keys. A bad request or a refusal is answered without
 * running anything. The answered flag keeps the reply to one: when the runner hands its report to
 * settled early, the closing reply is skipped.
 */
#include "service/service_connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <time.h>

#include <cerrno>

namespace kantrell {

std::uint64_t monotonicMs() {
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Whole seconds times 1000 plus nanoseconds divided by 1,000,000: 5 s and 250,000,000 ns give
  // 5250.
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
         static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000;
}

namespace {

// Exactly one request's bytes, read by the deadline, and nothing after them.
std::optional<LockAsk> readRequest(int fd, std::uint32_t limitMs) {
  RequestBytes bytes = {};
  std::size_t have = 0;
  // Fixed once, so every read shares one limit: with 1000 ms and bytes arriving after 600 ms, the
  // next poll waits at most 400 ms.
  const std::uint64_t deadline = monotonicMs() + limitMs;
  while (have < bytes.size()) {
    const std::uint64_t now = monotonicMs();
    if (now >= deadline) return std::nullopt;
    pollfd ready = {fd, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(deadline - now));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return std::nullopt;
    const ssize_t got = recv(fd, bytes.data() + have, bytes.size() - have, MSG_DONTWAIT);
    // Readable by poll yet nothing to take at once sends the loop back to poll.
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return std::nullopt;  // closed before the request was whole
    have += static_cast<std::size_t>(got);
  }
  std::uint8_t more = 0;
  // A peek for one byte more: any further byte rejects the whole request without consuming it; a
  // closed peer reads 0 and passes.
  if (recv(fd, &more, 1, MSG_DONTWAIT | MSG_PEEK) > 0) return std::nullopt;
  return decodeRequest(bytes);
}

void reply(int fd, const LockReport& report) {
  const ReplyBytes bytes = encodeReply(report);
  // Never waits on the asker, and a gone asker is no signal to die of.
  send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

}  // namespace

LockOutcome seatPermits(uid_t caller, std::optional<uid_t> activeUser) {
  // Root is checked first, so it is let in even where no session is active.
  if (caller == 0) return LockOutcome::done;
  if (!activeUser) return LockOutcome::noActiveSession;
  return caller == *activeUser ? LockOutcome::done : LockOutcome::notActiveUser;
}

Served serveConnection(int fd, uid_t peer, SeatAuthority& authority, const LockRunner& run,
                       std::uint32_t readLimitMs) {
  Served served;
  served.ask = readRequest(fd, readLimitMs);
  if (!served.ask) {
    served.report.outcome = LockOutcome::badRequest;
  } else if (const LockOutcome permitted = authority.permits(peer);
             permitted != LockOutcome::done) {
    served.report.outcome = permitted;
  } else {
    bool answered = false;
    served.report = run(
        *served.ask, [&authority] { return authority.stillActive(); },
        [&](const LockReport& report) {
          reply(fd, report);
          answered = true;
        });
    // settled has already replied; served.report still holds the runner's final report for the
    // log.
    if (answered) return served;
  }
  reply(fd, served.report);
  return served;
}

}  // namespace kantrell
