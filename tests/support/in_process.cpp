// Creates the real main window inside a test or benchmark process through the
// tool's own start-up, and plain target windows of that process (user32).
#include "in_process.h"

#include "app/main_window.h"

HWND StartInProcessMainWindow()
{
    HWND main = StartTool(GetModuleHandleA(nullptr));
    KillTimer(main, TIMER_TRACK);
    return main;
}

HWND CreateInProcessTarget(const char* className, WNDPROC procedure)
{
    WNDCLASSA targetClass     = {};
    targetClass.lpfnWndProc   = procedure;
    targetClass.hInstance     = GetModuleHandleA(nullptr);
    targetClass.lpszClassName = className;
    RegisterClassA(&targetClass);
    return CreateWindowExA(0, className, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           targetClass.hInstance, nullptr);
}

void PumpPending()
{
    MSG msg;
    for (int i = 0; i < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}
