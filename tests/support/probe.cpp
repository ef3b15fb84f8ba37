/*
 * Launches a child process and watches it from outside: a low-level keyboard hook on this thread
 * records each key event into the current run, while a poll loop waits on the process in 5 ms
 * steps, pumps messages so the hook gets called, looks for the child's first visible top-level
 * window, and samples its processor time and memory. The file-scope `recordedKeys` and `runOrigin`
 * tie the hook to the run in progress, so only one run may be active at a time. A run ends when
 * the child exits, passes the time limit or has shown its window long enough. A short settle then
 * pumps any late hook calls before the exit code is read and the hook removed.
 */
#include "probe.h"

#include <psapi.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace probe {

namespace {

LARGE_INTEGER frequency() {
  LARGE_INTEGER value = {};
  QueryPerformanceFrequency(&value);
  return value;
}

double msSince(const LARGE_INTEGER& origin) {
  // Read once per process and reused by every later call. Ticks become milliseconds as difference
  // * 1000 / frequency: 30,000 ticks at 10,000,000 per second gives 3 ms.
  static const LARGE_INTEGER ticksPerSecond = frequency();
  LARGE_INTEGER now = {};
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart - origin.QuadPart) * 1000.0 /
         static_cast<double>(ticksPerSecond.QuadPart);
}

// The hook runs on this thread while it pumps messages; these belong to the current run.
std::vector<KeyEvent>* recordedKeys = nullptr;
LARGE_INTEGER runOrigin = {};

// Records only HC_ACTION calls made while a run has attached its key vector, stamped against that
// run's origin. The event is always passed on to the next hook, so recording never swallows a key.
LRESULT CALLBACK recordKey(int code, WPARAM message, LPARAM data) {
  if (code == HC_ACTION && recordedKeys != nullptr) {
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
    recordedKeys->push_back({key->vkCode, key->scanCode, key->flags, msSince(runOrigin)});
  }
  return CallNextHookEx(nullptr, code, message, data);
}

// Drains the queue without blocking. Low-level hook calls are delivered while this thread
// retrieves messages, so keys are only recorded during these pumps and the waits in `run`.
void pumpMessages() {
  MSG message = {};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

struct FoundWindow {
  DWORD processId;
  HWND window;
};

// EnumWindows callback. It stops at the first visible top-level window owned by the process;
// returning FALSE ends the enumeration, and `window` stays null if nothing matches.
BOOL CALLBACK findVisibleWindowOf(HWND window, LPARAM data) {
  auto* found = reinterpret_cast<FoundWindow*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == found->processId && IsWindowVisible(window)) {
    found->window = window;
    return FALSE;
  }
  return TRUE;
}

// The screen's pixels under `rect`, as a bottom-up 24-bit BMP file.
bool savePicture(const RECT& rect, const std::wstring& path) {
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  // An empty or inverted rectangle writes no file and reports failure.
  if (width <= 0 || height <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A positive height makes the DIB bottom-up, which is the row order a BMP file stores.
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool saved = false;
  if (bitmap != nullptr) {
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    // Makes sure the BitBlt has finished before the section's bits are read directly below.
    GdiFlush();
    // Each row is padded to a multiple of 4 bytes: a width of 47 gives 141 bytes, rounded up to
    // 144.
    const DWORD imageBytes = static_cast<DWORD>(((width * 3 + 3) & ~3) * height);
    BITMAPFILEHEADER header = {};
    header.bfType = 0x4D42;  // "BM"
    // Pixels follow the two headers directly (14 + 40 = 54 bytes), because a 24-bit image has no
    // colour table.
    header.bfOffBits = sizeof header + sizeof info.bmiHeader;
    header.bfSize = header.bfOffBits + imageBytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      // The writes stop at the first failure, which makes `saved` false; short writes are not
      // detected separately.
      saved = WriteFile(file, &header, sizeof header, &written, nullptr) &&
              WriteFile(file, &info.bmiHeader, sizeof info.bmiHeader, &written, nullptr) &&
              WriteFile(file, bits, imageBytes, &written, nullptr);
      CloseHandle(file);
    }
    // The previous bitmap is selected back in first, because a bitmap still selected into a DC
    // cannot be deleted.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return saved;
}

void lookForWindow(DWORD processId, const LARGE_INTEGER& origin, WindowSighting& sighting,
                   const std::wstring& pictureFile) {
  // The time before the search bounds the window's appearance from below; the time after it stamps
  // what this poll found.
  const double beforeMs = msSince(origin);
  FoundWindow found{processId, nullptr};
  EnumWindows(findVisibleWindowOf, reinterpret_cast<LPARAM>(&found));
  const double atMs = msSince(origin);
  // Before the first sighting, each miss moves `shownAfterMs` forward to the latest search that
  // still missed. After a sighting, only the first miss sets `goneByMs`, with 0 meaning not yet
  // gone.
  if (found.window == nullptr) {
    if (!sighting.seen) {
      sighting.shownAfterMs = beforeMs;
    } else if (sighting.goneByMs == 0) {
      sighting.goneByMs = atMs;
    }
    return;
  }
  // Position, size and class name are kept from the first sighting only.
  if (!sighting.seen) {
    sighting.seen = true;
    sighting.firstMs = atMs;
    GetWindowRect(found.window, &sighting.rect);
    wchar_t name[256] = {};
    GetClassNameW(found.window, name, 256);
    sighting.className = name;
  }
  // Styles as they settle: the window becomes topmost just after it shows.
  sighting.style = GetWindowLongW(found.window, GWL_STYLE);
  sighting.exStyle = GetWindowLongW(found.window, GWL_EXSTYLE);
  sighting.lastMs = atMs;
  // The picture is taken once, on the first poll at least 500 ms after the first sighting, from
  // the window's current rectangle. If saving fails, `pictureTaken` stays false and the next poll
  // tries again.
  if (!pictureFile.empty() && !sighting.pictureTaken && atMs - sighting.firstMs >= 500) {
    RECT now = {};
    GetWindowRect(found.window, &now);
    sighting.pictureTaken = savePicture(now, pictureFile);
  }
}

// FILETIME counts 100-nanosecond units, 10,000 per millisecond: 25,000,000 units gives 2,500 ms.
double toMs(const FILETIME& time) {
  ULARGE_INTEGER value = {};
  value.LowPart = time.dwLowDateTime;
  value.HighPart = time.dwHighDateTime;
  return static_cast<double>(value.QuadPart) / 10'000.0;
}

// Processor time and memory as the system reports them for a live process; Wine reports
// nothing useful once the process has ended, so the last reading while it lives counts.
void sampleResources(HANDLE process, Run& run) {
  FILETIME created = {}, exited = {}, kernel = {}, user = {};
  if (GetProcessTimes(process, &created, &exited, &kernel, &user)) {
    run.cpuMs = toMs(kernel) + toMs(user);
  }
  PROCESS_MEMORY_COUNTERS memory = {};
  memory.cb = sizeof memory;
  if (GetProcessMemoryInfo(process, &memory, sizeof memory)) {
    // Both the system's peak and the current working set are folded into the running maximum, so
    // the value never falls between polls.
    run.peakWorkingSetBytes =
        std::max({run.peakWorkingSetBytes, memory.PeakWorkingSetSize, memory.WorkingSetSize});
  }
}

// This process's environment with `changes` applied, as CreateProcessW takes it: NAME=VALUE
// strings, each ended by a null, the block ended by another.
std::wstring environmentWith(const std::vector<std::wstring>& changes) {
  std::vector<std::wstring> variables;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    // Each entry ends with its own null, and the block ends where an entry is empty.
    for (const wchar_t* at = block; *at != L'\0'; at += wcslen(at) + 1) variables.emplace_back(at);
    FreeEnvironmentStringsW(block);
  }
  for (const std::wstring& change : changes) {
    // The name keeps its '=', so "PATH=x" removes PATH but not PATHEXT. The comparison ignores
    // case, as Windows variable names do.
    const std::wstring name = change.substr(0, change.find(L'=') + 1);
    std::erase_if(variables, [&name](const std::wstring& variable) {
      return _wcsnicmp(variable.c_str(), name.c_str(), name.size()) == 0;
    });
    // A replaced variable moves to the end of the block rather than keeping its place.
    variables.push_back(change);
  }
  std::wstring environment;
  for (const std::wstring& variable : variables) {
    environment += variable;
    environment.push_back(L'\0');
  }
  // The extra null is what ends the block for CreateProcessW.
  environment.push_back(L'\0');
  return environment;
}

}  // namespace

bool underWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  // The function is looked up among the exports of the loaded ntdll.
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::wstring ownDirectory() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring directory(path, length);
  // Keeps everything up to and including the last slash or backslash. A path with neither gives an
  // empty string, because npos + 1 wraps to 0.
  return directory.substr(0, directory.find_last_of(L"\\/") + 1);
}

Run run(const std::wstring& applicationPath, const std::wstring& commandLine, DWORD limitMs,
        const RunOptions& options) {
  Run result;
  // Thread id 0 hooks keyboard input for the whole desktop, so keys the child injects reach this
  // thread's hook.
  HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, recordKey, GetModuleHandleW(nullptr), 0);
  // Queued hook calls are drained while no key vector is attached, so they are not recorded in
  // this run.
  pumpMessages();
  recordedKeys = &result.keys;

  std::wstring line = commandLine;  // CreateProcessW may write into its command line
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  std::wstring environment;
  // With no changes the child gets a null environment and so inherits this process's environment.
  if (!options.environment.empty()) environment = environmentWith(options.environment);
  PROCESS_INFORMATION process = {};
  // The origin is taken just before creation, so every time in the result is measured from here.
  QueryPerformanceCounter(&runOrigin);
  result.started =
      CreateProcessW(applicationPath.c_str(), line.data(), nullptr, nullptr, FALSE,
                     CREATE_UNICODE_ENVIRONMENT, environment.empty() ? nullptr : environment.data(),
                     nullptr, &startup, &process) != FALSE;
  if (result.started) {
    for (;;) {
      // Returns WAIT_OBJECT_0 only when the process has ended; otherwise it wakes on queued input
      // or after 5 ms, and the loop polls.
      const DWORD wake = MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 5, QS_ALLINPUT);
      if (wake == WAIT_OBJECT_0) {
        result.finished = true;
        result.exitMs = msSince(runOrigin);
        WindowSighting& window = result.window;
        // A window still showing when the exit is seen is counted as gone at the exit time.
        if (window.seen && window.goneByMs == 0) window.goneByMs = result.exitMs;
        break;
      }
      pumpMessages();
      lookForWindow(process.dwProcessId, runOrigin, result.window, options.pictureFile);
      sampleResources(process.hProcess, result);
      const double nowMs = msSince(runOrigin);
      // A negative `endAfterWindowMs`, the default -1, disables this early end.
      const bool farEnough = options.endAfterWindowMs >= 0 && result.window.seen &&
                             nowMs - result.window.firstMs >= options.endAfterWindowMs;
      // Runs ended here leave `finished` false.
      if (nowMs > limitMs || farEnough) {
        TerminateProcess(process.hProcess, 0xDEAD);
        // Waiting for the process to end makes the exit code below final rather than STILL_ACTIVE.
        WaitForSingleObject(process.hProcess, INFINITE);
        break;
      }
    }
    // Let any hook call still queued for this thread arrive. Injected events reach the hook
    // before keybd_event returns in the child, so by its exit they are here; this is a margin.
    const double settleUntil = msSince(runOrigin) + 30;
    while (msSince(runOrigin) < settleUntil) {
      // With no handles this waits only for messages or 10 ms, so the settle lasts roughly 30 ms.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      pumpMessages();
    }
    // If creation failed this is skipped and `exitCode` keeps its STILL_ACTIVE default.
    GetExitCodeProcess(process.hProcess, &result.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  // The key vector is detached before the hook is removed, so the hook never writes into a Run
  // that has been returned.
  recordedKeys = nullptr;
  UnhookWindowsHookEx(hook);
  return result;
}

}  // namespace probe
