/* A stand-in for the Screen Saver settings' little preview, for the tests under Wine: a
   window with a preview area of AREA_WIDTH x AREA_HEIGHT inside it. Prints the area's
   handle and where its client area is on the screen ("HWND LEFT TOP WIDTH HEIGHT"). A line
   on standard input has it report the window another program made inside the area
   ("child WIDTH HEIGHT", or "child none"), then destroy the area (the window stays) and
   say "destroyed". Ends when its window is closed or standard input ends. */
#include <stdio.h>
#include <windows.h>

#define AREA_LEFT 40
#define AREA_TOP 30
#define AREA_WIDTH 320
#define AREA_HEIGHT 240
#define DESTROY_AREA (WM_APP + 1)

static HWND host, area;

static DWORD WINAPI ReadCommands(LPVOID unused) {
  char line[64];
  (void)unused;
  while (fgets(line, sizeof line, stdin) != NULL) PostMessageW(host, DESTROY_AREA, 0, 0);
  PostMessageW(host, WM_CLOSE, 0, 0);
  return 0;
}

static LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == DESTROY_AREA && area != NULL) {
    HWND child = GetWindow(area, GW_CHILD);
    RECT size = {0, 0, 0, 0};
    if (child != NULL && GetClientRect(child, &size)) {
      printf("child %ld %ld\n", size.right, size.bottom);
    } else {
      printf("child none\n");
    }
    DestroyWindow(area);
    area = NULL;
    printf("destroyed\n");
    fflush(stdout);
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

int main(void) {
  WNDCLASSW windowClass = {0};
  RECT frame = {0, 0, AREA_LEFT * 2 + AREA_WIDTH, AREA_TOP * 2 + AREA_HEIGHT};
  POINT origin = {0, 0};
  MSG message;
  windowClass.lpfnWndProc = HostProc;  /* the host's class, then the area's */
  windowClass.hInstance = GetModuleHandleW(NULL);
  windowClass.hbrBackground = (HBRUSH)GetStockObject(GRAY_BRUSH);
  windowClass.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
  windowClass.lpszClassName = L"PreviewHost";
  RegisterClassW(&windowClass);
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
  windowClass.lpszClassName = L"PreviewArea";
  RegisterClassW(&windowClass);
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  host = CreateWindowW(L"PreviewHost", L"Preview host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 100, 100,
                       frame.right - frame.left, frame.bottom - frame.top, NULL, NULL, windowClass.hInstance, NULL);
  area = CreateWindowW(L"PreviewArea", L"", WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, AREA_LEFT, AREA_TOP, AREA_WIDTH,
                       AREA_HEIGHT, host, NULL, windowClass.hInstance, NULL);
  if (host == NULL || area == NULL) return 1;
  UpdateWindow(host);
  ClientToScreen(area, &origin);
  printf("%llu %ld %ld %d %d\n", (unsigned long long)(ULONG_PTR)area, origin.x, origin.y, AREA_WIDTH, AREA_HEIGHT);
  fflush(stdout);
  CreateThread(NULL, 0, ReadCommands, NULL, 0, NULL);
  while (GetMessageW(&message, NULL, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
