// The hierarchy list: the window at the inspected point, its visible
// descendants under the point and its ancestors, one row per window.
#pragma once

#include "core/app_state.h"

enum ListColumn { COLUMN_CLASS, COLUMN_HANDLE, COLUMN_TEXT, COLUMN_INDEX, LIST_COLUMN_COUNT };

// Creation steps: the list view at the rectangle below the strip, its
// extended styles and column widths; then its four columns.
void CreateHierarchyList(HWND main, int left, int top, int width, int height);
void InsertListColumns();

void RefreshHierarchy(HWND hit);

// The rows as the list shows them: how many, a cell's text in UTF-16 into a
// FIELD_LEN buffer, and whether the row carries the focus window's check mark.
int ListRowCount();
void ReadListCell(int item, int column, WCHAR* text);
bool IsFocusRow(int item);
