// Display scale: the DPI the main window is laid out at, sizes scaled from
// their 96-DPI values, and the platform's per-DPI metrics and fonts.
#pragma once

#include "platform/window_system.h"

#include <windows.h>

constexpr int BASE_DPI = 96;

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

// The DPI the layout is at: the system's until SetLayoutDpi is called.
int LayoutDpi();
void SetLayoutDpi(int dpi);
// A 96-DPI size at the layout DPI, rounded to the nearest pixel.
int Scale(int pixels);

int SystemMetricForDpi(int index, int dpi);
// The message font of the non-client metrics at the given DPI; exactly the
// system's message font at the system DPI.
HFONT CreateUiFont(int dpi);
