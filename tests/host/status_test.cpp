/*
 * Tests the status display: the font height taken from the screen's vertical density through a
 * rounding mulDiv, the label and value fonts and colours, the title and column texts built from a
 * lock request, the window a StatusView opens on a recording platform, the three-line text form
 * written to a file, and how long holdOpen keeps the window up. The recording platform logs each
 * call as a line, so most tests compare that log. TimedEvents serves as both event wait and clock,
 * so holdOpen's five seconds can be traced without real time.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>

#include "app/run.h"
#include "recording_platform.h"
#include "status/status_display.h"
#include "status/status_style.h"
#include "status/status_window.h"

namespace kantrell {
namespace {

using testing_support::narrow;
using testing_support::RecordingPlatform;
using Log = std::vector<std::string>;

// Each word is moved in. Any other field of the request keeps its default.
LockRequest requestOf(Text num, Text scroll, Text caps) {
  LockRequest request;
  request.numWord = std::move(num);
  request.scrollWord = std::move(scroll);
  request.capsWord = std::move(caps);
  return request;
}

TEST(StatusStyleTest, FontHeightIsEightPointsAtTheScreenDensity) {
  struct Row {
    int dpiY, height;
  };
  // Each height is minus 8 * dpi / 72, rounded. 96 dpi gives 10.67, so -11; 99 dpi gives exactly
  // 11, so -11 too; 192 dpi gives 21.33, so -21; 0 dpi gives 0.
  for (const Row& row : {Row{96, -11}, Row{120, -13}, Row{144, -16}, Row{72, -8}, Row{192, -21},
                         Row{99, -11}, Row{0, 0}}) {
    EXPECT_EQ(fontHeightFor(row.dpiY), row.height) << row.dpiY << " dpi";
  }
}

TEST(StatusStyleTest, MulDivRoundsHalfAwayFromZeroAndReportsFailure) {
  EXPECT_EQ(mulDiv(8, 117, 72), 13);  // 12.999
  EXPECT_EQ(mulDiv(1, 3, 2), 2);      // 1.5
  // -1.5 rounds away from zero to -2, whichever operand carries the sign.
  EXPECT_EQ(mulDiv(-1, 3, 2), -2);
  EXPECT_EQ(mulDiv(1, 3, -2), -2);
  // A zero divisor and a result beyond the 32-bit range both give -1, so -1 is also the failure
  // value.
  EXPECT_EQ(mulDiv(5, 5, 0), -1);
  EXPECT_EQ(mulDiv(0x7FFFFFFF, 4, 1), -1);
}

TEST(StatusStyleTest, MakesLabelFontThenValueFontThenTheColours) {
  RecordingPlatform fake;
  fake.dpiY = 120;
  const StatusStyle style = prepareStatusStyle(fake);
  EXPECT_EQ(fake.log, (Log{"createFont -13 400 italic Arial", "createFont -13 700 upright Arial"}));
  // The handles 1 and 2 follow the order of the two logged createFont calls: the italic label font
  // first, then the bold value font.
  EXPECT_EQ(style.labelFont, 1u);
  EXPECT_EQ(style.valueFont, 2u);
  EXPECT_EQ(style.labelTextColour, 0xFF0000);
  EXPECT_EQ(style.valueTextColour, 0x0000FF);
  EXPECT_EQ(style.labelBackColour, -1);
  EXPECT_EQ(style.valueBackColour, -1);
}

TEST(StatusWindowTest, TitleAndColumnTexts) {
  EXPECT_EQ(statusTitle(u"2.3"), u"Statusmeldung: Kantrell V2.3");
  EXPECT_EQ(labelText(), u"NUM-Lock:\r\n\r\nSCROLL-Lock:\r\n\r\nCAPS-Lock:");
  struct Row {
    LockRequest request;
    Text text;
  };
  for (const Row& row : {
           Row{requestOf(u"on", u"off", u"on"), u"ON\r\n\r\nOFF\r\n\r\nON"},
           Row{requestOf(u"", u"off", u""), u"\r\n\r\nOFF\r\n\r\n"},
           Row{requestOf(u"toggle", u"a&b", u"on off"), u"TOGGLE\r\n\r\nA&B\r\n\r\nON OFF"},
           Row{requestOf(u"", u"", u""), u"\r\n\r\n\r\n\r\n"},
       }) {
    // valueText upper-cases each word and leaves "&" as it is. An empty word leaves its row empty
    // but keeps the CRLF pairs, so the rows stay aligned with the labels.
    EXPECT_EQ(valueText(row.request), row.text) << narrow(row.text);
  }
}

TEST(StatusWindowTest, TheViewIsTheTitleAndTwoColumnsInTheirFontsAndColours) {
  RecordingPlatform fake;
  StatusWindow window(fake, fake, fake);
  StatusStyle style;
  style.labelFont = 11;
  style.valueFont = 12;
  style.labelTextColour = kBlue;
  style.valueTextColour = kRed;
  const StatusView view = statusView(requestOf(u"on", u"", u"a&b"), style, u"2.3");
  EXPECT_EQ(view.displayMs, 5000);
  EXPECT_TRUE(window.open(view));
  // The logged colours are decimal: 16711680 is 0xFF0000, set here through kBlue, and 255 is
  // 0x0000FF, set through kRed. -1 is a background that is not set. The labels are right-aligned
  // at x 10 and the values left-aligned at x 100.
  EXPECT_EQ(fake.log,
            (Log{
                "openWindow \"Statusmeldung: Kantrell V2.3\" client 170x90 at (190,110)",
                "  column \"NUM-Lock:\\r\\n\\r\\nSCROLL-Lock:\\r\\n\\r\\nCAPS-Lock:\" right at "
                "(10,10) size 80x70 font 11 colours 16711680 on -1",
                "  column \"ON\\r\\n\\r\\n\\r\\n\\r\\nA&B\" left at (100,10) size 60x70 font 12 "
                "colours 255 on -1",
            }));
  window.close();
  // close logs one closeWindow, with the handle that openWindow got from the fake.
  EXPECT_EQ(fake.log.back(), "closeWindow 7");
}

TEST(StatusWindowTest, MissingFontsAreNoFontInTheView) {
  RecordingPlatform fake;
  fake.fontsFail = true;
  const StatusView view =
      statusView(requestOf(u"on", u"on", u"on"), prepareStatusStyle(fake), kVersionText);
  // Failed fonts reach the view as handle 0 in every column.
  for (const TextColumn& column : view.window.columns) EXPECT_EQ(column.font, 0u);
}

TEST(StatusWindowTest, NoWindowMeansFalseAndNothingElse) {
  RecordingPlatform fake;
  fake.windowFails = true;
  StatusWindow window(fake, fake, fake);
  EXPECT_FALSE(window.open(statusView(requestOf(u"on", u"on", u"on"), StatusStyle{}, u"2.3")));
  // Even a failed open logs the window request and both column lines. The failure shows only in
  // open's false result.
  EXPECT_EQ(fake.log.size(), 3u) << "the window and its two columns asked for";
  window.close();
  EXPECT_EQ(fake.log.size(), 3u) << "nothing to close";
}

TEST(StatusLinesTest, TheColumnsAsThreeLines) {
  const auto lines = statusLines(requestOf(u"on", u"", u"toggle"));
  // Labels are right-aligned to the width of "SCROLL-Lock:", 12 characters. An empty word leaves
  // no space after the colon.
  EXPECT_EQ(lines[0], u"   NUM-Lock: ON");
  EXPECT_EQ(lines[1], u"SCROLL-Lock:");
  EXPECT_EQ(lines[2], u"  CAPS-Lock: TOGGLE");
}

TEST(StatusLinesTest, TheTextDisplayWritesThemAsUtf8AtOnce) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  TextStatusDisplay display(out);
  display.show(requestOf(u"\u00e4n", u"off", u""), kVersionText);
  std::rewind(out);
  char buffer[256] = {};
  const std::size_t length = std::fread(buffer, 1, sizeof buffer, out);
  std::fclose(out);
  // Only the ASCII letter is upper-cased: the "ä" stays as its UTF-8 bytes C3 A4, while "n"
  // becomes "N". The text is read back through the same stream before it is closed, so show must
  // already have written it.
  EXPECT_EQ(std::string(buffer, length),
            "   NUM-Lock: \xc3\xa4N\nSCROLL-Lock: OFF\n  CAPS-Lock:\n");
}

// A window's event stream in time: input arrives at given clock readings; a wait returns at
// once when input is due, at the input's arrival when it comes within the slice, or after the
// whole slice with 0.
class TimedEvents final : public EventWait, public Clock {
 public:
  std::int64_t nowMs = 0;
  std::deque<std::pair<std::int64_t, std::int64_t>> input;  // (arrival, code)
  std::vector<std::int64_t> returnsAtMs;

  // Every wait is expected to use a 1000 ms slice. When input is due, the clock moves to its
  // arrival, or stays put if that time has already passed. Otherwise the whole slice passes and 0
  // is returned.
  std::int64_t nextEvent(std::int32_t timeoutMs) override {
    EXPECT_EQ(timeoutMs, 1000);
    std::int64_t code = 0;
    if (!input.empty() && input.front().first <= nowMs + timeoutMs) {
      nowMs = std::max(nowMs, input.front().first);
      code = input.front().second;
      input.pop_front();
    } else {
      nowMs += timeoutMs;
    }
    returnsAtMs.push_back(nowMs);
    return code;
  }
  std::int64_t clockMs() override { return nowMs; }
};

// Returns the clock reading at holdOpen's last wait, which is when the display ended.
std::int64_t displayEndsAt(TimedEvents& events) {
  RecordingPlatform windows;
  StatusWindow window(windows, events, events);
  window.holdOpen();
  return events.returnsAtMs.back();
}

TEST(HoldOpenTest, WithoutInputEndsAtTheFirstReturnAtFiveSeconds) {
  TimedEvents events;
  events.nowMs = 123'456;  // the clock's origin does not matter
  EXPECT_EQ(displayEndsAt(events), 123'456 + 5000);
  // Five empty slices of 1000 ms reach the five seconds.
  EXPECT_EQ(events.returnsAtMs.size(), 5u);
}

TEST(HoldOpenTest, ContinuousInputEndsWithinOneReturnAfterFiveSeconds) {
  TimedEvents events;
  for (std::int64_t at = 3; at < 20'000; at += 7) events.input.emplace_back(at, 0x200);
  const std::int64_t endMs = displayEndsAt(events);
  EXPECT_GE(endMs, 5000);
  // The arrivals are 3, 10, ..., 4994, 5001. The first return at or past 5000 is therefore 5001,
  // below 5007.
  EXPECT_LT(endMs, 5007);
}

TEST(HoldOpenTest, InputJustBeforeTheEndMakesItWaitOneMoreSlice) {
  TimedEvents events;
  events.input.emplace_back(4990, 0x202);  // a click at 4.99 s
  // Returns come at 1000, 2000, 3000 and 4000, then at 4990 for the click. That is still under
  // 5000, so one more full slice ends the display at 5990.
  EXPECT_EQ(displayEndsAt(events), 5990);
}

TEST(HoldOpenTest, NoEventCodeEndsIt) {
  TimedEvents events;
  for (std::int64_t code : {0x10, 0x0, 0x2, 0x10007, -1, 0x7FFFFFFF}) {
    events.input.emplace_back(100, code);
  }
  // All six codes return at 100, including -1 and 0x7FFFFFFF. None of them stops the wait, so full
  // slices follow to 5100, the first return at or past 5000.
  EXPECT_EQ(displayEndsAt(events), 5100);
}

}  // namespace
}  // namespace kantrell
