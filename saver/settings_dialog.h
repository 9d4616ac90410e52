// lumora.scr's settings dialog: an About line with the version, then one row for each
// setting of the table (scr_settings.h), read from and saved to the user's store.
#pragma once

#include <cstdint>

#include "saver/scr_settings.h"

// Shows the dialog, owned by window `owner` (0: none), until OK or Cancel; OK saves what
// the rows say. Windows only.
void ShowScrSettingsDialog(std::uint64_t owner, ScrSettingsStore& store);
