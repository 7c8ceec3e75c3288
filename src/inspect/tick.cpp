// The tracking tick on timer 275 of the main window: when it is due, point,
// hit test, GUI thread focus, frame rectangle, list refresh, status text and
// overlay repaint (user32 timers, key state and queries through the
// window-system seam).
#include "inspect/tick.h"

#include "core/text.h"
#include "inspect/hierarchy.h"
#include "inspect/overlay.h"
#include "platform/clock.h"
#include "platform/window_system.h"

#include <cwchar>

// A refresh that took more than a third of the interval (a window of
// thousands of children) spaces out the next tick to three times its length,
// so that such a tree keeps the tool and the window server busy at most a
// quarter of the time; the refreshes of usual trees take a few milliseconds
// and leave the interval as chosen.
static DWORD refreshMs;
// The armed tick is due `armedDelay` ms after `armedAt`.
static LARGE_INTEGER armedAt;
static DWORD armedDelay;

void ArmTrackTimer()
{
    const DWORD interval = (DWORD)CurrentInterval().ms;
    armedDelay           = 3 * refreshMs > interval ? 3 * refreshMs : interval;
    armedAt              = ClockNow();
    SetTimer(app.mainWindow, TIMER_TRACK, armedDelay, nullptr);
}
void DisarmTrackTimer() { KillTimer(app.mainWindow, TIMER_TRACK); }

static HWND FocusWindowOf(HWND hit)
{
    HWND root = ws::GetRoot(hit);
    GUITHREADINFO info;
    ws::GetGUIThreadInfo(ws::GetWindowThread(root), &info);
    return info.hwndActive ? info.hwndFocus : root;
}

// Most ticks find the cursor where it was: the status bar is written, and so
// redrawn, only when the text it shows differs.
static void ShowStatus(const char* text)
{
    WCHAR next[FIELD_LEN], shown[FIELD_LEN];
    WidenToolText(text, next, FIELD_LEN);
    shown[0] = 0;
    GetWindowTextW(app.statusBar, shown, FIELD_LEN);
    if (wcscmp(shown, next) != 0) SetWindowTextW(app.statusBar, next);
}

static void InspectPoint()
{
    HWND hit = ws::WindowFromPoint(app.point);
    if (IsOverlayPane(hit)) return;
    app.focusWindow = FocusWindowOf(hit);
    // Nothing there, or the bare desktop: no frame rather than a stale one or
    // one around the whole screen.
    SetRectEmpty(&app.targetRect);
    if (hit && hit != ws::GetDesktop()) ws::GetVisibleRect(hit, &app.targetRect);
    RefreshHierarchy(hit);

    char status[FIELD_LEN];
    FormatField(status, "CursorPos X=%d,Y=%d  更新間隔=%s", (int)app.point.x, (int)app.point.y,
                CurrentInterval().label);
    ShowStatus(status);
    if (app.mainVisibility == ID_MAIN_SHOW) RepaintOverlay(RDW_INVALIDATE | RDW_UPDATENOW);
}

// While the user moves or sizes the main window, the ticks pause: the timer
// stays armed and its ticks do nothing. The platform's own state says so,
// which no message from outside can change.
static bool InMoveSizeLoop()
{
    GUITHREADINFO info = {};
    info.cbSize        = sizeof info;
    return GetGUIThreadInfo(GetCurrentThreadId(), &info) && (info.flags & GUI_INMOVESIZE);
}

// In follow mode a Ctrl or Shift held down keeps what is shown, so that the
// user can take the mouse to the tool and copy it. The key counts whichever
// program has the keyboard.
static bool KeyKeepsShown()
{
    return app.pickMode == ID_MODE_FOLLOW &&
           (GetAsyncKeyState(VK_CONTROL) < 0 || GetAsyncKeyState(VK_SHIFT) < 0);
}

// A tick held by a wait does nothing: the outer tick re-arms the timer when it
// ends, and a send's wait takes no posted timer messages.
LRESULT OnTrackTick()
{
    if (TicksHeld() || InMoveSizeLoop()) return 0;
    HoldTicks();
    DisarmTrackTimer();
    const LARGE_INTEGER start = ClockNow();
    if (app.pickMode == ID_MODE_FOLLOW) ws::GetCursorPos(&app.point);
    if (!KeyKeepsShown()) InspectPoint();
    refreshMs = MsSince(start);
    ArmTrackTimer();
    ReleaseTicks();
    return 0;
}

// Any thread may post or send a WM_TIMER; one that comes before the tick is
// due only makes sure the timer still fires then, should the platform's timer
// itself have come a little early by this clock.
LRESULT OnTrackTimer()
{
    if (TicksHeld()) return 0;
    const LONG early = (LONG)armedDelay - (LONG)MsSince(armedAt);
    if (early <= 0) return OnTrackTick();
    SetTimer(app.mainWindow, TIMER_TRACK, (UINT)early, nullptr);
    return 0;
}
