// Process entry: the application state, the UI font, the main window class,
// the message loop and shutdown (user32, gdi32, comctl32).
#include "app/main_window.h"

#include <commctrl.h>
#include <cstring>

// The record without its trailing padded-border-width field, so that the call
// also succeeds on systems older than the current header's default.
constexpr UINT NONCLIENT_METRICS_SIZE = 340;
static_assert(offsetof(NONCLIENTMETRICSA, iPaddedBorderWidth) == NONCLIENT_METRICS_SIZE,
              "NONCLIENTMETRICSA without iPaddedBorderWidth");

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    AppState state;
    memset(&state, 0, sizeof state);
    state.instance = instance;

    InitCommonControls();

    NONCLIENTMETRICSA metrics;
    memset(&metrics, 0, sizeof metrics);
    metrics.cbSize = NONCLIENT_METRICS_SIZE;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, NONCLIENT_METRICS_SIZE, &metrics, 0);
    state.uiFont = CreateFontIndirectA(&metrics.lfMessageFont);

    RegisterMainClass(instance);
    HWND main = CreateMainWindow(&state);
    ShowWindow(main, SW_SHOWNORMAL);
    UpdateWindow(main);
    ShowWindow(state.overlayWindow, SW_SHOWNORMAL);
    UpdateWindow(state.overlayWindow);

    // Translated for the main window whichever of its controls has the focus.
    HACCEL shortcuts = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDA_MAIN));
    MSG msg          = {};
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        if (TranslateAcceleratorA(main, shortcuts, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }

    UnregisterClassA(MAIN_CLASS_NAME, instance);
    if (state.uiFont) DeleteObject(state.uiFont);
    return (int)msg.wParam;
}
