// The tray icon, the context menu, the command set and the about box.
#pragma once

#include "core/app_state.h"

void AddTrayIcon();
void RemoveTrayIcon();
void ApplyZOrder();
// Every way the tool ends: the tray icon goes, then the main window.
void CloseMainWindow();

// Whether the message is the shell's word that it started again.
bool IsTaskbarCreated(UINT message);
LRESULT OnTaskbarCreated();
LRESULT OnTrayCallback(LPARAM event);
LRESULT OnContextMenu(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT OnSysCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT OnCommand(WPARAM wParam);
