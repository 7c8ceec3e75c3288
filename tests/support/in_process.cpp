// Creates the real main window inside a test or benchmark process through the
// tool's own start-up (user32).
#include "in_process.h"

#include "app/main_window.h"

HWND StartInProcessMainWindow()
{
    HWND main = StartTool(GetModuleHandleA(nullptr));
    KillTimer(main, TIMER_TRACK);
    return main;
}

HWND StartShownInProcessMainWindow()
{
    HWND main = StartInProcessMainWindow();
    ShowTool(main);
    return main;
}

void PumpPending()
{
    MSG msg;
    for (int i = 0; i < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}
