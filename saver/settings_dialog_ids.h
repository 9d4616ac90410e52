// The settings dialog's resource and control numbers, shared by its template
// (lumora-scr.rc) and its code (settings_dialog_win.cpp).
#pragma once

#define LUMORA_SCR_NAME 1        // the string Windows lists the screensaver by
#define LUMORA_SCR_DIALOG 100    // the settings dialog
#define LUMORA_SCR_ABOUT 101     // its About text: name, version, copyright
#define LUMORA_SCR_GROUP 102     // the frame around the settings' rows
#define LUMORA_SCR_FIRST_ROW 200 // the first row's control; the others follow in the table's order
