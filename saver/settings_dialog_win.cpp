// lumora.scr's settings dialog on Windows: the template's About text and frame, and one
// control a row of the settings table (a check box for a switch, a label and a number box
// for a number), the dialog growing with the rows.
#include <windows.h>

#include <cctype>
#include <string>
#include <vector>

#include "lumora_version.h"
#include "saver/settings_dialog.h"
#include "saver/settings_dialog_ids.h"

namespace {

// Rows in dialog units, which follow the dialog's font.
constexpr int kRowLeft = 16, kRowTop = 58, kRowHeight = 16, kRowWidth = 260;
// A number's box starts at 16 + 200 + 4 = 220 and ends at 260, inside the 16 to 276 that a check
// box row spans.
constexpr int kLabelWidth = 200, kNumberWidth = 40, kControlHeight = 12;

// Lives on ShowScrSettingsDialog's stack while the dialog is open; the dialog holds only a pointer
// to it.
struct DialogState {
  ScrSettingsStore* store = nullptr;
  ScrValues values;
};

// Converts in two passes, the first only measuring. The length is passed explicitly, so no
// terminator is counted into the result.
std::wstring Wide(const std::string& text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// "1 to 60", "0.25 to 4".
std::string RangeText(const ScrSetting& setting) {
  return ScrNumberText(setting, setting.minimum) + " to " + ScrNumberText(setting, setting.maximum);
}

// Maps the two corners, not a width and height, so callers take sizes as differences of the edges.
RECT DialogUnits(HWND dialog, int left, int top, int width, int height) {
  RECT rect{left, top, left + width, top + height};
  MapDialogRect(dialog, &rect);
  return rect;
}

// For a child window the menu parameter carries the control's id. A control made by hand does not
// take over the dialog's font, so it is sent on here.
HWND MakeControl(HWND dialog, const wchar_t* kind, const std::wstring& text, DWORD style, int id, RECT at,
                 DWORD exStyle = 0) {
  HWND control = CreateWindowExW(exStyle, kind, text.c_str(), WS_CHILD | WS_VISIBLE | style, at.left, at.top,
                                 at.right - at.left, at.bottom - at.top, dialog,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(control, WM_SETFONT, SendMessageW(dialog, WM_GETFONT, 0, 0), FALSE);
  return control;
}

// Each row owns two ids, the even one for the control that holds the value and the odd one for a
// number's label. Row 3 has its control at 206, its label at 207 and its top at 58 + 3 * 16 = 106.
// TakeRows computes the same ids, so both must change together.
void AddRow(HWND dialog, const ScrSetting& setting, int index, std::int32_t value) {
  const int id = LUMORA_SCR_FIRST_ROW + 2 * index;
  const int top = kRowTop + index * kRowHeight;
  if (setting.kind == ScrSettingKind::Switch) {
    MakeControl(dialog, L"BUTTON", Wide(setting.label), BS_AUTOCHECKBOX | WS_TABSTOP, id,
                DialogUnits(dialog, kRowLeft, top, kRowWidth, kControlHeight));
    CheckDlgButton(dialog, id, value != 0 ? BST_CHECKED : BST_UNCHECKED);
    return;
  }
  const std::string label = setting.label + " (" + RangeText(setting) + "):";
  MakeControl(dialog, L"STATIC", Wide(label), SS_LEFT, id + 1,
              DialogUnits(dialog, kRowLeft, top + 2, kLabelWidth, kControlHeight));
  // Digits only where the number is whole; a decimal needs its point.
  const DWORD digits = setting.scale == 1 ? ES_NUMBER : 0;
  // ES_NUMBER stops typed letters but not pasted ones, so the text is still parsed in full on OK.
  MakeControl(dialog, L"EDIT", Wide(ScrNumberText(setting, value)), digits | ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER,
              id, DialogUnits(dialog, kRowLeft + kLabelWidth + 4, top, kNumberWidth, kControlHeight));
}

// Moves a control of the template down by `pixels`.
void MoveDown(HWND dialog, int id, int pixels) {
  HWND control = GetDlgItem(dialog, id);
  RECT rect{};
  GetWindowRect(control, &rect);
  // GetWindowRect answers in screen coordinates, while a child is placed in its parent's client
  // coordinates.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  SetWindowPos(control, nullptr, rect.left, rect.top + pixels, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// The template holds room for one row; the frame, the buttons and the dialog grow by the others.
void MakeRoomForRows(HWND dialog, int rows) {
  // With 8 rows this is 7 * 16 = 112 dialog units, turned into pixels; with one row it is 0 and
  // the template stays as it is.
  const int extra = DialogUnits(dialog, 0, 0, 0, kRowHeight * (rows - 1)).bottom;
  if (extra <= 0) return;
  for (const int id : {IDOK, IDCANCEL}) MoveDown(dialog, id, extra);
  for (HWND window : {GetDlgItem(dialog, LUMORA_SCR_GROUP), dialog}) {
    RECT rect{};
    GetWindowRect(window, &rect);
    // Only the size changes, so the top left corners stay put and the room appears at the bottom,
    // where the buttons have moved.
    SetWindowPos(window, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top + extra,
                 SWP_NOMOVE | SWP_NOZORDER);
  }
}

void Start(HWND dialog, DialogState& state) {
  const std::string about = "Lumora " + std::string(lumora::kVersion) +
                            "\nGlowing comets with fading trails.\n" + std::string(lumora::kCopyright);
  SetDlgItemTextW(dialog, LUMORA_SCR_ABOUT, Wide(about).c_str());
  const auto settings = ScrSettings();
  for (std::size_t index = 0; index < settings.size(); ++index) {
    // at() throws for a missing name; LoadScrSettings has filled in every row beforehand.
    AddRow(dialog, settings[index], static_cast<int>(index), state.values.at(settings[index].name));
  }
  MakeRoomForRows(dialog, static_cast<int>(settings.size()));
  if (!settings.empty()) SetFocus(GetDlgItem(dialog, LUMORA_SCR_FIRST_ROW));  // the first setting, not OK
}

// The rows' values into `state`; false, with the dialog saying which, for a number out of range.
bool TakeRows(HWND dialog, DialogState& state) {
  // Stops at the first bad number. Rows before it are already in `state`, but nothing reaches the
  // store until all of them pass, and the next OK reads every row again.
  const auto settings = ScrSettings();
  for (std::size_t index = 0; index < settings.size(); ++index) {
    const ScrSetting& setting = settings[index];
    const int id = LUMORA_SCR_FIRST_ROW + 2 * static_cast<int>(index);
    if (setting.kind == ScrSettingKind::Switch) {
      state.values[setting.name] = IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0;
      continue;
    }
    char text[32] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    const auto number = ParseScrNumber(setting, text);
    if (!number) {
      const std::string what = setting.scale == 1 ? ": a whole number from " : ": a number from ";
      const std::string message = setting.label + what + RangeText(setting) + ".";
      MessageBoxW(dialog, Wide(message).c_str(), L"Lumora", MB_OK | MB_ICONWARNING);
      SetFocus(GetDlgItem(dialog, id));
      return false;
    }
    state.values[setting.name] = *number;
  }
  return true;
}

void Save(HWND dialog, DialogState& state) {
  std::string why;
  if (!SaveScrSettings(*state.store, state.values, why)) {
    // The registry's reason begins in lower case, "cannot save ...", and is shown here as a
    // sentence.
    why[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(why[0])));
    MessageBoxW(dialog, Wide(why).c_str(), L"Lumora", MB_OK | MB_ICONERROR);
  }
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer, and some messages arrive before that.
  // WM_INITDIALOG therefore uses lParam itself, and only the OK branch reads `state`.
  auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      Start(dialog, *reinterpret_cast<DialogState*>(lParam));
      return FALSE;  // the focus is set
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        // A refused number keeps the dialog open for another try.
        if (!TakeRows(dialog, *state)) return TRUE;
        Save(dialog, *state);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      // Escape and the close button arrive as IDCANCEL too. The rows are not read, so the store
      // stays as it was.
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

void ShowScrSettingsDialog(std::uint64_t owner, ScrSettingsStore& store) {
  DialogState state;
  state.store = &store;
  state.values = LoadScrSettings(store);
  HWND ownerWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(owner));
  // The handle may come from the command line and name a window that is gone; the dialog would not
  // open with an invalid owner, so it opens without one.
  if (ownerWindow != nullptr && !IsWindow(ownerWindow)) ownerWindow = nullptr;
  // Returns only after EndDialog, which is what lets the dialog use the local `state`.
  DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(LUMORA_SCR_DIALOG), ownerWindow, DialogProc,
                  reinterpret_cast<LPARAM>(&state));
}
