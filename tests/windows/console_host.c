/* A command prompt's part, for the tests under Wine: runs a window program as cmd.exe does
   from a console, with this program's console and no standard handles of its own, waits
   for it, then writes what the console shows, row by row, and the program's status
   ("status N") into the file named first: console_host OUTPUT PROGRAM [ARGUMENT...]. */
#include <stdio.h>
#include <wchar.h>
#include <windows.h>

#define MAX_LINE 8192
#define MAX_WIDTH 1024

/* Appends `argument` to `line` quoted for CommandLineToArgvW: no argument of the tests
   holds a quote or a trailing backslash. */
static void Append(wchar_t* line, const wchar_t* argument) {
  if (line[0] != L'\0') wcscat(line, L" ");
  wcscat(line, L"\"");
  wcscat(line, argument);
  wcscat(line, L"\"");
}

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 100;
  /* A console of its own, whatever its starter gave it. */
  FreeConsole();
  if (!AllocConsole()) return 101;
  static wchar_t line[MAX_LINE];
  for (int i = 2; i < argc; ++i) Append(line, argv[i]);
  STARTUPINFOW startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessW(NULL, line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) return 102;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);

  HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, 0, NULL);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (screen == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(screen, &info)) return 103;
  FILE* out = _wfopen(argv[1], L"w, ccs=UTF-8");
  if (out == NULL) return 104;
  const SHORT width = info.dwSize.X < MAX_WIDTH ? info.dwSize.X : MAX_WIDTH;
  for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
    wchar_t row[MAX_WIDTH + 1];
    DWORD read = 0;
    const COORD at = {0, y};
    ReadConsoleOutputCharacterW(screen, row, (DWORD)width, at, &read);
    while (read > 0 && row[read - 1] == L' ') --read;
    row[read] = L'\0';
    fwprintf(out, L"%ls\n", row);
  }
  fwprintf(out, L"status %lu\n", status);
  fclose(out);
  return 0;
}
