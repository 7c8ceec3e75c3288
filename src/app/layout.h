// Main window layout: the control strip, status bar, tooltip, list placement,
// minimum tracking size and the font the controls share.
#pragma once

#include "core/app_state.h"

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

extern const ControlSpec controlTable[CONTROL_COUNT];

// Cell i of the strip for a client area of the given left edge and width
// (the truncating weight arithmetic); the combo box cell is six strips tall,
// its height with the list dropped down.
RECT StripCell(int clientLeft, int clientWidth, size_t index);

// The creation steps: status bar, tooltip and strip; the list below the
// strip; the minimum size.
void CreateStatusBarAndStrip(HWND main);
void CreateControlStrip(HWND main);
void LayoutControlStrip(HWND main);
void PlaceHierarchyList(HWND main);
void ComputeMinimumSize(HWND main);

// The font of every control, made for a DPI and given to the windows that
// exist; the one it replaces is deleted.
void UseFontForDpi(int dpi);
void DeleteUiFont();

LRESULT OnSize(HWND main);
LRESULT OnGetMinMaxInfo(MINMAXINFO* info);
// Lays everything out again at a new DPI, with the font for it, in the
// window rectangle the platform suggests.
LRESULT OnDpiChanged(HWND main, int dpi, const RECT* suggested);
