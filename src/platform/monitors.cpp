// The display: the system's DPI and a window's, and the monitors for the
// overlay, where each lies on the virtual screen and its DPI (user32 monitor
// enumeration and DPI queries; shcore's per-monitor DPI; the calls newer
// systems have are looked up at run time, and without them everything
// follows the system DPI).
#include "platform/window_system.h"

#include "platform/system_proc.h"

namespace ws {

typedef UINT(WINAPI* DpiForSystemFn)();
typedef UINT(WINAPI* DpiForWindowFn)(HWND);

int SystemDpi()
{
    if (auto forSystem = LoadedProc<DpiForSystemFn>("user32.dll", "GetDpiForSystem"))
        return (int)forSystem();
    HDC screen    = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
    ::ReleaseDC(nullptr, screen);
    return dpi;
}

int WindowDpi(HWND window)
{
    if (auto forWindow = LoadedProc<DpiForWindowFn>("user32.dll", "GetDpiForWindow")) {
        if (UINT dpi = forWindow(window)) return (int)dpi;
    }
    return SystemDpi();
}

typedef HRESULT(WINAPI* DpiForMonitorFn)(HMONITOR, int, UINT*, UINT*);
constexpr int MDT_EFFECTIVE_DPI = 0;

struct MonitorList {
    Monitor* monitors;
    size_t max, count;
    DpiForMonitorFn dpiFor;
};

static BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, RECT*, LPARAM data)
{
    MonitorList* list = (MonitorList*)data;
    MONITORINFO info  = {};
    info.cbSize       = sizeof info;
    if (list->count == list->max || !::GetMonitorInfoA(monitor, &info)) return TRUE;
    UINT dpiX = 0, dpiY = 0;
    if (!list->dpiFor || FAILED(list->dpiFor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)) || !dpiX)
        dpiX = (UINT)SystemDpi();
    Monitor& added = list->monitors[list->count++];
    added          = {info.rcMonitor, (int)dpiX};
    if (info.dwFlags & MONITORINFOF_PRIMARY) {
        const Monitor first = list->monitors[0];
        list->monitors[0]   = added;
        added               = first;
    }
    return TRUE;
}

size_t DisplayMonitors(Monitor* monitors, size_t max)
{
    static bool loaded;
    static DpiForMonitorFn dpiFor;
    if (!loaded) {
        dpiFor = ProcIn<DpiForMonitorFn>(LoadSystemModule("shcore.dll"), "GetDpiForMonitor");
        loaded = true;
    }
    MonitorList list = {monitors, max, 0, dpiFor};
    ::EnumDisplayMonitors(nullptr, nullptr, AddMonitor, (LPARAM)&list);
    if (list.count == 0 && max > 0) {
        monitors[0] = {{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)},
                       SystemDpi()};
        list.count  = 1;
    }
    return list.count;
}

MonitorSource monitorSource = DisplayMonitors;

} // namespace ws
