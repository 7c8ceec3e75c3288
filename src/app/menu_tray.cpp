// The notification-area icon (shell32), the one context menu, every
// WM_COMMAND id of the main window with its handler, hiding to the tray,
// closing and the about box (user32 menus, message boxes and window placement).
#include "app/menu_tray.h"

#include "app/copy_rows.h"
#include "core/text.h"
#include "dispatch/pick_send.h"
#include "inspect/overlay.h"
#include "inspect/tick.h"
#include "platform/system_proc.h"

#include <shellapi.h>

#include <cstddef>
#include <cstring>
#include <iterator>

// The version-3 record: everything up to, not including, the balloon icon.
constexpr DWORD TRAY_RECORD_SIZE = 504;
static_assert(offsetof(NOTIFYICONDATAA, hBalloonIcon) == TRAY_RECORD_SIZE, "NOTIFYICONDATAA v3");
constexpr UINT TRAY_ICON_ID = 0x8001;

static NOTIFYICONDATAA TrayRecord()
{
    NOTIFYICONDATAA record;
    memset(&record, 0, sizeof record);
    record.cbSize           = TRAY_RECORD_SIZE;
    record.uID              = TRAY_ICON_ID;
    record.uFlags           = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    record.uCallbackMessage = WM_TRAY_CALLBACK;
    strcpy(record.szTip, "Tolvane");
    return record;
}

static NOTIFYICONDATAA trayIconData = TrayRecord();
static UINT taskbarCreatedMsg;
static bool trayIconShown;

static_assert(sizeof(MSGBOXPARAMSA) == 40, "MSGBOXPARAMSA is 40 bytes on this platform");
static_assert(sizeof(MSGBOXPARAMSW) == sizeof(MSGBOXPARAMSA),
              "the wide record is the narrow one with wide texts");

// The context menu in order; a row without text is a separator.
struct MenuRow {
    int32_t id;
    const char* text;
};

// clang-format off
static const MenuRow menuRows[] = {
    {ID_CLOSE_MENU,     "メニュー閉じる"},
    {0,                 nullptr},
    {ID_INTERVAL_250,   "0.25秒"},
    {ID_INTERVAL_500,   "0.5秒"},
    {ID_INTERVAL_1000,  "1秒"},
    {0,                 nullptr},
    {ID_BORDER_1,       "枠線幅 = 1"},
    {ID_BORDER_2,       "枠線幅 = 2"},
    {0,                 nullptr},
    {ID_MAIN_SHOW,      "主画面表示"},
    {ID_MAIN_HIDE,      "主画面非表示"},
    {0,                 nullptr},
    {ID_ZORDER_NORMAL,  "普通"},
    {ID_ZORDER_TOPMOST, "最前面"},
    {0,                 nullptr},
    {ID_EXIT,           "終了"},
    {ID_ABOUT,          "バージョン情報"},
};
// clang-format on
static_assert(std::size(menuRows) == 17, "the context menu has 17 items");

static MSGBOXPARAMSA aboutBox = {sizeof(MSGBOXPARAMSA),
                                 nullptr,
                                 nullptr,
                                 "Tolvane\nVer 2,1,2012,1002\nRelease",
                                 "バージョン情報",
                                 MB_USERICON,
                                 MAKEINTRESOURCEA(IDI_TOLVANE),
                                 0,
                                 nullptr,
                                 MAKELANGID(LANG_JAPANESE, SUBLANG_NEUTRAL)};

// An elevated tool would not hear a normal shell's restart: the platform
// filters registered messages from processes of lower integrity. The filter
// call exists from Windows 7 on, so it is looked up at run time.
static void AllowTaskbarCreated()
{
    typedef BOOL(WINAPI * MessageFilterFn)(HWND, UINT, DWORD, void*);
    const DWORD ALLOW_MESSAGE = 1; // MSGFLT_ALLOW
    auto allow = LoadedProc<MessageFilterFn>("user32.dll", "ChangeWindowMessageFilterEx");
    if (allow) allow(app.mainWindow, taskbarCreatedMsg, ALLOW_MESSAGE, nullptr);
}

void AddTrayIcon()
{
    taskbarCreatedMsg = RegisterWindowMessageA("TaskbarCreated");
    AllowTaskbarCreated();
    trayIconData.hWnd  = app.mainWindow;
    trayIconData.hIcon = (HICON)LoadImageA(app.instance, MAKEINTRESOURCEA(IDI_TOLVANE), IMAGE_ICON,
                                           0, 0, LR_SHARED | LR_DEFAULTSIZE);
    Shell_NotifyIconA(NIM_ADD, &trayIconData);
    trayIconShown = true;
}

// Every way out takes the icon away, once. An add is not trusted to have
// failed: under load the shell may report a timeout for an icon it shows.
void RemoveTrayIcon()
{
    if (trayIconShown) Shell_NotifyIconA(NIM_DELETE, &trayIconData);
    trayIconShown = false;
}

bool IsTaskbarCreated(UINT message)
{
    return taskbarCreatedMsg != 0 && message == taskbarCreatedMsg;
}

LRESULT OnTaskbarCreated()
{
    Shell_NotifyIconA(NIM_ADD, &trayIconData);
    trayIconShown = true;
    return 0;
}

LRESULT OnTrayCallback(LPARAM event)
{
    if (event != WM_RBUTTONUP) return 1;
    POINT cursor;
    GetCursorPos(&cursor);
    PostMessageA(app.mainWindow, WM_CONTEXTMENU, (WPARAM)app.listView,
                 MAKELPARAM(cursor.x, cursor.y));
    return 1;
}

static bool IsCurrentChoice(UINT id)
{
    const int32_t choices[] = {app.borderChoice, CurrentInterval().id, app.mainVisibility,
                               app.pickMode, app.zOrderChoice};
    for (int32_t choice : choices)
        if ((UINT)choice == id) return true;
    return false;
}

// A menu opened from the keyboard (Shift+F10, the menu key) has no position
// of its own; it opens at the list's top-left corner.
static POINT MenuPosition(LPARAM position)
{
    POINT at = {(short)LOWORD(position), (short)HIWORD(position)};
    if (position != (LPARAM)-1) return at;
    RECT list;
    GetWindowRect(app.listView, &list);
    return {list.left, list.top};
}

// A text item is checked when it names a current choice; its text goes to
// the wide call in UTF-16.
static void InsertMenuRow(HMENU menu, const MenuRow& row)
{
    WCHAR text[FIELD_LEN];
    MENUITEMINFOW item = {};
    item.cbSize        = sizeof item;
    if (!row.text) {
        item.fMask = MIIM_FTYPE;
        item.fType = MFT_SEPARATOR;
    } else {
        WidenToolText(row.text, text, FIELD_LEN);
        item.fMask      = MIIM_STATE | MIIM_ID | MIIM_DATA | MIIM_STRING;
        item.fState     = IsCurrentChoice(row.id) ? MFS_CHECKED : 0;
        item.wID        = row.id;
        item.dwTypeData = text;
    }
    InsertMenuItemW(menu, (UINT)-1, FALSE, &item);
}

static void ShowContextMenu(LPARAM position)
{
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    for (const MenuRow& row : menuRows) InsertMenuRow(menu, row);
    const POINT at = MenuPosition(position);
    SetForegroundWindow(app.mainWindow);
    TrackPopupMenu(menu, 0, at.x, at.y, 0, app.mainWindow, nullptr);
    // A menu opened from the tray would otherwise show and close at once the
    // next time: the posted message completes the switch to this task
    // (documented for TrackPopupMenu).
    PostMessageA(app.mainWindow, WM_NULL, 0, 0);
    DestroyMenu(menu);
}

LRESULT OnContextMenu(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if ((HWND)wParam == app.listView) ShowContextMenu(lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

void ApplyZOrder()
{
    HWND band = app.zOrderChoice == ID_ZORDER_TOPMOST ? HWND_TOPMOST : HWND_NOTOPMOST;
    SetWindowPos(app.mainWindow, band, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

// --- the commands -------------------------------------------------------------

// Every command handler takes the id it was chosen by.
static void HideMainOnly(int)
{
    ShowWindow(app.mainWindow, SW_HIDE);
    UpdateWindow(app.mainWindow);
}

void CloseMainWindow()
{
    RemoveTrayIcon();
    DestroyWindow(app.mainWindow);
}

static void Exit(int) { CloseMainWindow(); }

static void ShowAbout(int)
{
    aboutBox.hwndOwner = app.mainWindow;
    aboutBox.hInstance = app.instance;
    WCHAR text[FIELD_LEN], caption[FIELD_LEN];
    WidenToolText(aboutBox.lpszText, text, FIELD_LEN);
    WidenToolText(aboutBox.lpszCaption, caption, FIELD_LEN);
    const MSGBOXPARAMSW wide = {sizeof wide,
                                aboutBox.hwndOwner,
                                aboutBox.hInstance,
                                text,
                                caption,
                                aboutBox.dwStyle,
                                (LPCWSTR)aboutBox.lpszIcon, // a resource number, not a text
                                aboutBox.dwContextHelpId,
                                aboutBox.lpfnMsgBoxCallback,
                                aboutBox.dwLanguageId};
    MessageBoxIndirectW(&wide);
}

static void HideToTray(int id)
{
    DisarmTrackTimer();
    app.mainVisibility = ID_MAIN_HIDE;
    if (app.overlayWindow) CloseOverlay();
    HideMainOnly(id);
    ArmTrackTimer();
}

static void ShowFromTray(int)
{
    DisarmTrackTimer();
    app.mainVisibility = ID_MAIN_SHOW;
    ShowWindow(app.mainWindow, SW_SHOWNORMAL);
    UpdateWindow(app.mainWindow);
    if (!app.overlayWindow) {
        app.overlayWindow = CreateOverlay();
        ShowOverlay();
    }
    SetForegroundWindow(app.mainWindow);
    ArmTrackTimer();
}

static void FollowMode(int)
{
    FollowCursor();
    RepaintOverlay(RDW_INVALIDATE);
}

// The tick shows the ring at the fixed point from its next repaint on.
static void FixedMode(int) { FixPoint(); }

static void SetBorder(int id) { app.borderChoice = id; }

static void SetInterval(int id)
{
    app.intervalIndex = id - ID_INTERVAL_250;
    DisarmTrackTimer();
    ArmTrackTimer();
}

static void SetZOrder(int id)
{
    app.zOrderChoice = id;
    ApplyZOrder();
}

static void CopyRows(int) { OnCopyRows(); }

struct CommandRow {
    int32_t id;
    void (*run)(int id);
};

// Any sender may send or post these, ids without a menu item included; every
// other id does nothing.
// clang-format off
static const CommandRow commands[] = {
    {ID_HIDE,           HideMainOnly},
    {ID_EXIT,           Exit        },
    {ID_ABOUT,          ShowAbout   },
    {ID_MAIN_HIDE,      HideToTray  },
    {ID_MAIN_SHOW,      ShowFromTray},
    {ID_MODE_FOLLOW,    FollowMode  },
    {ID_MODE_FIXED,     FixedMode   },
    {ID_BORDER_1,       SetBorder   },
    {ID_BORDER_2,       SetBorder   },
    {ID_INTERVAL_250,   SetInterval },
    {ID_INTERVAL_500,   SetInterval },
    {ID_INTERVAL_1000,  SetInterval },
    {ID_ZORDER_NORMAL,  SetZOrder   },
    {ID_ZORDER_TOPMOST, SetZOrder   },
    {ID_COPY_ROWS,      CopyRows    },
};
// clang-format on

LRESULT OnCommand(WPARAM wParam)
{
    const int id = LOWORD(wParam);
    for (const CommandRow& command : commands)
        if (command.id == id) command.run(id);
    return 0;
}

// Minimising hides the main window to the tray; the low four bits are the
// platform's own.
LRESULT OnSysCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if ((wParam & 0xFFF0) != SC_MINIMIZE) return DefWindowProcA(window, message, wParam, lParam);
    HideToTray(ID_MAIN_HIDE);
    return 1;
}
