// One connection to the lock-key service, over a socket pair: what reaches the closed loop, and
// what the asker is told.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "service/service_connection.h"

namespace kantrell {
namespace {

class FakeSeat final : public SeatAuthority {
 public:
  LockOutcome answer = LockOutcome::done;
  std::vector<uid_t> asked;
  LockOutcome permits(uid_t uid) override {
    asked.push_back(uid);
    return answer;
  }
  bool stillActive() override { return true; }
};

struct Outcome {
  LockReport report;                // what the service made of it
  std::optional<LockReport> reply;  // what the asker read
  int runs = 0;
};

void send(int fd, const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return;
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// When the asker sends the rest of its bytes: after a short pause, or only once it has the reply.
enum class Rest { none, closed, soon, afterTheReply };

// Serves one connection whose asker writes `bytes`, then `more` as `rest` says.
Outcome serve(const std::vector<std::uint8_t>& bytes, FakeSeat& seat, Rest rest = Rest::none,
              const std::vector<std::uint8_t>& more = {}, std::uint32_t limitMs = 300) {
  int pair[2];
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  Outcome served;
  std::thread asker([&] {
    send(pair[1], bytes);
    if (rest == Rest::closed) shutdown(pair[1], SHUT_WR);
    if (rest == Rest::soon) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      send(pair[1], more);
    } else if (rest == Rest::afterTheReply) {
      ReplyBytes reply = {};
      if (read(pair[1], reply.data(), reply.size()) == static_cast<ssize_t>(reply.size())) {
        served.reply = decodeReply(reply);
      }
      send(pair[1], more);
    }
  });
  const LockRunner run = [&](const LockAsk& ask, const std::function<bool()>&, const Settled&) {
    ++served.runs;
    LockReport report;
    report.before = LockPair{false, false};
    report.after = LockPair{ask.num == KeyAsk::on, ask.caps == KeyAsk::on};
    return report;
  };
  served.report = serveConnection(pair[0], 1000, seat, run, limitMs).report;
  asker.join();
  close(pair[0]);
  ReplyBytes reply = {};
  if (rest != Rest::afterTheReply &&
      read(pair[1], reply.data(), reply.size()) == static_cast<ssize_t>(reply.size())) {
    served.reply = decodeReply(reply);
  }
  close(pair[1]);
  return served;
}

std::vector<std::uint8_t> request(KeyAsk num, KeyAsk caps) {
  const RequestBytes bytes = encodeRequest(LockAsk{num, caps});
  return {bytes.begin(), bytes.end()};
}

TEST(ServiceConnectionTest, ARequestOfThePermittedUserIsRunAndItsStateReplied) {
  FakeSeat seat;
  const Outcome served = serve(request(KeyAsk::on, KeyAsk::leave), seat);
  EXPECT_EQ(served.runs, 1);
  EXPECT_EQ(seat.asked, std::vector<uid_t>{1000});
  ASSERT_TRUE(served.reply);
  EXPECT_EQ(served.reply->outcome, LockOutcome::done);
  EXPECT_EQ(served.reply->after, (LockPair{true, false}));
}

TEST(ServiceConnectionTest, AnythingButOneWholeRequestInTimeIsRefusedAndNothingRuns) {
  FakeSeat seat;
  std::vector<std::uint8_t> wrongMagic = request(KeyAsk::on, KeyAsk::on);
  wrongMagic[0] ^= 0xFF;
  std::vector<std::uint8_t> wrongAsk = request(KeyAsk::on, KeyAsk::on);
  wrongAsk[5] = 7;
  std::vector<std::uint8_t> longer = request(KeyAsk::on, KeyAsk::on);
  longer.push_back(0);
  const std::vector<std::uint8_t> whole = request(KeyAsk::off, KeyAsk::off);
  const std::vector<std::uint8_t> half(whole.begin(), whole.begin() + 4);
  const std::vector<std::uint8_t> rest(whole.begin() + 4, whole.end());
  struct Case {
    std::string what;
    std::vector<std::uint8_t> bytes;
    Rest rest;
    std::vector<std::uint8_t> more;
  };
  const std::vector<Case> cases = {
      {"nothing at all, then closed", {}, Rest::closed, {}},
      {"another magic", wrongMagic, Rest::none, {}},
      {"an ask that is none", wrongAsk, Rest::none, {}},
      {"a byte more", longer, Rest::none, {}},
      {"half, then closed", half, Rest::closed, {}},
      {"half, the rest too late", half, Rest::afterTheReply, rest},
      {"nothing, the request too late", {}, Rest::afterTheReply, whole},
  };
  for (const Case& c : cases) {
    const Outcome served = serve(c.bytes, seat, c.rest, c.more);
    EXPECT_EQ(served.runs, 0) << c.what;
    EXPECT_EQ(served.report.outcome, LockOutcome::badRequest) << c.what;
    ASSERT_TRUE(served.reply) << c.what;
    EXPECT_EQ(served.reply->outcome, LockOutcome::badRequest) << c.what;
  }
  // In two parts within the time (long enough for a pause on a busy machine): one request.
  EXPECT_EQ(serve(half, seat, Rest::soon, rest, 5'000).runs, 1);
}

TEST(ServiceConnectionTest, AUserTheSeatDoesNotPermitIsToldWhyAndNothingRuns) {
  for (const LockOutcome refusal : {LockOutcome::notActiveUser, LockOutcome::noActiveSession}) {
    FakeSeat seat;
    seat.answer = refusal;
    const Outcome served = serve(request(KeyAsk::on, KeyAsk::on), seat);
    EXPECT_EQ(served.runs, 0);
    ASSERT_TRUE(served.reply);
    EXPECT_EQ(served.reply->outcome, refusal);
  }
}

TEST(ServiceConnectionTest, OnlyTheActiveSessionsUserOrRootMayAsk) {
  struct Case {
    uid_t caller;
    std::optional<uid_t> active;
    LockOutcome expected;
  };
  const Case cases[] = {
      {1000, 1000, LockOutcome::done},
      {1001, 1000, LockOutcome::notActiveUser},  // switched away from, or never logged in
      {1000, std::nullopt, LockOutcome::noActiveSession},
      {1000, 0, LockOutcome::notActiveUser},  // root's session in front
      {0, 1000, LockOutcome::done},
      {0, std::nullopt, LockOutcome::done},  // a compositor no session manager knows of
  };
  for (const Case& c : cases) {
    EXPECT_EQ(seatPermits(c.caller, c.active), c.expected)
        << "caller " << c.caller << ", active " << (c.active ? *c.active : -1);
  }
}

TEST(ServiceConnectionTest, AnAskerThatIsGoneCostsNoMoreThanItsReply) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  const std::vector<std::uint8_t> bytes = request(KeyAsk::off, KeyAsk::leave);
  ASSERT_EQ(write(pair[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(pair[1]);
  FakeSeat seat;
  int runs = 0;
  const LockRunner run = [&](const LockAsk&, const std::function<bool()>&, const Settled&) {
    ++runs;
    return LockReport{};
  };
  // The reply goes nowhere; the service neither waits nor dies of it.
  EXPECT_EQ(serveConnection(pair[0], 1000, seat, run, 200).report.outcome, LockOutcome::done);
  EXPECT_EQ(runs, 1);
  close(pair[0]);
}

TEST(ServiceConnectionTest, TheAskerIsAnsweredOnceTheKeysAreSetNotOnceTheKeyboardIsGone) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  const std::vector<std::uint8_t> bytes = request(KeyAsk::on, KeyAsk::leave);
  ASSERT_EQ(write(pair[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  FakeSeat seat;
  bool answeredWhileRemoving = false;
  const LockRunner run = [&](const LockAsk&, const std::function<bool()>&, const Settled& settled) {
    LockReport report;
    report.after = LockPair{true, false};
    settled(report);
    // Removing the keyboard, with the reply already on its way.
    ReplyBytes peek = {};
    answeredWhileRemoving = recv(pair[1], peek.data(), peek.size(), MSG_PEEK | MSG_DONTWAIT) ==
                            static_cast<ssize_t>(peek.size());
    return report;
  };
  serveConnection(pair[0], 1000, seat, run, 200);
  close(pair[0]);
  EXPECT_TRUE(answeredWhileRemoving);
  // One reply, not a second one once the runner was through.
  std::uint8_t all[64] = {};
  EXPECT_EQ(read(pair[1], all, sizeof all), static_cast<ssize_t>(sizeof(ReplyBytes)));
  close(pair[1]);
}

}  // namespace
}  // namespace kantrell
