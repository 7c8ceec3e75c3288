// Process entry: the application state, the UI font, the main window class,
// the message loop and shutdown (user32, gdi32, comctl32).
#include "app/dpi.h"
#include "app/main_window.h"
#include "app/message_source.h"
#include "inspect/overlay.h"

#include <commctrl.h>
#include <cstring>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    AppState state;
    memset(&state, 0, sizeof state);
    state.instance = instance;

    InitCommonControls();

    state.uiFont = CreateUiFont(SystemDpi());

    RegisterMainClass(instance);
    HWND main = CreateMainWindow(&state);
    // Without its main window the tool has nothing to run: it ends at once,
    // with a code that says so, instead of waiting in a loop without windows.
    if (!main) {
        UnregisterClassA(MAIN_CLASS_NAME, instance);
        if (state.uiFont) DeleteObject(state.uiFont);
        return 1;
    }
    ShowWindow(main, SW_SHOWNORMAL);
    UpdateWindow(main);
    ShowOverlay();

    // Translated for the main window whichever of its controls has the focus.
    HACCEL shortcuts = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDA_MAIN));
    FilterModalLoops();
    MSG msg = {};
    // A quit while the main window exists was posted from outside; the filter drops it.
    while (GetMessageA(&msg, nullptr, 0, 0) || IsWindow(main)) {
        if (IsForgedPost(msg)) continue;
        if (TranslateAcceleratorA(main, shortcuts, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }

    UnregisterClassA(MAIN_CLASS_NAME, instance);
    if (state.uiFont) DeleteObject(state.uiFont);
    return (int)msg.wParam;
}
