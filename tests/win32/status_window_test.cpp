// The status window on real windows, fonts and messages (under Wine on Linux).
#include <gtest/gtest.h>

#include <string>

#include "app/run.h"
#include "status/status_style.h"
#include "status/status_window.h"
#include "toolkit/clock.h"
#include "win32/clock_win32.h"
#include "win32/text_win32.h"
#include "win32/window_toolkit_win32.h"

namespace kantrell {
namespace {

// Texts longer than 255 characters come back truncated.
std::wstring textOf(HWND window) {
  wchar_t buffer[256] = {};
  const int length = GetWindowTextW(window, buffer, 256);
  return std::wstring(buffer, length);
}

std::wstring classOf(HWND window) {
  wchar_t buffer[256] = {};
  const int length = GetClassNameW(window, buffer, 256);
  return std::wstring(buffer, length);
}

// Converts the control's screen rectangle into its parent's client coordinates; the two points of
// a RECT are mapped together.
RECT clientRectOf(HWND control) {
  RECT rect = {};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

bool sameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Handles whatever is waiting without blocking, and tells which codes came.
std::vector<std::int64_t> drainEvents(EventWait& toolkit) {
  std::vector<std::int64_t> codes;
  for (int i = 0; i < 200; ++i) {
    const std::int64_t code = toolkit.nextEvent(0);
    if (code == 0) break;
    codes.push_back(code);
  }
  return codes;
}

// Refuses to create windows of one class, or of any class when none is named, while it lives.
class CreationRefused {
 public:
  explicit CreationRefused(const wchar_t* refusedClass = nullptr) {
    refusedClass_ = refusedClass;
    hook_ = SetWindowsHookExW(WH_CBT, refuse, nullptr, GetCurrentThreadId());
  }
  ~CreationRefused() { UnhookWindowsHookEx(hook_); }
  CreationRefused(const CreationRefused&) = delete;
  CreationRefused& operator=(const CreationRefused&) = delete;
  // True when the hook was installed; a test asserts this before relying on the refusal.
  explicit operator bool() const { return hook_ != nullptr; }

 private:
  static LRESULT CALLBACK refuse(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
      // The class is already known when HCBT_CREATEWND arrives, so the refusal can be chosen per
      // class.
      if (refusedClass_ == nullptr || classOf(reinterpret_cast<HWND>(wParam)) == refusedClass_) {
        return 1;  // the creation fails
      }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  // Static, because the hook procedure has no instance, so only one CreationRefused is meaningful
  // at a time.
  static inline const wchar_t* refusedClass_ = nullptr;
  HHOOK hook_ = nullptr;
};

class StatusWindowTest : public testing::Test {
 protected:
  // Every test needs the toolkit started before it opens a window.
  void SetUp() override { toolkit_.start(); }

  // Builds the window the way the program does, then finds it by its title.
  HWND open(const LockRequest& request) {
    const StatusStyle style = prepareStatusStyle(toolkit_);
    EXPECT_TRUE(window_.open(statusView(request, style, kVersionText)));
    HWND window = FindWindowW(nullptr, wide(statusTitle(kVersionText)));
    EXPECT_NE(window, nullptr);
    return window;
  }

  // A window of one column with the given colours, made through the toolkit itself.
  HWND openColumn(Colour text, Colour back) {
    WindowView view{u"colours", {170, 90}, {0, 0}, {}};
    view.columns.push_back({u"x", Alignment::left, {10, 10}, {80, 70}, 0, text, back});
    return Win32WindowToolkit::toWindow(toolkit_.openWindow(view));
  }

  // A tiny child with WS_TABSTOP and id 3, giving tab navigation a target.
  static HWND addTabStop(HWND window) {
    return CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 5, 5,
                           window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(3)),
                           GetModuleHandleW(nullptr), nullptr);
  }

  static LockRequest request(Text num, Text scroll, Text caps) {
    LockRequest result;
    result.numWord = std::move(num);
    result.scrollWord = std::move(scroll);
    result.capsWord = std::move(caps);
    return result;
  }

  // Members are built in this order and destroyed in reverse. The toolkit and the counter must
  // exist before the clock and the status window that use them.
  Win32WindowToolkit toolkit_{GetModuleHandleW(nullptr)};
  Win32PerformanceCounter counter_;
  CounterClock clock_{counter_};
  StatusWindow window_{toolkit_, toolkit_, clock_};
};

TEST_F(StatusWindowTest, ClassAndWindowAreAsUsersSeeThem) {
  HWND window = open(request(u"on", u"off", u"on"));
  ASSERT_NE(window, nullptr);

  EXPECT_EQ(classOf(window), L"WindowClass_0");
  EXPECT_EQ(GetClassLongPtrW(window, GCL_STYLE), static_cast<ULONG_PTR>(CS_DBLCLKS));
  EXPECT_EQ(GetClassLongPtrW(window, GCLP_HBRBACKGROUND),
            static_cast<ULONG_PTR>(COLOR_BTNFACE + 1));
  EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrW(window, GCLP_HCURSOR)),
            toolkit_.arrowCursor());
  EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON)),
            toolkit_.applicationIcon());

  const auto style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
  // Apart from visible and clip-siblings, the caption is the only style set.
  EXPECT_EQ(style & ~static_cast<DWORD>(WS_VISIBLE | WS_CLIPSIBLINGS), WS_CAPTION);
  EXPECT_NE(style & WS_VISIBLE, 0u);
  const auto exStyle = static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE));
  EXPECT_NE(exStyle & WS_EX_TOPMOST, 0u);
  EXPECT_EQ(exStyle & ~static_cast<DWORD>(WS_EX_TOPMOST | WS_EX_WINDOWEDGE), 0u);
  EXPECT_EQ(GetWindow(window, GW_OWNER), nullptr);
  EXPECT_EQ(GetParent(window), nullptr);

  RECT client = {};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right - client.left, 170);
  EXPECT_EQ(client.bottom - client.top, 90);

  RECT outer = {};
  GetWindowRect(window, &outer);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  // Centred as (screen − outer size) / 2: on a 1920-pixel-wide screen, a 186-pixel window starts
  // at 867.
  EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
  EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
}

TEST_F(StatusWindowTest, TwoStaticColumnsWithTheirStylesPlacesAndTexts) {
  HWND window = open(request(u"on", u"off", u"on"));
  ASSERT_NE(window, nullptr);
  struct Row {
    int identifier;
    DWORD style;
    RECT rect;
    const wchar_t* text;
  };
  for (const Row& row : {
           // Rectangles are in the main window's client coordinates.
           Row{1, 0x50020082, {10, 10, 90, 80}, L"NUM-Lock:\r\n\r\nSCROLL-Lock:\r\n\r\nCAPS-Lock:"},
           Row{2, 0x50020080, {100, 10, 160, 80}, L"ON\r\n\r\nOFF\r\n\r\nON"},
       }) {
    HWND control = GetDlgItem(window, row.identifier);
    ASSERT_NE(control, nullptr) << row.identifier;
    EXPECT_EQ(classOf(control), L"Static");
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE)), row.style);
    EXPECT_EQ(GetWindowLongW(control, GWL_EXSTYLE), 0);
    EXPECT_TRUE(sameRect(clientRectOf(control), row.rect)) << row.identifier;
    EXPECT_EQ(textOf(control), row.text);
  }
}

TEST_F(StatusWindowTest, ValueColumnShowsTheWordsAsTheyWereAsked) {
  struct Row {
    LockRequest request;
    const wchar_t* text;
  };
  for (const Row& row : {
           // Words are shown upper-cased and as given, even when unknown. An empty word leaves an
           // empty line, while the line breaks around it stay.
           Row{request(u"", u"off", u""), L"\r\n\r\nOFF\r\n\r\n"},
           Row{request(u"a&b", u"toggle", u"\u00e4n"), L"A&B\r\n\r\nTOGGLE\r\n\r\n\u00c4N"},
       }) {
    HWND window = open(row.request);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(textOf(GetDlgItem(window, 2)), row.text);
    window_.close();
  }
}

TEST_F(StatusWindowTest, FontsAreArialEightPointItalicAndBold) {
  HWND window = open(request(u"on", u"on", u"on"));
  ASSERT_NE(window, nullptr);
  // The 8-point height in pixels, negative to ask for the character height: at 96 dpi, −MulDiv(8,
  // 96, 72) rounds 10.67 to −11.
  const int height = -MulDiv(8, toolkit_.screenDpiY(), 72);
  struct Row {
    int identifier;
    LONG weight;
    BYTE italic;
  };
  for (const Row& row : {Row{1, FW_NORMAL, 1}, Row{2, FW_BOLD, 0}}) {
    auto font =
        reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(window, row.identifier), WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONTW logFont = {};
    ASSERT_EQ(GetObjectW(font, sizeof logFont, &logFont), static_cast<int>(sizeof logFont));
    EXPECT_STREQ(logFont.lfFaceName, L"Arial");
    EXPECT_EQ(logFont.lfHeight, height);
    EXPECT_EQ(logFont.lfWeight, row.weight);
    EXPECT_EQ(logFont.lfItalic, row.italic);
    EXPECT_EQ(logFont.lfCharSet, DEFAULT_CHARSET);
  }
}

TEST(FontHeightTest, MatchesWindowsMulDiv) {
  // The list includes resolutions whose rounding matters: 100 dpi gives 800 / 72 = 11.1, rounded
  // to 11, and 125 dpi gives 13.9, rounded to 14.
  for (int dpi : {72, 96, 100, 117, 120, 125, 144, 150, 168, 192, 240, 288}) {
    EXPECT_EQ(fontHeightFor(dpi), -MulDiv(8, dpi, 72)) << dpi;
  }
}

struct ColourAnswerSeen {
  LRESULT brush;
  COLORREF text;
  COLORREF back;
};

// The DC's colours are preset to distinctive values first, so a handler that leaves a colour alone
// shows it unchanged.
ColourAnswerSeen askColours(HWND window, HWND control) {
  HDC dc = GetDC(control);
  SetTextColor(dc, 0x123456);
  SetBkColor(dc, 0x654321);
  const LRESULT brush = SendMessageW(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                     reinterpret_cast<LPARAM>(control));
  ColourAnswerSeen seen{brush, GetTextColor(dc), GetBkColor(dc)};
  ReleaseDC(control, dc);
  return seen;
}

COLORREF brushColour(LRESULT brush) {
  LOGBRUSH logBrush = {};
  GetObjectW(reinterpret_cast<HBRUSH>(brush), sizeof logBrush, &logBrush);
  return logBrush.lbColor;
}

// A COLORREF stores red in its low byte, so 0xFF0000 is blue and 0x0000FF is red.
TEST_F(StatusWindowTest, ColumnsDrawBlueAndRedOnTheDialogFace) {
  HWND window = open(request(u"on", u"on", u"on"));
  ASSERT_NE(window, nullptr);
  const auto face = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
  const ColourAnswerSeen label = askColours(window, GetDlgItem(window, 1));
  EXPECT_EQ(label.brush, face);
  EXPECT_EQ(label.text, 0xFF0000u);
  EXPECT_EQ(label.back, GetSysColor(COLOR_BTNFACE));
  const ColourAnswerSeen value = askColours(window, GetDlgItem(window, 2));
  EXPECT_EQ(value.brush, face);
  EXPECT_EQ(value.text, 0x0000FFu);
  EXPECT_EQ(value.back, GetSysColor(COLOR_BTNFACE));
}

TEST_F(StatusWindowTest, ColourRuleForEveryCombination) {
  struct Row {
    Colour text, back;
    COLORREF textSeen, backSeen;
    bool ownBrush;
  };
  for (const Row& row : {
           Row{0x00FF00, 0x0000FF, 0x00FF00, 0x0000FF, true},
           Row{kSystemColour, 0x0000FF, 0x123456, 0x0000FF, true},  // text colour left as it was
       }) {
    HWND window = openColumn(row.text, row.back);
    ASSERT_NE(window, nullptr);
    const ColourAnswerSeen seen = askColours(window, GetDlgItem(window, 1));
    EXPECT_EQ(seen.text, row.textSeen);
    EXPECT_EQ(seen.back, row.backSeen);
    EXPECT_EQ(brushColour(seen.brush), 0x0000FFu) << "the control's own solid brush";
    toolkit_.closeWindow(Win32WindowToolkit::toId(window));
  }

  // Neither colour set: the system's default answer.
  HWND window = openColumn(kSystemColour, kSystemColour);
  ASSERT_NE(window, nullptr);
  HWND column = GetDlgItem(window, 1);
  const ColourAnswerSeen seen = askColours(window, column);
  HDC dc = GetDC(column);
  const LRESULT byDefault = DefWindowProcW(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                           reinterpret_cast<LPARAM>(column));
  const COLORREF defaultText = GetTextColor(dc);
  ReleaseDC(column, dc);
  EXPECT_EQ(seen.brush, byDefault);
  EXPECT_EQ(seen.text, defaultText);
}

TEST_F(StatusWindowTest, AForeignControlGetsTheDefaultAnswer) {
  HWND window = open(request(u"on", u"on", u"on"));
  ASSERT_NE(window, nullptr);
  // Id 9 is a control the toolkit did not make, so it must get neither column colour.
  HWND foreign = CreateWindowExW(0, L"Static", L"x", WS_CHILD, 0, 0, 10, 10, window,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(9)),
                                 GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(foreign, nullptr);
  const ColourAnswerSeen seen = askColours(window, foreign);
  EXPECT_NE(seen.text, 0xFF0000u);
  EXPECT_NE(seen.text, 0x0000FFu);
}

TEST_F(StatusWindowTest, CloseRequestsAreSwallowed) {
  HWND window = open(request(u"on", u"on", u"on"));
  ASSERT_NE(window, nullptr);
  drainEvents(toolkit_);
  // The sent close returns 0 and the window stays. Together with the posted one below, each
  // produces one close-requested event, so two are counted.
  EXPECT_EQ(SendMessageW(window, WM_CLOSE, 0, 0), 0);
  PostMessageW(window, WM_CLOSE, 0, 0);
  const std::vector<std::int64_t> codes = drainEvents(toolkit_);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(std::count(codes.begin(), codes.end(), kEventCloseRequested), 2);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 1), 0);
}

TEST_F(StatusWindowTest, TabMovesOnlyAmongTabStopsSoNothingChangesHere) {
  HWND window = open(request(u"on", u"on", u"on"));
  ASSERT_NE(window, nullptr);

  HACCEL table = toolkit_.acceleratorTableOf(window);
  ASSERT_NE(table, nullptr);
  ACCEL entries[4] = {};
  // Exactly two entries: Tab and Shift+Tab, mapped to the next-control and previous-control
  // commands.
  ASSERT_EQ(CopyAcceleratorTableW(table, entries, 4), 2);
  EXPECT_EQ(entries[0].fVirt, FVIRTKEY | FNOINVERT);
  EXPECT_EQ(entries[0].key, VK_TAB);
  EXPECT_EQ(entries[0].cmd, kCommandNextControl);
  EXPECT_EQ(entries[1].fVirt, FVIRTKEY | FNOINVERT | FSHIFT);
  EXPECT_EQ(entries[1].key, VK_TAB);
  EXPECT_EQ(entries[1].cmd, kCommandPreviousControl);

  drainEvents(toolkit_);
  HWND focusBefore = GetFocus();
  // With no tab stop among the children, neither command moves the focus.
  for (WORD command : {kCommandNextControl, kCommandPreviousControl}) {
    SendMessageW(window, WM_COMMAND, command, 0);
    EXPECT_EQ(GetFocus(), focusBefore);
  }

  // With a tab stop among the children the same commands do move the focus.
  HWND stop = addTabStop(window);
  ASSERT_NE(stop, nullptr);
  SendMessageW(window, WM_COMMAND, kCommandNextControl, 0);
  EXPECT_EQ(GetFocus(), stop);
}

TEST_F(StatusWindowTest, ActivationGivesTheFocusBackToTheControlThatHadIt) {
  HWND window = open(request(u"on", u"on", u"on"));
  ASSERT_NE(window, nullptr);
  HWND stop = addTabStop(window);
  ASSERT_NE(stop, nullptr);
  SetFocus(stop);
  drainEvents(toolkit_);

  // Both activation messages are answered with 1, and the focus saved on deactivation is restored
  // on activation.
  EXPECT_EQ(SendMessageW(window, WM_ACTIVATE, WA_INACTIVE, 0), 1);
  SetFocus(nullptr);
  EXPECT_EQ(SendMessageW(window, WM_ACTIVATE, WA_ACTIVE, 0), 1);
  EXPECT_EQ(GetFocus(), stop);

  const std::vector<std::int64_t> codes = drainEvents(toolkit_);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), kEventDeactivated), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), kEventActivated), 1);
}

TEST_F(StatusWindowTest, ClicksAndMovesAreRecordedAndChangeNothing) {
  HWND window = open(request(u"on", u"on", u"on"));
  ASSERT_NE(window, nullptr);
  drainEvents(toolkit_);
  RECT before = {};
  GetWindowRect(window, &before);
  for (UINT message : {WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONUP}) {
    // Each click is answered with 0 and recorded as one clicked event, three in all.
    EXPECT_EQ(SendMessageW(window, message, 0, MAKELPARAM(20, 20)), 0);
  }
  // A 7-pixel move must produce at least one moved event, and the window keeps its topmost style.
  SetWindowPos(window, nullptr, before.left + 7, before.top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  const std::vector<std::int64_t> codes = drainEvents(toolkit_);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), kEventClicked), 3);
  EXPECT_GE(std::count(codes.begin(), codes.end(), kEventMoved), 1);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_NE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST, 0) << "still topmost";
}

TEST_F(StatusWindowTest, CloseDestroysTheWindowAndUnregistersTheClass) {
  HWND window = open(request(u"on", u"on", u"on"));
  ASSERT_NE(window, nullptr);
  HWND label = GetDlgItem(window, 1);
  // A close request is still queued when the window is closed; draining afterwards shows it was
  // dropped.
  PostMessageW(window, WM_CLOSE, 0, 0);
  window_.close();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(IsWindow(label));
  WNDCLASSW windowClass = {};
  // Closing the status window also unregisters its class.
  EXPECT_FALSE(GetClassInfoW(GetModuleHandleW(nullptr), L"WindowClass_0", &windowClass));
  for (std::int64_t code : drainEvents(toolkit_)) {
    EXPECT_NE(code, kEventCloseRequested) << "events of a closed window are dropped";
  }
}

TEST_F(StatusWindowTest, AWindowThatCannotBeMadeLeavesNoClass) {
  // Every window creation on this thread fails, so `open` fails and must not leave its class
  // registered.
  const CreationRefused refused;
  ASSERT_TRUE(refused);
  EXPECT_FALSE(window_.open(statusView(request(u"on", u"on", u"on"), StatusStyle{}, u"2.3")));
  WNDCLASSW windowClass = {};
  EXPECT_FALSE(GetClassInfoW(GetModuleHandleW(nullptr), L"WindowClass_0", &windowClass));
}

TEST_F(StatusWindowTest, ColumnsThatCannotBeMadeLeaveTheWindow) {
  HWND window = nullptr;
  {
    // Only the columns are refused; the hook is gone at the end of this scope, before the window
    // is closed.
    const CreationRefused refused(L"Static");
    ASSERT_TRUE(refused);
    window = open(request(u"on", u"on", u"on"));
  }
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindowVisible(window));
  // The window stays open and visible, but without the two columns.
  EXPECT_EQ(GetWindow(window, GW_CHILD), nullptr);
  window_.close();
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(StatusWindowTest, EndClosesWhatIsStillOpen) {
  HWND window = open(request(u"on", u"on", u"on"));
  ASSERT_NE(window, nullptr);
  toolkit_.end();
  EXPECT_FALSE(IsWindow(window));
}

TEST(ClockTest, RealCounterGivesWholeMillisecondsFromZero) {
  Win32PerformanceCounter counter;
  CounterClock clock(counter);
  // The counter read by the test itself around both readings: the clock starts at zero on its
  // first reading, so neither can be further from it than the time between these two.
  LARGE_INTEGER frequency = {}, before = {}, after = {};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&before);
  const std::int64_t startMs = clock.clockMs();
  Sleep(50);
  const std::int64_t laterMs = clock.clockMs();
  QueryPerformanceCounter(&after);
  const double elapsedMs = static_cast<double>(after.QuadPart - before.QuadPart) * 1000.0 /
                           static_cast<double>(frequency.QuadPart);
  EXPECT_GE(startMs, 0);
  // Sleep(50) rounded to whole milliseconds may read as 49.
  EXPECT_GE(laterMs - startMs, 49);
  // Whole milliseconds of a truncated tick rate may run a little fast: a millisecond and a
  // thousandth.
  EXPECT_LE(static_cast<double>(laterMs), elapsedMs * 1.001 + 1.0);
}

}  // namespace
}  // namespace kantrell
