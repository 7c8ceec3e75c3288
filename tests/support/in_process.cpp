// Creates the real main window inside a test or benchmark process
// (comctl32 initialisation, the window class, the creation sequence).
#include "in_process.h"

#include "app/main_window.h"

#include <commctrl.h>
#include <cstring>

HWND StartInProcessMainWindow(AppState* state)
{
    memset(state, 0, sizeof *state);
    state->instance = GetModuleHandleA(nullptr);
    InitCommonControls();
    RegisterMainClass(state->instance);
    HWND main = CreateMainWindow(state);
    KillTimer(main, TIMER_TRACK);
    return main;
}
