// The one record of application state, the command and control ids shared by
// every subsystem, and the bounded text formatting used for all text fields.
#pragma once

#include <windows.h>
#include <cstdint>

constexpr int FIELD_LEN = 260;

// Command ids (low word of WM_COMMAND's wParam).
enum CommandId : int32_t {
    ID_HIDE           = 2,
    ID_EXIT           = 3,
    ID_ABOUT          = 9,
    ID_CLOSE_MENU     = 11,
    ID_MAIN_HIDE      = 1027,
    ID_MAIN_SHOW      = 1028,
    ID_MODE_FOLLOW    = 1030,
    ID_MODE_FIXED     = 1031,
    ID_BORDER_1       = 1032,
    ID_BORDER_2       = 1033,
    ID_INTERVAL_250   = 1034,
    ID_INTERVAL_500   = 1035,
    ID_INTERVAL_1000  = 1036,
    ID_ZORDER_NORMAL  = 1038,
    ID_ZORDER_TOPMOST = 1039,
    ID_COPY_ROWS      = 1040, // Ctrl+C; no menu item
};

// Strip control ids.
enum ControlId : int32_t {
    IDC_SEND         = 1056,
    IDC_POST         = 1057,
    IDC_RESULT_LABEL = 1089,
    IDC_MSG_LABEL    = 1090,
    IDC_WPARAM_LABEL = 1091,
    IDC_LPARAM_LABEL = 1092,
    IDC_MSG          = 1136,
    IDC_RESULT       = 1152,
    IDC_WPARAM       = 1154,
    IDC_LPARAM       = 1155,
};

constexpr int IDI_TOLVANE        = 1084;
constexpr int IDA_MAIN           = 1; // the main window's keyboard shortcuts
constexpr UINT WM_TRAY_CALLBACK  = WM_APP + 1;
constexpr UINT_PTR TIMER_TRACK   = 275;
constexpr int STRIP_HEIGHT       = 26;
constexpr char MAIN_CLASS_NAME[] = "Tolvane";

struct AppState {
    int32_t intervalIndex;
    HWND mainWindow;
    HWND overlayWindow;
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
};

// printf-style formatting into a FIELD_LEN buffer; output that would not fit
// is cut at FIELD_LEN - 1 bytes and always NUL-terminated.
void FormatField(char* buffer, const char* format, ...);
// The same into a buffer of `size` bytes (at least 1); returns the length
// written, at most size - 1.
size_t FormatText(char* buffer, size_t size, const char* format, ...);
// The same for UTF-16 text into a buffer of `size` units, in msvcrt's wide
// conventions: "%ls" for a UTF-16 string argument.
size_t FormatWideText(WCHAR* buffer, size_t size, const WCHAR* format, ...);
