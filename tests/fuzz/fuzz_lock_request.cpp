// Any bytes a caller may send the lock-key service: the request is read from exactly its size
// and nothing else, every request taken says back the same bytes, and only leave, on and off are
// ever asked. The reply decoder, which kantrell runs on what comes back, must hold too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "uinput/lock_protocol.h"

using namespace kantrell;

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

bool isAsk(KeyAsk ask) { return ask == KeyAsk::leave || ask == KeyAsk::on || ask == KeyAsk::off; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (const std::optional<LockAsk> ask = decodeRequest(bytes)) {
    check(size == kRequestSize);
    check(isAsk(ask->num) && isAsk(ask->caps));
    const RequestBytes again = encodeRequest(*ask);
    for (std::size_t i = 0; i < size; ++i) check(again[i] == data[i]);
  }
  if (const std::optional<LockReport> report = decodeReply(bytes)) {
    check(size == kReplySize);
    check(report->outcome <= LockOutcome::badRequest);
    const ReplyBytes again = encodeReply(*report);
    // What a reply says survives being said again.
    const std::optional<LockReport> back = decodeReply(again);
    check(back && back->outcome == report->outcome && back->before == report->before &&
          back->after == report->after && back->presses == report->presses);
  }
  return 0;
}
