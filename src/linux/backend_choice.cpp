/*
 * Turns the facts of a session into one backend, or into a one-line refusal that says what was
 * found and what would work. chooseBackend asks the facts in a fixed order and stops at the first
 * that settles the choice, so x11() is reached only outside a Wayland session, xwayland() only
 * after x11() said Usable, and the console only when X11 is not usable. Text from DISPLAY or from
 * the X server goes through printable before it joins a message.
 */
#include "linux/backend_choice.h"

#include <cstdio>

namespace kantrell {

std::string printable(std::string_view bytes) {
  std::string text;
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    if (value >= 0x20 && value < 0x7F) {
      text += byte;
    } else {
      // Room for a backslash, an x, two hex digits and the terminating null: byte 0x0A becomes the
      // four characters \x0A, and each byte of a multi-byte UTF-8 character is escaped on its own.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", value);
      text += escaped;
    }
  }
  return text;
}

namespace {

constexpr char kNoConsole[] =
    "neither standard input nor the controlling terminal is a Linux virtual console";

// The server's reason as one short clause: its lines joined, blanks at either end dropped.
std::string reasonClause(std::string_view reason) {
  std::string joinedLines;
  for (const char byte : reason) {
    const bool lineBreak = byte == '\n' || byte == '\r';
    // A line break is dropped when nothing comes before it or a space already ends the text:
    // "a\r\n\nb" gives 'a', then one space for '\r', skips both later breaks, and ends as "a b".
    if (lineBreak && (joinedLines.empty() || joinedLines.back() == ' ')) continue;
    joinedLines += lineBreak ? ' ' : byte;
  }
  while (!joinedLines.empty() && joinedLines.back() == ' ') joinedLines.pop_back();
  // Escaping comes after joining, so line breaks become spaces while other control bytes such as a
  // tab show as \x09; nothing to say gives no parenthesis at all.
  return joinedLines.empty() ? std::string() : " (" + printable(joinedLines) + ")";
}

}  // namespace

BackendChoice chooseBackend(SessionFacts& facts) {
  if (facts.waylandSession()) return {Backend::Uinput, {}};
  const X11Status x11 = facts.x11();
  // A usable X server that is Xwayland still means Uinput.
  if (x11 == X11Status::Usable) return {facts.xwayland() ? Backend::Uinput : Backend::X11, {}};
  if (facts.virtualConsole()) return {Backend::Console, {}};

  const std::string display = "\"" + printable(facts.displayName()) + "\"";
  switch (x11) {
    case X11Status::NoDisplay:
      return {Backend::Refused, std::string("kantrell: DISPLAY is not set and ") + kNoConsole +
                                    ". Run kantrell in a Wayland or X11 session or on a Linux "
                                    "virtual console."};
    case X11Status::Unreachable:
      return {Backend::Refused, "kantrell: cannot open the X display " + display +
                                    reasonClause(facts.x11Reason()) + ", and " + kNoConsole +
                                    ". Check DISPLAY and XAUTHORITY, or run kantrell on a Linux "
                                    "virtual console."};
    // NoXkb falls through to the last refusal; Usable returned earlier and is listed so that every
    // enumerator is handled.
    case X11Status::NoXkb:
    case X11Status::Usable:
      break;
  }
  return {Backend::Refused, "kantrell: the X server at " + display + " has no XKB extension, and " +
                                kNoConsole +
                                ". Run kantrell on an X server with XKB or on a Linux virtual "
                                "console."};
}

}  // namespace kantrell
