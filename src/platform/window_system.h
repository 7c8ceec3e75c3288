// The window-system seam: every query and delivery that inspection and
// dispatch make on windows of any process goes through these operations.
#pragma once

#include <windows.h>

#include <cstddef>

namespace ws {

inline BOOL GetCursorPos(POINT* point) { return ::GetCursorPos(point); }
inline HWND WindowFromPoint(POINT point) { return ::WindowFromPoint(point); }
inline HWND GetRoot(HWND window) { return ::GetAncestor(window, GA_ROOT); }
inline HWND GetParent(HWND window) { return ::GetAncestor(window, GA_PARENT); }
inline HWND GetDesktop() { return ::GetDesktopWindow(); }
inline BOOL IsWindow(HWND window) { return ::IsWindow(window); }

// Direct children in Z order, topmost first: FirstChild, then NextSibling
// until null (the order FindWindowExA(parent, previous, NULL, NULL) walks).
inline HWND FirstChild(HWND parent) { return ::GetWindow(parent, GW_CHILD); }
inline HWND NextSibling(HWND window) { return ::GetWindow(window, GW_HWNDNEXT); }

inline BOOL EnumChildWindows(HWND root, WNDENUMPROC callback, LPARAM data)
{
    return ::EnumChildWindows(root, callback, data);
}

// Other programs' class names and texts are read in UTF-16, as they are,
// whatever the system's ANSI code page holds.

// Class name into a buffer of `size` units; empty when the window is gone.
void GetClassName(HWND window, WCHAR* buffer, size_t size);

// Window text by WM_GETTEXT into a buffer of `size` units (at most
// WINDOW_TEXT_MAX), cut at the length the window answered and never between
// the halves of a surrogate pair; empty when the window is gone or does not
// answer within timeoutMs. Returns false on a timeout.
constexpr size_t WINDOW_TEXT_MAX = 260;
bool GetWindowText(HWND window, WCHAR* buffer, size_t size, UINT timeoutMs);

inline BOOL GetWindowRect(HWND window, RECT* rect) { return ::GetWindowRect(window, rect); }

// Where a top-level window's visible bounds come from: by default the desktop
// window manager's extended frame bounds, which leave out the invisible resize
// borders that GetWindowRect includes. A source answers false when it has no
// bounds for the window; a null source has none for any.
typedef bool (*FrameBoundsSource)(HWND window, RECT* bounds);
extern FrameBoundsSource frameBoundsSource;
bool DwmFrameBounds(HWND window, RECT* bounds);

// The rectangle the user sees as the window: for a top-level window its
// visible bounds where the source has them, else (and for every child window)
// its window rectangle. Of a maximised window, only what lies on its monitor.
BOOL GetVisibleRect(HWND window, RECT* rect);
inline LONG GetStyle(HWND window) { return ::GetWindowLongA(window, GWL_STYLE); }
inline LONG GetExStyle(HWND window) { return ::GetWindowLongA(window, GWL_EXSTYLE); }
inline BOOL PtInRect(const RECT* rect, POINT point) { return ::PtInRect(rect, point); }
inline DWORD GetWindowThread(HWND window) { return ::GetWindowThreadProcessId(window, nullptr); }
// The owning thread, and the owning process into `process`; 0 for both when the window is gone.
inline DWORD GetWindowThreadAndProcess(HWND window, DWORD* process)
{
    *process = 0;
    return ::GetWindowThreadProcessId(window, process);
}
BOOL GetGUIThreadInfo(DWORD thread, GUITHREADINFO* info);

// Synchronous delivery of the user's message, ended when the target hangs so
// that it cannot freeze the tool, and abandoned when the user presses Esc in
// the tool. Returns true with the target's answer; false with ERROR_TIMEOUT
// when the send was abandoned, or with the platform's error code (0 when it
// gives none) when the message could not be delivered.
bool SendUserMessage(HWND target, UINT code, WPARAM wParam, LPARAM lParam, LRESULT* result,
                     DWORD* failure);
constexpr UINT sendTimeoutMs = 5000;
// Ends the wait of a send in progress, and every later one at once, as Esc
// does: the tool is closing.
void AbandonWaits();
inline BOOL PostUserMessage(HWND target, UINT code, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessageA(target, code, wParam, lParam);
}

// The same in UTF-16 for a message whose lParam points into `*parcel`, a
// block of this process's heap. The platform copies it to another thread only
// within a synchronous send (and posts no such message:
// ERROR_MESSAGE_SYNC_ONLY), so a thread of the tool's own makes that send
// while the tool waits as above. When the wait is abandoned, *parcel becomes
// null: the block is the send's, freed once the platform is done with it.
// Otherwise it is the caller's again, with what the target wrote into it.
bool SendUserText(HWND target, UINT code, WPARAM wParam, LPARAM lParam, void** parcel,
                  LRESULT* result, DWORD* failure);
inline BOOL PostUserText(HWND target, UINT code, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessageW(target, code, wParam, lParam);
}

// The system's DPI, as a window gets it before it is placed on a monitor.
int SystemDpi();
// The DPI of a window's monitor where the platform reports one, else the system's.
int WindowDpi(HWND window);

// A monitor: where it lies on the virtual screen, in signed screen pixels,
// and the DPI of what is drawn on it.
struct Monitor {
    RECT area;
    int dpi;
};
constexpr size_t MONITOR_MAX = 16;

// Where the monitors come from: by default the platform's, the primary first
// and at least one. A source writes at most `max` and returns how many.
typedef size_t (*MonitorSource)(Monitor* monitors, size_t max);
extern MonitorSource monitorSource;
size_t DisplayMonitors(Monitor* monitors, size_t max);

inline HWND GetCapture() { return ::GetCapture(); }
inline HWND SetCapture(HWND window) { return ::SetCapture(window); }
inline BOOL ReleaseCapture() { return ::ReleaseCapture(); }

} // namespace ws
