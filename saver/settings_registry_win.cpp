// lumora.scr's settings in the registry: one REG_DWORD a setting under the user's
// HKCU\Software\Lumora, made on the first save.
#include <windows.h>

#include <string>

#include "saver/settings_registry.h"

namespace {

// Keeps each setting as a number in the current user's registry, behind the ScrSettingsStore
// interface. The store holds no open key: Read and Write each reach the registry on their own, so
// a missing key simply reads as no value and the first Write creates it.
constexpr wchar_t kKey[] = L"Software\\Lumora";

// Widens byte by byte, which is right only for ASCII names.
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

std::string SystemMessage(LONG code) {
  char text[256] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(code), 0,
                 text, sizeof text, nullptr);
  std::string message = text;
  // The system's text ends in a full stop and a line break, which are cut because it closes a
  // longer message.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(code) : message;
}

class RegistrySettings final : public ScrSettingsStore {
 public:
  std::optional<std::int64_t> Read(const std::string& name) override {
    DWORD type = 0, value = 0, size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, kKey, Wide(name).c_str(), RRF_RT_ANY, &type, &value, &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value) {
      return std::nullopt;
    }
    // Goes through the signed type so that a negative number written as a DWORD reads back
    // negative, not as a huge positive one.
    return static_cast<std::int32_t>(value);
  }

  bool Write(const std::string& name, std::int32_t value, std::string& why) override {
    HKEY key = nullptr;
    LONG status = RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS) {
      const DWORD data = static_cast<DWORD>(value);
      status = RegSetValueExW(key, Wide(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
      RegCloseKey(key);
    }
    if (status != ERROR_SUCCESS) why = "cannot save " + name + " under HKEY_CURRENT_USER\\Software\\Lumora: " +
                                       SystemMessage(status);
    return status == ERROR_SUCCESS;
  }
};

}  // namespace

std::unique_ptr<ScrSettingsStore> OpenRegistrySettings() { return std::make_unique<RegistrySettings>(); }
