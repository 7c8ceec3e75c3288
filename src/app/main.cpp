// Process entry: start-up, showing the main window and the overlay, the
// message loop with the keyboard shortcuts and the filter of posted messages,
// and shutdown (user32).
#include "app/main_window.h"
#include "core/message_source.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    // Without its main window the tool has nothing to run: it ends at once,
    // with a code that says so, instead of waiting in a loop without windows.
    HWND main = StartTool(instance);
    if (!main) return 1;
    ShowTool(main);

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
    EndTool();
    return (int)msg.wParam;
}
