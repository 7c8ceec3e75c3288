// The tool's start-up and end, and the main window's message routing.
#pragma once

#include "core/app_state.h"

// Everything before the main window is shown: the state from its defaults,
// the common controls, the font, the window class and the main window with
// its creation sequence (which arms the tick). Null when the main window
// cannot be created; everything is then released again.
HWND StartTool(HINSTANCE instance);
// The main window and every pane of the overlay on screen, as the tool starts.
void ShowTool(HWND main);
// After the main window is gone: the class and the font.
void EndTool();

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
