// What kantrell and its lock-key service say to each other over the service's socket: one
// request of fixed size that names, for Num Lock and Caps Lock each, on, off or leave, and one
// reply of fixed size that says what was done and the state read back, or why nothing was done.
// Nothing else can be asked: no other key, no pointer, no text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "uinput/session_locks.h"

namespace kantrell {

// Where the service listens.
inline constexpr char kServiceSocket[] = "/run/kantrell.sock";

inline constexpr std::size_t kRequestSize = 8;
inline constexpr std::size_t kReplySize = 8;
using RequestBytes = std::array<std::uint8_t, kRequestSize>;
using ReplyBytes = std::array<std::uint8_t, kReplySize>;

RequestBytes encodeRequest(const LockAsk& ask);
// The request in exactly these bytes; empty for anything else: another size, another magic or
// version, an ask other than leave, on and off, a reserved byte that is not zero.
std::optional<LockAsk> decodeRequest(std::span<const std::uint8_t> bytes);

ReplyBytes encodeReply(const LockReport& report);
std::optional<LockReport> decodeReply(std::span<const std::uint8_t> bytes);

// The one line kantrell prints for a report that is not done; empty for one that is.
std::string reportLine(const LockReport& report, const AnswerBounds& bounds);

}  // namespace kantrell
