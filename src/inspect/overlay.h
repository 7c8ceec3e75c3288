// The highlight overlay: a transparent topmost layer over the primary screen
// that frames AppState.targetRect and rings AppState.point in fixed mode.
#pragma once

#include "app/app_state.h"

struct OverlayPaintState {
    BYTE frameDrawn;
    BYTE markDrawn;
    RECT lastFrame;
    POINT lastMark;
    int lastMarkSize; // the ring's radius when it was drawn
};

extern OverlayPaintState overlayPaint;

HWND CreateOverlay(AppState* state, HWND owner);
INT_PTR CALLBACK OverlayDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Asks the overlay, when it exists, to repaint (RedrawWindow flags).
void RepaintOverlay(UINT flags);
