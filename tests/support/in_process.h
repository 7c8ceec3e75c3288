// The real main window created inside a test or benchmark process, so that
// the hierarchy list, the strip and the dispatch run against fixture windows
// of that process.
#pragma once

#include "app/app_state.h"

// Zero-fills the state, creates the UI font and the main window (with its
// overlay and tray icon) as the exe's start-up does, and stops its tracking
// timer so that the caller decides when a refresh runs. Returns the main
// window.
HWND StartInProcessMainWindow(AppState* state);

// Handles what is queued for this thread (paints, activation) without
// waiting for more.
void PumpPending();
