// Xlib's interface for extension requests, on its own: its header defines macros (min, max) that
// no other header may see.
#include "x11/xinput_request.h"

#include <X11/Xlibint.h>
#include <X11/extensions/XI.h>
#include <X11/extensions/XIproto.h>

#include <cstddef>

namespace kantrell {

namespace {

// The reply's data after its fixed part: the device records (8 bytes each: type, id, number of
// classes, use, attachment), each device's class records (class, length in bytes, ...), then one
// counted string per device. The server writes it; a short or malformed reply gives what could
// be read in full.
std::vector<std::string> namesIn(const std::vector<unsigned char>& data, std::size_t devices) {
  constexpr std::size_t kDeviceRecord = 8;
  std::size_t at = devices * kDeviceRecord;
  if (at > data.size()) return {};
  std::size_t classes = 0;
  for (std::size_t device = 0; device < devices; ++device) {
    classes += data[device * kDeviceRecord + 5];
  }
  for (std::size_t record = 0; record < classes; ++record) {
    if (at + 2 > data.size() || data[at + 1] == 0) return {};
    at += data[at + 1];
  }
  std::vector<std::string> names;
  for (std::size_t device = 0; device < devices; ++device) {
    if (at >= data.size() || at + 1 + data[at] > data.size()) break;
    names.emplace_back(reinterpret_cast<const char*>(&data[at + 1]), data[at]);
    at += 1 + data[at];
  }
  return names;
}

}  // namespace

// Xlib's request macros take the connection by the name `dpy`.
std::vector<std::string> inputDeviceNames(Display* dpy) {
  int opcode = 0, event = 0, error = 0;
  if (!XQueryExtension(dpy, "XInputExtension", &opcode, &event, &error)) return {};
  // A few dozen devices take a few kilobytes; anything near this is no server's answer.
  constexpr unsigned long kLargestReplyWords = 1UL << 16;

  LockDisplay(dpy);
  xListInputDevicesReq* request = nullptr;
  GetReq(ListInputDevices, request);
  request->reqType = static_cast<CARD8>(opcode);
  request->ReqType = X_ListInputDevices;
  xListInputDevicesReply reply = {};
  std::vector<unsigned char> data;
  if (_XReply(dpy, reinterpret_cast<xReply*>(&reply), 0, xFalse)) {
    if (reply.length <= kLargestReplyWords) {
      data.resize(static_cast<std::size_t>(reply.length) * 4);
      _XRead(dpy, reinterpret_cast<char*>(data.data()), static_cast<long>(data.size()));
    } else {
      _XEatDataWords(dpy, reply.length);
    }
  }
  UnlockDisplay(dpy);
  SyncHandle();
  return namesIn(data, reply.ndevices);
}

}  // namespace kantrell
