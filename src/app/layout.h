// Main window layout: the control strip, status bar, tooltip, list placement
// and minimum tracking size.
#pragma once

#include "app/app_state.h"

#include <cstddef>

struct ControlSpec {
    int32_t weight;
    char caption[32];
    int32_t id;
    char className[32];
    uint32_t style;
    int32_t initialCheck;
    char tipText[40];
};

constexpr size_t CONTROL_COUNT = 10;
extern const ControlSpec controlTable[CONTROL_COUNT];

extern HWND controlWindows[CONTROL_COUNT];
extern HWND statusBar;
extern int32_t statusBarHeight;
extern HWND tooltip;
extern int32_t listHeight;
extern int32_t minTrackWidth;
extern int32_t minTrackHeight;

// Cell i of the strip for a client area of the given left edge and width
// (the truncating weight arithmetic); the combo box cell is six strips tall,
// its height with the list dropped down.
RECT StripCell(int clientLeft, int clientWidth, size_t index);

void CreateStatusBarAndStrip(HWND main, const AppState* state);
void CreateControlStrip(HWND main, const AppState* state);
void LayoutControlStrip(HWND main);
void ComputeListHeight(HWND main);
void ComputeMinimumSize(HWND main);

LRESULT OnSize(HWND main, HWND listView);
LRESULT OnGetMinMaxInfo(MINMAXINFO* info);
// Lays everything out again at a new DPI, with the font for it, in the
// window rectangle the platform suggests.
LRESULT OnDpiChanged(HWND main, AppState* state, int dpi, const RECT* suggested);
