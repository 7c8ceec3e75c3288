// The identifiers the program and its resource script share: commands,
// strip controls, the icon and the keyboard shortcuts. Plain definitions, so
// that the resource compiler reads them too.
#pragma once

// Commands (low word of WM_COMMAND's wParam).
#define ID_HIDE           2
#define ID_EXIT           3
#define ID_ABOUT          9
#define ID_CLOSE_MENU     11
#define ID_MAIN_HIDE      1027
#define ID_MAIN_SHOW      1028
#define ID_MODE_FOLLOW    1030
#define ID_MODE_FIXED     1031
#define ID_BORDER_1       1032
#define ID_BORDER_2       1033
#define ID_INTERVAL_250   1034
#define ID_INTERVAL_500   1035
#define ID_INTERVAL_1000  1036
#define ID_ZORDER_NORMAL  1038
#define ID_ZORDER_TOPMOST 1039
#define ID_COPY_ROWS      1040 /* Ctrl+C; no menu item */

// The strip's controls.
#define IDC_SEND         1056
#define IDC_POST         1057
#define IDC_RESULT_LABEL 1089
#define IDC_MSG_LABEL    1090
#define IDC_WPARAM_LABEL 1091
#define IDC_LPARAM_LABEL 1092
#define IDC_MSG          1136
#define IDC_RESULT       1152
#define IDC_WPARAM       1154
#define IDC_LPARAM       1155

#define IDI_TOLVANE 1084
#define IDA_MAIN    1 /* the main window's keyboard shortcuts */
