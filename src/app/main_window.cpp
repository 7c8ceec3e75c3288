// The main window: the tool's start-up and end, its class, the fixed creation
// sequence that assembles the user interface, and the routing of its messages
// to the subsystems (user32, comctl32 initialisation).
#include "app/main_window.h"

#include "app/layout.h"
#include "app/menu_tray.h"
#include "core/dpi.h"
#include "core/message_source.h"
#include "dispatch/catalog.h"
#include "dispatch/pick_send.h"
#include "inspect/hierarchy.h"
#include "inspect/overlay.h"
#include "inspect/tick.h"
#include "platform/window_system.h"

#include <commctrl.h>
#include <cstring>

constexpr int MAIN_WIDTH  = 640;
constexpr int MAIN_HEIGHT = 200;

// Twelve four-byte fields make 48, so this holds for a 32-bit build only; with 64-bit pointers the
// record has 80 bytes and compilation stops here.
static_assert(sizeof(WNDCLASSEXA) == 48, "WNDCLASSEXA is 48 bytes on this platform");

static ATOM RegisterMainClass(HINSTANCE instance)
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

// Until the window is on a monitor, its size and font follow the system's DPI.
HWND StartTool(HINSTANCE instance)
{
    memset(&app, 0, sizeof app);
    app.instance = instance;
    InitCommonControls();
    SetLayoutDpi(ws::SystemDpi());
    UseFontForDpi(ws::SystemDpi());
    RegisterMainClass(instance);
    HWND main = CreateWindowExA(
        WS_EX_CONTROLPARENT, MAIN_CLASS_NAME, "Tolvane", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
        CW_USEDEFAULT, Scale(MAIN_WIDTH), Scale(MAIN_HEIGHT), nullptr, nullptr, instance, &app);
    if (!main) EndTool();
    return main;
}

void ShowTool(HWND main)
{
    ShowWindow(main, SW_SHOWNORMAL);
    UpdateWindow(main);
    ShowOverlay();
}

void EndTool()
{
    UnregisterClassA(MAIN_CLASS_NAME, app.instance);
    DeleteUiFont();
}

// A window that the platform put on a monitor of another DPI than the
// system's is laid out at its monitor's DPI from the start.
static void AdoptWindowDpi(HWND window)
{
    const int dpi = ws::WindowDpi(window);
    if (dpi == LayoutDpi()) return;
    SetLayoutDpi(dpi);
    UseFontForDpi(dpi);
    SetWindowPos(window, nullptr, 0, 0, Scale(MAIN_WIDTH), Scale(MAIN_HEIGHT),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The creation is the tool's own only with the one state as its parameter,
// and only once.
static LRESULT OnCreate(HWND window, const CREATESTRUCTA* create)
{
    if (create->lpCreateParams != &app || app.mainWindow) return 0;
    app.mainWindow     = window;
    app.borderChoice   = ID_BORDER_2;
    app.zOrderChoice   = ID_ZORDER_NORMAL;
    app.intervalIndex  = 0;
    app.pickMode       = ID_MODE_FOLLOW;
    app.mainVisibility = ID_MAIN_SHOW;
    AdoptWindowDpi(window);

    AddTrayIcon();
    CreateStatusBarAndStrip(window);
    PlaceHierarchyList(window);
    InsertListColumns();
    FillMessageCombo(GetDlgItem(window, IDC_MSG));
    ApplyZOrder();
    ComputeMinimumSize(window);
    app.overlayWindow = CreateOverlay();
    SealWindows();
    ArmTrackTimer();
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

// Only a click in the tool's own list arms a pick.
static LRESULT OnNotify(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const NMHDR* header = (const NMHDR*)lParam;
    if (wParam != (WPARAM)GetDlgCtrlID(app.listView) || !header ||
        header->hwndFrom != app.listView || header->code != (UINT)NM_CLICK)
        return DefWindowProcA(window, message, wParam, lParam);
    if (ArmPick()) RepaintOverlay(RDW_INVALIDATE);
    return 1;
}

static LRESULT OnTimer(WPARAM id) { return id == TIMER_TRACK ? OnTrackTimer() : 0; }

static LRESULT OnClose()
{
    CloseMainWindow();
    return 1;
}

// The ring follows the pick point.
static LRESULT OnMouseMove(LPARAM position)
{
    if (MovePick(position)) RepaintOverlay(RDW_INVALIDATE);
    return 0;
}

// The pick ends and its ring goes.
static LRESULT OnButtonUp(LPARAM position)
{
    if (EndPick(position)) RepaintOverlay(RDW_INVALIDATE);
    return 0;
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const IncomingMessage incoming(window, message, lParam);
    if (incoming.Forged()) return 0;
    // clang-format off
    switch (message) {
    case WM_CREATE:         return OnCreate(window, (const CREATESTRUCTA*)lParam);
    case WM_DESTROY:        return OnDestroy();
    case WM_SIZE:           return OnSize(window);
    case WM_CLOSE:          return OnClose();
    case WM_GETMINMAXINFO:  return OnGetMinMaxInfo((MINMAXINFO*)lParam);
    case WM_NOTIFY:         return OnNotify(window, message, wParam, lParam);
    case WM_CONTEXTMENU:    return OnContextMenu(window, message, wParam, lParam);
    case WM_COMMAND:        return OnCommand(wParam);
    case WM_SYSCOMMAND:     return OnSysCommand(window, message, wParam, lParam);
    case WM_TIMER:          return OnTimer(wParam);
    case WM_MOUSEMOVE:      return OnMouseMove(lParam);
    case WM_LBUTTONUP:      return OnButtonUp(lParam);
    case WM_DPICHANGED:     return OnDpiChanged(window, LOWORD(wParam), (const RECT*)lParam);
    case WM_TRAY_CALLBACK:  return OnTrayCallback(lParam);
    default:                break;
    }
    // clang-format on
    if (IsTaskbarCreated(message)) return OnTaskbarCreated();
    return DefWindowProcA(window, message, wParam, lParam);
}
