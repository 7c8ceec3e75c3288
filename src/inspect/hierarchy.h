// The hierarchy list: the window at the inspected point, its visible
// descendants under the point and its ancestors, one row per window.
#pragma once

#include "app/app_state.h"

extern HWND listView;
constexpr int LIST_COLUMN_COUNT = 4;

struct ClassCountProbe {
    HWND target;
    const WCHAR* className;
    int32_t count;
    int32_t found;
};

// Creation steps: the list view at the rectangle below the strip, its
// extended styles and column widths; then its four columns.
void CreateHierarchyList(HWND main, AppState* state, int left, int top, int width, int height);
void InsertListColumns();

void RefreshHierarchy(HWND hit);
BOOL CALLBACK CountSameClassProc(HWND child, LPARAM probe);
