#include "linux/wayland_keys.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "uinput/lock_protocol.h"
#include "uinput/uinput_device.h"

namespace kantrell {

namespace {

// Longer than the service takes for the longest run it allows: the pick-up and up to four
// presses, each within its bound.
constexpr int kReplyLimitMs = 60'000;

// An open descriptor, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// failed: the request was sent, and no reply came; unreachable: it could not be sent.
enum class Reach { answered, noService, unreachable, failed };

// The service's reply to the request, or why there is none.
Reach askService(const LockAsk& ask, LockReport& report) {
  const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.get() < 0) return Reach::unreachable;
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, kServiceSocket, sizeof address.sun_path - 1);
  int connected = -1;
  do {
    connected = connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (connected < 0 && errno == EINTR);
  if (connected < 0) {
    return errno == ENOENT || errno == ECONNREFUSED ? Reach::noService : Reach::unreachable;
  }
  const RequestBytes request = encodeRequest(ask);
  if (send(socket.get(), request.data(), request.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(request.size())) {
    return Reach::unreachable;
  }
  ReplyBytes bytes = {};
  std::size_t have = 0;
  while (have < bytes.size()) {
    pollfd ready = {socket.get(), POLLIN, 0};
    const int polled = poll(&ready, 1, kReplyLimitMs);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return Reach::failed;
    const ssize_t got = recv(socket.get(), bytes.data() + have, bytes.size() - have, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return Reach::failed;
    have += static_cast<std::size_t>(got);
  }
  const std::optional<LockReport> decoded = decodeReply(bytes);
  if (!decoded) return Reach::failed;
  report = *decoded;
  return Reach::answered;
}

// Root, on a system without the service: the same closed loop in this process, one run at a
// time.
LockReport setDirectly(const LockAsk& ask, const AnswerBounds& bounds) {
  const Descriptor lock(
      open("/run/kantrell.lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (lock.get() >= 0) {
    while (flock(lock.get(), LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  UinputDevice device;
  return setSessionLocks(device, ask, bounds, [] { return true; });
}

}  // namespace

void WaylandLockKeys::sync(const LockRequest& request) {
  const LockAsk ask = lockAskOf(request);
  if (!asksAnything(ask)) return;
  const AnswerBounds bounds;
  LockReport report;
  switch (askService(ask, report)) {
    case Reach::answered:
      break;
    case Reach::noService:
      if (geteuid() != 0) {
        problem_ =
            std::string(
                "kantrell: the lock-key service of the kantrell package does not listen "
                "on ") +
            kServiceSocket +
            "; start it with \"systemctl enable --now kantrell.socket\" (as root); nothing was "
            "changed.";
        return;
      }
      report = setDirectly(ask, bounds);
      break;
    case Reach::unreachable:
      problem_ = std::string("kantrell: the lock-key service on ") + kServiceSocket +
                 " could not be reached (" + std::strerror(errno) + "); nothing was changed.";
      return;
    case Reach::failed:
      problem_ = std::string("kantrell: the lock-key service on ") + kServiceSocket +
                 " gave no answer; the lock keys may have changed.";
      return;
  }
  problem_ = reportLine(report, bounds);
}

}  // namespace kantrell
