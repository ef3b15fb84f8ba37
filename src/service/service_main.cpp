// kantrell-service: sets Num Lock and Caps Lock of the seat's active session for its user, and
// nothing else. Started by kantrell.socket with the listening socket; serves one connection at a
// time and ends when none has come for a while.
#include <poll.h>
#include <sys/socket.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "service/logind_seat.h"
#include "service/service_connection.h"
#include "uinput/uinput_device.h"

namespace {

constexpr int kIdleMs = 60'000;
// A request is eight bytes: an asker that has not sent them by then is not coming.
constexpr std::uint32_t kReadLimitMs = 1'000;

const char* askWord(kantrell::KeyAsk ask) {
  switch (ask) {
    case kantrell::KeyAsk::on:
      return "on";
    case kantrell::KeyAsk::off:
      return "off";
    case kantrell::KeyAsk::leave:
      break;
  }
  return "leave";
}

}  // namespace

int main() {
  using namespace kantrell;
  if (sd_listen_fds(1) != 1) {
    std::fputs("kantrell-service: start it through kantrell.socket, which hands it its socket\n",
               stderr);
    return 1;
  }
  const int listener = SD_LISTEN_FDS_START;
  // A caller that goes away before its reply must not end the service.
  std::signal(SIGPIPE, SIG_IGN);
  LogindSeat seat("seat0");
  const AnswerBounds bounds;
  for (;;) {
    pollfd ready = {listener, POLLIN, 0};
    const int polled = poll(&ready, 1, kIdleMs);
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) return 0;  // the socket stays; the next caller starts the service again
    if (polled < 0) return 1;
    const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    ucred peer = {};
    socklen_t size = sizeof peer;
    if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
      close(connection);
      continue;
    }
    const LockRunner run = [&](const LockAsk& ask, const std::function<bool()>& mayPress,
                               const Settled& settled) {
      UinputDevice device;
      return setSessionLocks(device, ask, bounds, mayPress, settled);
    };
    const std::uint64_t started = monotonicMs();
    const Served served = serveConnection(connection, peer.uid, seat, run, kReadLimitMs);
    const std::uint64_t tookMs = monotonicMs() - started;
    close(connection);
    // One line for the journal: who asked what, and what came of it.
    const std::string asked = served.ask ? std::string("Num Lock ") + askWord(served.ask->num) +
                                               ", Caps Lock " + askWord(served.ask->caps)
                                         : std::string("no request");
    const std::string outcome =
        served.report.outcome == LockOutcome::done ? "done" : reportLine(served.report, bounds);
    const std::string times =
        "in " + std::to_string(tookMs) + " ms" +
        (served.report.pickupMs
             ? ", picked up after " + std::to_string(*served.report.pickupMs) + " ms"
             : std::string()) +
        ", " + std::to_string(served.report.presses) + " presses";
    std::fprintf(stderr, "uid %u pid %d: %s: %s (%s)\n", static_cast<unsigned>(peer.uid),
                 static_cast<int>(peer.pid), asked.c_str(), outcome.c_str(), times.c_str());
  }
}
