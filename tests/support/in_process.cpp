// Creates the real main window inside a test or benchmark process
// (comctl32 initialisation, the UI font, the window class, the creation
// sequence).
#include "in_process.h"

#include "app/dpi.h"
#include "app/main_window.h"

#include <commctrl.h>
#include <cstring>

HWND StartInProcessMainWindow(AppState* state)
{
    memset(state, 0, sizeof *state);
    state->instance = GetModuleHandleA(nullptr);
    InitCommonControls();
    state->uiFont = CreateUiFont(SystemDpi());
    RegisterMainClass(state->instance);
    HWND main = CreateMainWindow(state);
    KillTimer(main, TIMER_TRACK);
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
