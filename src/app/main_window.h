// The main window: class registration, creation and message routing.
#pragma once

#include "app/app_state.h"

ATOM RegisterMainClass(HINSTANCE instance);
HWND CreateMainWindow(AppState* state);
LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The state WM_CREATE took over; null before the first main window exists.
AppState* MainAppState();
