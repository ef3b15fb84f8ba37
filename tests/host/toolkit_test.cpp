// The toolkit's portable helpers: where a window is centred, the colour rule of static text
// controls and the millisecond clock over a performance counter.
#include <gtest/gtest.h>

#include "toolkit/clock.h"
#include "toolkit/control_colours.h"
#include "toolkit/window_toolkit.h"

namespace kantrell {
namespace {

TEST(CentredPositionTest, CentresOnTheScreenAndAtItsEdgeWhereItDoesNotFit) {
  struct Row {
    Size window;
    Rect screen;
    Point at;
  };
  for (const Row& row : {
           // Each axis is origin + (screen - window) / 2, truncated, with the origin used when the
           // window does not fit. 800 - 177 = 623 gives 311, and 600 - 109 = 491 gives 245. On the
           // screen at 1920, (1280 - 170) / 2 = 555 gives 2475. A width of 2000 does not fit, so x
           // stays at 1920.
           Row{{177, 109}, {{0, 0}, {800, 600}}, {311, 245}},
           Row{{176, 109}, {{0, 0}, {1024, 768}}, {424, 329}},
           Row{{177, 110}, {{0, 0}, {178, 111}}, {0, 0}},  // (1 / 2) truncates
           Row{{900, 109}, {{0, 0}, {800, 600}}, {0, 245}},
           Row{{177, 700}, {{0, 0}, {800, 600}}, {311, 0}},
           Row{{177, 109}, {{0, 0}, {177, 109}}, {0, 0}},
           // a primary screen that does not start at the origin, left of or beside another
           Row{{170, 90}, {{1920, 0}, {1280, 1024}}, {2475, 467}},
           Row{{170, 90}, {{-1280, 200}, {1280, 1024}}, {-725, 667}},
           Row{{2000, 90}, {{1920, 0}, {1280, 1024}}, {1920, 467}},
       }) {
    EXPECT_EQ(centredPosition(row.window, row.screen), row.at)
        << row.window.width << "x" << row.window.height << " on " << row.screen.size.width << "x"
        << row.screen.size.height << " at " << row.screen.origin.x << "," << row.screen.origin.y;
  }
}

TEST(ControlColoursTest, AnswerFollowsWhichColoursAreSet) {
  // Only -1 counts as an unset colour, so 0 (black) is a colour too. Text set on an unset
  // background answers with the dialog face.
  EXPECT_EQ(colourAnswerFor(0xFF0000, -1), ColourAnswer::TextOnDialogFace);
  EXPECT_EQ(colourAnswerFor(0x0000FF, 0x00FF00), ColourAnswer::TextOnOwnBrush);
  EXPECT_EQ(colourAnswerFor(0, 0), ColourAnswer::TextOnOwnBrush);  // black is a colour too
  EXPECT_EQ(colourAnswerFor(-1, 0x00FF00), ColourAnswer::OwnBrushOnly);
  EXPECT_EQ(colourAnswerFor(-1, -1), ColourAnswer::SystemDefault);
}

class FakeCounter final : public PerformanceCounter {
 public:
  bool available = true;
  std::int64_t ticksPerSecond = 0;
  std::int64_t count = 0;
  std::uint32_t tick = 0;

  // When unavailable, the frequency comes back as 0 and the call returns false.
  bool frequency(std::int64_t& value) override {
    value = available ? ticksPerSecond : 0;
    return available;
  }
  std::int64_t counter() override { return count; }
  std::uint32_t tickCount() override { return tick; }
};

TEST(ClockTest, CountsWholeMillisecondsFromTheFirstReading) {
  FakeCounter counter;
  counter.ticksPerSecond = 3'579'545;  // 3,579 ticks per ms, truncated
  counter.count = 1'000'000;
  CounterClock clock(counter);
  EXPECT_EQ(clock.clockMs(), 0);
  counter.count += 35'790;
  EXPECT_EQ(clock.clockMs(), 10);
  counter.count += 3'578;
  // The origin is the first reading. 35,790 ticks is 10 × 3,579, so 10 ms. 3,578 more makes 39,368
  // ticks, which is 10.99 ms and truncates to 10.
  EXPECT_EQ(clock.clockMs(), 10);  // rounds toward zero
}

TEST(ClockTest, TenMegahertzIsExact) {
  FakeCounter counter;
  counter.ticksPerSecond = 10'000'000;
  CounterClock clock(counter);
  EXPECT_EQ(clock.clockMs(), 0);
  counter.count = 50'000'000;
  // At 10,000 ticks per ms, 50,000,000 ticks are exactly 5000 ms.
  EXPECT_EQ(clock.clockMs(), 5000);
}

TEST(ClockTest, FallsBackToTheTickCountAndCarriesItPastTheWrap) {
  for (bool available : {false, true}) {
    FakeCounter counter;
    counter.available = available;
    // 999 Hz gives 0 whole ticks per ms, so the clock uses the tick count here, whether or not
    // frequency succeeds.
    counter.ticksPerSecond = 999;  // below 1000 Hz is not usable either
    counter.tick = 0xFFFFF000;
    CounterClock clock(counter);
    const std::int64_t startMs = clock.clockMs();
    EXPECT_EQ(startMs, 0xFFFFF000);
    counter.tick = 0x00000388;  // wrapped: 0x1000 + 0x388 ms later
    // The fallback starts at the raw tick value, not at 0. A reading below the last one is taken
    // as a wrap: 0x1000 to the wrap plus 0x388 after it is 0x1388, which is 5000 ms.
    EXPECT_EQ(clock.clockMs() - startMs, 0x1388);
    EXPECT_GE(clock.clockMs(), startMs + 5000) << "a display across the wrap still ends";
  }
}

TEST(ClockTest, TheFallbackStandsStillWhileTheTickCountDoes) {
  FakeCounter counter;
  counter.available = false;
  counter.tick = 1000;
  CounterClock clock(counter);
  EXPECT_EQ(clock.clockMs(), 1000);
  // An equal reading adds no wrap.
  EXPECT_EQ(clock.clockMs(), 1000) << "an unchanged tick count is no wrap";
  counter.tick = 1001;
  EXPECT_EQ(clock.clockMs(), 1001);
}

TEST(ClockTest, FallbackTurnsIntoTheCounterOnceItIsUsable) {
  FakeCounter counter;
  counter.available = false;
  counter.tick = 42;
  CounterClock clock(counter);
  EXPECT_EQ(clock.clockMs(), 42);
  counter.available = true;
  counter.ticksPerSecond = 1'000'000;
  counter.count = 7'000;
  // Once the counter is usable, its first reading becomes the new origin. So 7,000 ticks at 1 MHz
  // reads 0, not 7.
  EXPECT_EQ(clock.clockMs(), 0);
}

}  // namespace
}  // namespace kantrell
