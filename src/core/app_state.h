// The one record of the tool's state, which every module reads and writes:
// its settings, the inspected point and frame, and every window of the tool
// with the font they share; the refresh intervals the settings choose from.
#pragma once

#include "core/resource.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

constexpr UINT WM_TRAY_CALLBACK  = WM_APP + 1;
constexpr UINT_PTR TIMER_TRACK   = 275;
constexpr int STRIP_HEIGHT       = 26;
constexpr char MAIN_CLASS_NAME[] = "Tolvane";
constexpr size_t CONTROL_COUNT   = 10;

struct AppState {
    int32_t intervalIndex; // into refreshIntervals
    HWND mainWindow;
    HWND overlayWindow; // the primary monitor's pane of the overlay; null while it is closed
    int32_t borderChoice;
    int32_t pickMode;
    int32_t zOrderChoice;
    POINT point;
    RECT targetRect;
    HWND focusWindow;
    HINSTANCE instance;
    int32_t mainVisibility;
    HFONT uiFont;
    HWND listView;
    HWND statusBar;
    HWND tooltip;
    HWND controls[CONTROL_COUNT]; // the strip, left to right
};

// Defined once; its address is the main window's creation parameter.
extern AppState app;

struct RefreshInterval {
    int32_t id; // the menu command that chooses it
    int32_t ms;
    char label[10];
};

constexpr size_t INTERVAL_COUNT = 3;
extern const RefreshInterval refreshIntervals[INTERVAL_COUNT];
const RefreshInterval& CurrentInterval();

// A wait inside a refresh or a send answers the messages other threads send
// meanwhile; a tick among them would rebuild what the outer one is still
// using. While held, a tick does nothing; holds nest.
void HoldTicks();
void ReleaseTicks();
bool TicksHeld();
