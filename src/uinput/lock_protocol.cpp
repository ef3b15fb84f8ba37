#include "uinput/lock_protocol.h"

namespace kantrell {

namespace {

constexpr std::uint8_t kRequestMagic[] = {'k', 'l', 'q', 1};
constexpr std::uint8_t kReplyMagic[] = {'k', 'l', 'r', 1};

constexpr std::uint8_t kKnown = 0x80;
constexpr std::uint8_t kNumBit = 0x01;
constexpr std::uint8_t kCapsBit = 0x02;

// Detail byte of a reply: the key of an unanswered press, the keys left alone as held, and how
// many presses were made (up to 15).
constexpr std::uint8_t kKeyIsCaps = 0x01;
constexpr std::uint8_t kNumHeld = 0x02;
constexpr std::uint8_t kCapsHeld = 0x04;
constexpr unsigned kPressesShift = 4;

std::uint8_t stateByte(const std::optional<LockPair>& pair) {
  if (!pair) return 0;
  return static_cast<std::uint8_t>(kKnown | (pair->num ? kNumBit : 0) |
                                   (pair->caps ? kCapsBit : 0));
}

std::optional<LockPair> stateOf(std::uint8_t byte) {
  if ((byte & kKnown) == 0) return std::nullopt;
  return LockPair{(byte & kNumBit) != 0, (byte & kCapsBit) != 0};
}

bool startsWith(std::span<const std::uint8_t> bytes, const std::uint8_t (&magic)[4]) {
  for (std::size_t i = 0; i < 4; ++i) {
    if (bytes[i] != magic[i]) return false;
  }
  return true;
}

std::string keyName(Lock lock) { return lock == Lock::caps ? "Caps Lock" : "Num Lock"; }

}  // namespace

RequestBytes encodeRequest(const LockAsk& ask) {
  return RequestBytes{kRequestMagic[0],
                      kRequestMagic[1],
                      kRequestMagic[2],
                      kRequestMagic[3],
                      static_cast<std::uint8_t>(ask.num),
                      static_cast<std::uint8_t>(ask.caps),
                      0,
                      0};
}

std::optional<LockAsk> decodeRequest(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kRequestSize || !startsWith(bytes, kRequestMagic)) return std::nullopt;
  const auto askOfByte = [](std::uint8_t byte) -> std::optional<KeyAsk> {
    if (byte > static_cast<std::uint8_t>(KeyAsk::off)) return std::nullopt;
    return static_cast<KeyAsk>(byte);
  };
  const std::optional<KeyAsk> num = askOfByte(bytes[4]);
  const std::optional<KeyAsk> caps = askOfByte(bytes[5]);
  if (!num || !caps || bytes[6] != 0 || bytes[7] != 0) return std::nullopt;
  return LockAsk{*num, *caps};
}

ReplyBytes encodeReply(const LockReport& report) {
  const unsigned presses = report.presses > 15 ? 15U : report.presses;
  const auto detail = static_cast<std::uint8_t>(
      (report.key == Lock::caps ? kKeyIsCaps : 0) | (report.numHeld ? kNumHeld : 0) |
      (report.capsHeld ? kCapsHeld : 0) | (presses << kPressesShift));
  return ReplyBytes{kReplyMagic[0],
                    kReplyMagic[1],
                    kReplyMagic[2],
                    kReplyMagic[3],
                    static_cast<std::uint8_t>(report.outcome),
                    stateByte(report.before),
                    stateByte(report.after),
                    detail};
}

std::optional<LockReport> decodeReply(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kReplySize || !startsWith(bytes, kReplyMagic)) return std::nullopt;
  if (bytes[4] > static_cast<std::uint8_t>(LockOutcome::badRequest)) return std::nullopt;
  LockReport report;
  report.outcome = static_cast<LockOutcome>(bytes[4]);
  report.before = stateOf(bytes[5]);
  report.after = stateOf(bytes[6]);
  report.key = (bytes[7] & kKeyIsCaps) != 0 ? Lock::caps : Lock::num;
  report.numHeld = (bytes[7] & kNumHeld) != 0;
  report.capsHeld = (bytes[7] & kCapsHeld) != 0;
  report.presses = static_cast<std::uint8_t>(bytes[7] >> kPressesShift);
  return report;
}

std::string reportLine(const LockReport& report, const AnswerBounds& bounds) {
  constexpr char kUnchanged[] = "; nothing was changed.";
  switch (report.outcome) {
    case LockOutcome::done:
      return {};
    case LockOutcome::noUinput:
      return std::string(
                 "kantrell: the kernel has no uinput, through which the lock keys of a "
                 "Wayland session are reached; load it with \"modprobe uinput\"") +
             kUnchanged;
    case LockOutcome::noAccess:
      return std::string("kantrell: /dev/uinput could not be opened") + kUnchanged;
    case LockOutcome::setupFailed:
      return std::string("kantrell: the virtual keyboard could not be set up on /dev/uinput") +
             kUnchanged;
    case LockOutcome::noCompositor:
      return "kantrell: no Wayland compositor took kantrell's virtual keyboard within " +
             std::to_string(bounds.pickupMs / 1000) + " s" + kUnchanged;
    case LockOutcome::stateUnknown:
      return std::string(
                 "kantrell: the session's lock state could not be told before any key "
                 "was pressed (the keyboards' LEDs disagree or no keyboard shows them, "
                 "and the compositor did not show its own)") +
             kUnchanged;
    case LockOutcome::unanswered:
      return "kantrell: the session did not answer a press of " + keyName(report.key) +
             " as its lock state said within " + std::to_string(bounds.pressMs / 1000) + " s; " +
             keyName(report.key) + " may have changed, and no key was pressed after it.";
    case LockOutcome::sessionChanged:
      return "kantrell: another session became the active one while kantrell set the keys; no "
             "key was pressed after that.";
    case LockOutcome::notActiveUser:
      return std::string(
                 "kantrell: the lock-key service sets the keys only for the user of the "
                 "active session on seat0, and that is another user") +
             kUnchanged;
    case LockOutcome::noActiveSession:
      return std::string(
                 "kantrell: no session is active on seat0, so there are no lock keys to "
                 "set") +
             kUnchanged;
    case LockOutcome::badRequest:
      return std::string("kantrell: the lock-key service did not take the request") + kUnchanged;
  }
  return {};
}

}  // namespace kantrell
