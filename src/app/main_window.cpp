// The main window: its class, the fixed creation sequence that assembles the
// user interface, and the routing of its messages to the subsystems (user32).
#include "app/main_window.h"

#include "app/dpi.h"
#include "app/layout.h"
#include "app/menu_tray.h"
#include "app/message_source.h"
#include "dispatch/catalog.h"
#include "dispatch/pick_send.h"
#include "inspect/hierarchy.h"
#include "inspect/overlay.h"
#include "inspect/tick.h"
#include "platform/window_system.h"

#include <commctrl.h>

static AppState* app;

constexpr int MAIN_WIDTH  = 640;
constexpr int MAIN_HEIGHT = 200;

static_assert(sizeof(WNDCLASSEXA) == 48, "WNDCLASSEXA is 48 bytes on this platform");

AppState* MainAppState() { return app; }

ATOM RegisterMainClass(HINSTANCE instance)
{
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize      = sizeof windowClass;
    windowClass.style       = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MainWndProc;
    windowClass.hInstance   = instance;
    windowClass.hIcon = (HICON)LoadImageA(instance, MAKEINTRESOURCEA(IDI_TOLVANE), IMAGE_ICON, 0, 0,
                                          LR_SHARED | LR_DEFAULTSIZE);
    windowClass.hCursor =
        (HCURSOR)LoadImageA(nullptr, IDC_ARROW, IMAGE_CURSOR, 0, 0, LR_SHARED | LR_DEFAULTSIZE);
    windowClass.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = MAIN_CLASS_NAME;
    return RegisterClassExA(&windowClass);
}

// Until the window is on a monitor, its size follows the system's DPI.
HWND CreateMainWindow(AppState* state)
{
    SetLayoutDpi(SystemDpi());
    return CreateWindowExA(WS_EX_CONTROLPARENT, MAIN_CLASS_NAME, "Tolvane", WS_OVERLAPPEDWINDOW,
                           CW_USEDEFAULT, CW_USEDEFAULT, Scale(MAIN_WIDTH), Scale(MAIN_HEIGHT),
                           nullptr, nullptr, state->instance, state);
}

// A window that the platform put on a monitor of another DPI than the
// system's is laid out at its monitor's DPI from the start.
static void AdoptWindowDpi(HWND window)
{
    const int dpi = WindowDpi(window);
    if (dpi == LayoutDpi()) return;
    SetLayoutDpi(dpi);
    if (app->uiFont) DeleteObject(app->uiFont);
    app->uiFont = CreateUiFont(dpi);
    SetWindowPos(window, nullptr, 0, 0, Scale(MAIN_WIDTH), Scale(MAIN_HEIGHT),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The state is taken from the creation of the main window and never again.
static LRESULT OnCreate(HWND window, const CREATESTRUCTA* create)
{
    if (app) return 0;
    app                 = (AppState*)create->lpCreateParams;
    app->mainWindow     = window;
    app->borderChoice   = ID_BORDER_2;
    app->zOrderChoice   = ID_ZORDER_NORMAL;
    app->intervalIndex  = 0;
    app->pickMode       = ID_MODE_FOLLOW;
    app->mainVisibility = ID_MAIN_SHOW;
    AdoptWindowDpi(window);
    InitMenuTray(app);
    InitPickSend(app);

    AddTrayIcon();
    CreateStatusBarAndStrip(window, app);

    ComputeListHeight(window);
    RECT client;
    GetClientRect(window, &client);
    CreateHierarchyList(window, app, client.left, Scale(STRIP_HEIGHT), client.right - client.left,
                        listHeight);

    HWND combo = GetDlgItem(window, IDC_MSG);
    InsertListColumns();
    FillMessageCombo(combo);

    ApplyZOrder();
    app->listView = listView;
    ComputeMinimumSize(window);
    app->overlayWindow = CreateOverlay(app, window);
    SealWindows(window, tooltip);
    StartTracking(app);
    return 0;
}

// A close may come while a send waits (another program sends WM_CLOSE or the
// exit command): the send is abandoned, and the quit ends the tool.
static LRESULT OnDestroy()
{
    RemoveTrayIcon();
    ws::AbandonWaits();
    PostQuitMessage(0);
    return 0;
}

// Only a notification of the tool's own list is read.
static LRESULT OnNotify(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const NMHDR* header = (const NMHDR*)lParam;
    if (wParam == (WPARAM)GetDlgCtrlID(listView) && header && header->hwndFrom == listView &&
        header->code == (UINT)NM_CLICK)
        return OnListClick();
    return DefWindowProcA(window, message, wParam, lParam);
}

static LRESULT OnTimer(WPARAM id) { return id == TIMER_TRACK ? OnTrackTimer() : 0; }

static LRESULT OnClose(HWND window)
{
    RemoveTrayIcon();
    DestroyWindow(window);
    return 1;
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const IncomingMessage incoming(window, message, lParam);
    if (incoming.Forged()) return 0;
    // clang-format off
    switch (message) {
    case WM_CREATE:         return OnCreate(window, (const CREATESTRUCTA*)lParam);
    case WM_DESTROY:        return OnDestroy();
    case WM_SIZE:           return OnSize(window, listView);
    case WM_CLOSE:          return OnClose(window);
    case WM_GETMINMAXINFO:  return OnGetMinMaxInfo((MINMAXINFO*)lParam);
    case WM_NOTIFY:         return OnNotify(window, message, wParam, lParam);
    case WM_CONTEXTMENU:    return OnContextMenu(window, message, wParam, lParam);
    case WM_COMMAND:        return OnCommand(wParam);
    case WM_SYSCOMMAND:     return OnSysCommand(window, message, wParam, lParam);
    case WM_TIMER:          return OnTimer(wParam);
    case WM_MOUSEMOVE:      return OnPickMouseMove(lParam);
    case WM_LBUTTONUP:      return OnPickButtonUp(lParam);
    case WM_DPICHANGED:     return OnDpiChanged(window, app, LOWORD(wParam), (const RECT*)lParam);
    case WM_TRAY_CALLBACK:  return OnTrayCallback(lParam);
    default:                break;
    }
    // clang-format on
    if (message == taskbarCreatedMsg && taskbarCreatedMsg != 0) return OnTaskbarCreated();
    return DefWindowProcA(window, message, wParam, lParam);
}
