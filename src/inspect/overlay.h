// The highlight overlay: a transparent topmost layer over every monitor, one
// pane per monitor, that frames AppState.targetRect and rings AppState.point
// in fixed mode. AppState.overlayWindow is the primary monitor's pane.
#pragma once

#include "core/app_state.h"

// Opens a pane on every monitor, owned by the main window; returns the primary's.
HWND CreateOverlay();
void ShowOverlay();
// Closes every pane; WM_CLOSE to any of them does the same.
void CloseOverlay();
// Whether the window is one of the overlay's panes: a hit on it is the overlay's.
bool IsOverlayPane(HWND window);
INT_PTR CALLBACK OverlayDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Asks the overlay, when it exists, to repaint (RedrawWindow flags).
void RepaintOverlay(UINT flags);
