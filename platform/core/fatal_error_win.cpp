// Fatal errors on Windows: the one line on standard error (a command prompt's console, or
// output the starter captures), and a message box unless the program has a console: one
// started from Explorer has none, and its standard error goes nowhere.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "platform/core/console.h"
#include "platform/core/fatal_error.h"

namespace {

// UTF-8 (SDL's and the program's texts) as the UTF-16 that Windows shows.
std::wstring Wide(const std::string& text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// A sentence for the box: "cannot open the display: ..." becomes "Cannot open the display: ...".
std::string Sentence(std::string reason) {
  if (!reason.empty()) reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
  return reason;
}

}  // namespace

namespace platform {

void ShowFatalError(const char* program, const char* title, const std::string& reason) {
  std::fprintf(stderr, "%s: %s\n", program, reason.c_str());
  std::fflush(stderr);
  if (HasConsole()) return;  // started from a command prompt: the line is there
  // Task-modal and in front: no window of the program may take input behind it, and a
  // box raised before the window showed must not open behind other programs.
  MessageBoxW(nullptr, Wide(Sentence(reason)).c_str(), Wide(title).c_str(),
              MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
}

}  // namespace platform
