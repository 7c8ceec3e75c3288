// The notification-area icon (shell32), the one context menu, every
// WM_COMMAND id of the main window, hiding to the tray and the about box
// (user32 menus, message boxes and window placement).
#include "app/menu_tray.h"

#include "app/copy_rows.h"
#include "app/tool_text.h"
#include "dispatch/pick_send.h"
#include "inspect/overlay.h"
#include "inspect/tick.h"
#include "platform/system_proc.h"

#include <cstddef>
#include <cstring>
#include <iterator>

static AppState* app;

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

NOTIFYICONDATAA trayIconData = TrayRecord();
UINT taskbarCreatedMsg;
static bool trayIconShown;

static_assert(sizeof(MENUITEMINFOA) == 48, "MENUITEMINFOA is 48 bytes on this platform");
static_assert(sizeof(MSGBOXPARAMSA) == 40, "MSGBOXPARAMSA is 40 bytes on this platform");
static_assert(sizeof(MENUITEMINFOW) == sizeof(MENUITEMINFOA) &&
                  sizeof(MSGBOXPARAMSW) == sizeof(MSGBOXPARAMSA),
              "the wide records are the narrow ones with wide texts");

// clang-format off
constexpr UINT TEXT_MASK = MIIM_STATE | MIIM_ID | MIIM_DATA | MIIM_STRING;
#define MENU_TEXT(id, text) {sizeof(MENUITEMINFOA), TEXT_MASK, 0, 0, id, nullptr, nullptr, nullptr, 0, const_cast<char*>(text), 0, nullptr}
#define MENU_SEPARATOR      {sizeof(MENUITEMINFOA), MIIM_FTYPE, MFT_SEPARATOR, 0, 0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr}

static MENUITEMINFOA menuItems[] = {
    MENU_TEXT(ID_CLOSE_MENU,     "メニュー閉じる"),
    MENU_SEPARATOR,
    MENU_TEXT(ID_INTERVAL_250,   "0.25秒"),
    MENU_TEXT(ID_INTERVAL_500,   "0.5秒"),
    MENU_TEXT(ID_INTERVAL_1000,  "1秒"),
    MENU_SEPARATOR,
    MENU_TEXT(ID_BORDER_1,       "枠線幅 = 1"),
    MENU_TEXT(ID_BORDER_2,       "枠線幅 = 2"),
    MENU_SEPARATOR,
    MENU_TEXT(ID_MAIN_SHOW,      "主画面表示"),
    MENU_TEXT(ID_MAIN_HIDE,      "主画面非表示"),
    MENU_SEPARATOR,
    MENU_TEXT(ID_ZORDER_NORMAL,  "普通"),
    MENU_TEXT(ID_ZORDER_TOPMOST, "最前面"),
    MENU_SEPARATOR,
    MENU_TEXT(ID_EXIT,           "終了"),
    MENU_TEXT(ID_ABOUT,          "バージョン情報"),
};
// clang-format on
static_assert(std::size(menuItems) == 17, "the context menu has 17 items");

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

void InitMenuTray(AppState* state) { app = state; }

// An elevated tool would not hear a normal shell's restart: the platform
// filters registered messages from processes of lower integrity. The filter
// call exists from Windows 7 on, so it is looked up at run time.
static void AllowTaskbarCreated()
{
    typedef BOOL(WINAPI * MessageFilterFn)(HWND, UINT, DWORD, void*);
    const DWORD ALLOW_MESSAGE = 1; // MSGFLT_ALLOW
    auto allow = LoadedProc<MessageFilterFn>("user32.dll", "ChangeWindowMessageFilterEx");
    if (allow) allow(app->mainWindow, taskbarCreatedMsg, ALLOW_MESSAGE, nullptr);
}

void AddTrayIcon()
{
    taskbarCreatedMsg = RegisterWindowMessageA("TaskbarCreated");
    AllowTaskbarCreated();
    trayIconData.hWnd  = app->mainWindow;
    trayIconData.hIcon = (HICON)LoadImageA(app->instance, MAKEINTRESOURCEA(IDI_TOLVANE), IMAGE_ICON,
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
    PostMessageA(app->mainWindow, WM_CONTEXTMENU, (WPARAM)app->listView,
                 MAKELPARAM(cursor.x, cursor.y));
    return 1;
}

static bool IsCurrentChoice(UINT id)
{
    const int32_t choices[] = {app->borderChoice, app->intervalIndex + ID_INTERVAL_250,
                               app->mainVisibility, app->pickMode, app->zOrderChoice};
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
    GetWindowRect(app->listView, &list);
    return {list.left, list.top};
}

// The record as the wide call takes it, with its text in UTF-16.
static void InsertToolItem(HMENU menu, const MENUITEMINFOA& item)
{
    WCHAR text[FIELD_LEN];
    MENUITEMINFOW wide = {sizeof wide,
                          item.fMask,
                          item.fType,
                          item.fState,
                          item.wID,
                          item.hSubMenu,
                          item.hbmpChecked,
                          item.hbmpUnchecked,
                          item.dwItemData,
                          nullptr,
                          0,
                          item.hbmpItem};
    if (item.dwTypeData) {
        WidenToolText(item.dwTypeData, text, FIELD_LEN);
        wide.dwTypeData = text;
    }
    InsertMenuItemW(menu, (UINT)-1, FALSE, &wide);
}

static void ShowContextMenu(LPARAM position)
{
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    for (MENUITEMINFOA& item : menuItems) {
        if (IsCurrentChoice(item.wID))
            item.fState |= MFS_CHECKED;
        else
            item.fState &= ~(UINT)(MFS_CHECKED | MFS_GRAYED);
        InsertToolItem(menu, item);
    }
    const POINT at = MenuPosition(position);
    SetForegroundWindow(app->mainWindow);
    TrackPopupMenu(menu, 0, at.x, at.y, 0, app->mainWindow, nullptr);
    // A menu opened from the tray would otherwise show and close at once the
    // next time: the posted message completes the switch to this task
    // (documented for TrackPopupMenu).
    PostMessageA(app->mainWindow, WM_NULL, 0, 0);
    DestroyMenu(menu);
}

LRESULT OnContextMenu(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if ((HWND)wParam == app->listView) ShowContextMenu(lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT OnSysCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The low four bits are the platform's own.
    if ((wParam & 0xFFF0) != SC_MINIMIZE) return DefWindowProcA(window, message, wParam, lParam);
    SendMessageA(window, WM_COMMAND, ID_MAIN_HIDE, 0);
    return 1;
}

void ApplyZOrder()
{
    HWND band = app->zOrderChoice == ID_ZORDER_TOPMOST ? HWND_TOPMOST : HWND_NOTOPMOST;
    SetWindowPos(app->mainWindow, band, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

static void HideMainOnly()
{
    ShowWindow(app->mainWindow, SW_HIDE);
    UpdateWindow(app->mainWindow);
}

static void ShowAbout()
{
    aboutBox.hwndOwner = app->mainWindow;
    aboutBox.hInstance = app->instance;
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

static void HideToTray()
{
    DisarmTrackTimer();
    app->mainVisibility = ID_MAIN_HIDE;
    if (app->overlayWindow) CloseOverlay();
    HideMainOnly();
    ArmTrackTimer();
}

static void ShowFromTray()
{
    DisarmTrackTimer();
    app->mainVisibility = ID_MAIN_SHOW;
    ShowWindow(app->mainWindow, SW_SHOWNORMAL);
    UpdateWindow(app->mainWindow);
    if (!app->overlayWindow) {
        app->overlayWindow = CreateOverlay(app, app->mainWindow);
        ShowOverlay();
    }
    SetForegroundWindow(app->mainWindow);
    ArmTrackTimer();
}

static void SetInterval(int id)
{
    app->intervalIndex = id - ID_INTERVAL_250;
    DisarmTrackTimer();
    ArmTrackTimer();
}

static void SetZOrder(int id)
{
    app->zOrderChoice = id;
    ApplyZOrder();
}

LRESULT OnCommand(WPARAM wParam)
{
    const int id = LOWORD(wParam);
    // clang-format off
    switch (id) {
    case ID_HIDE:           HideMainOnly(); break;
    case ID_EXIT:           SendMessageA(app->mainWindow, WM_CLOSE, 0, 0); break;
    case ID_ABOUT:          ShowAbout(); break;
    case ID_MAIN_HIDE:      HideToTray(); break;
    case ID_MAIN_SHOW:      ShowFromTray(); break;
    case ID_MODE_FOLLOW:    OnModeFollow(); break;
    case ID_MODE_FIXED:     OnModeFixed(); break;
    case ID_BORDER_1:
    case ID_BORDER_2:       app->borderChoice = id; break;
    case ID_INTERVAL_250:
    case ID_INTERVAL_500:
    case ID_INTERVAL_1000:  SetInterval(id); break;
    case ID_ZORDER_NORMAL:
    case ID_ZORDER_TOPMOST: SetZOrder(id); break;
    case ID_COPY_ROWS:      OnCopyRows(app->listView); break;
    default:                break;
    }
    // clang-format on
    return 0;
}
