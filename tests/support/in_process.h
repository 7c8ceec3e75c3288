// The real main window created inside a test or benchmark process, so that
// the hierarchy list, the strip and the dispatch run against fixture windows
// of that process.
#pragma once

#include "core/app_state.h"

// The tool's own start-up (the state from its defaults, the UI font, the main
// window with its overlay and tray icon), with the tracking timer stopped so
// that the caller decides when a refresh runs. Returns the main window.
HWND StartInProcessMainWindow();
// The same, with the main window and the overlay shown as the exe shows them.
HWND StartShownInProcessMainWindow();

// Handles what is queued for this thread (paints, activation) without
// waiting for more.
void PumpPending();
