// The visible bounds of a window for the red frame: the desktop window
// manager's extended frame bounds for top-level windows (dwmapi, loaded at run
// time so that systems without it still start), the window rectangle otherwise.
#include "platform/window_system.h"

#include "platform/system_proc.h"

#include <dwmapi.h>

namespace ws {

typedef HRESULT(WINAPI* GetWindowAttributeFn)(HWND, DWORD, void*, DWORD);

bool DwmFrameBounds(HWND window, RECT* bounds)
{
    static bool loaded;
    static GetWindowAttributeFn getWindowAttribute;
    if (!loaded) {
        getWindowAttribute =
            ProcIn<GetWindowAttributeFn>(LoadSystemModule("dwmapi.dll"), "DwmGetWindowAttribute");
        loaded = true;
    }
    // Without composition (or for a window it does not compose) the call fails.
    return getWindowAttribute && SUCCEEDED(getWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS,
                                                              bounds, sizeof *bounds));
}

FrameBoundsSource frameBoundsSource = DwmFrameBounds;

// A maximised window reaches past its monitor by its borders, so that its
// frame would be drawn off the screen.
static void KeepOnMonitor(HWND window, RECT* rect)
{
    MONITORINFO monitor = {};
    monitor.cbSize      = sizeof monitor;
    if (::GetMonitorInfoA(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor))
        ::IntersectRect(rect, rect, &monitor.rcMonitor);
}

BOOL GetVisibleRect(HWND window, RECT* rect)
{
    if (GetRoot(window) != window) return ws::GetWindowRect(window, rect);
    if (!(frameBoundsSource && frameBoundsSource(window, rect)) && !ws::GetWindowRect(window, rect))
        return FALSE;
    if (::IsZoomed(window)) KeepOnMonitor(window, rect);
    return TRUE;
}

} // namespace ws
