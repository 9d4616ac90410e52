// lumora.scr's settings kept per user, as numbers under HKCU\Software\Lumora. Windows only.
#pragma once

#include <memory>

#include "saver/scr_settings.h"

std::unique_ptr<ScrSettingsStore> OpenRegistrySettings();
