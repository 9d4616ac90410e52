// A window program's console on Windows: the command prompt's it was started from, taken
// over at start-up, or none (started from Explorer), and then message boxes.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/core/console.h"
#include "platform/core/console_internal.h"

namespace platform {

namespace {

bool consoleAttached = false;

// A standard handle the starter gave: a console, a file or a pipe.
bool Usable(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

std::wstring Wide(std::string_view text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

void ShowBox(std::string_view text, UINT icon) {
  // Task-modal and in front, as the program's fatal errors are.
  MessageBoxW(nullptr, Wide(text).c_str(), L"Lumora", MB_OK | icon | MB_TASKMODAL | MB_SETFOREGROUND);
}

}  // namespace

void AttachToParentConsole() {
  const bool output = Usable(STD_OUTPUT_HANDLE), error = Usable(STD_ERROR_HANDLE);
  // ERROR_ACCESS_DENIED: attached already (Wine gives every process a connection). A
  // console is there to write to only when it has a window (a prompt's, or a terminal's
  // pseudo console); from Explorer there is neither.
  const bool attached = AttachConsole(ATTACH_PARENT_PROCESS) != 0 || GetLastError() == ERROR_ACCESS_DENIED;
  consoleAttached = attached && GetConsoleWindow() != nullptr;
  if (!consoleAttached) return;
  // What the starter redirected (`lumora.exe --help > usage.txt`) stays where it goes.
  if (!output) std::freopen("CONOUT$", "w", stdout);
  if (!error) std::freopen("CONOUT$", "w", stderr);
}

bool HasConsole() { return consoleAttached; }

bool PrintText(std::string_view program, std::string_view text) {
  if (consoleAttached || Usable(STD_OUTPUT_HANDLE)) return PrintToStandardOutput(program, text);
  ShowBox(text, MB_ICONINFORMATION);
  return true;
}

void ReportUsageError(std::string_view lines) {
  WriteStandardError(lines);
  if (!consoleAttached) ShowBox(lines, MB_ICONERROR);
}

}  // namespace platform
