// The tray icon, the context menu, the command set and the about box.
#pragma once

#include "app/app_state.h"

#include <shellapi.h>

extern NOTIFYICONDATAA trayIconData;
extern UINT taskbarCreatedMsg;

void InitMenuTray(AppState* state);
void AddTrayIcon();
void RemoveTrayIcon();
void ApplyZOrder();

LRESULT OnTaskbarCreated();
LRESULT OnTrayCallback(LPARAM event);
LRESULT OnContextMenu(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT OnSysCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT OnCommand(WPARAM wParam);
