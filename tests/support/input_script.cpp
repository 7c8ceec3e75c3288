// Plays real input given on the command line through the window system's
// input queue (SendInput), as a user's mouse and keyboard would: used by the
// screenshot script, whose X-level input would reach Wine's windows only
// through the window manager's focus handling.
//
//   input_script.exe move X Y | click X Y | rclick X Y | down | up | key VK | wait MS
//                    | select NAME | text ID TEXT ...
// "select" chooses a message name in the running tool's "Msg" list, as the
// drop-down list would; "text" puts TEXT into the tool's control of that id,
// as typing it would.
#include "driver.h"
#include "thread_settle.h"

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* verb = argv[i];
        auto number      = [&]() { return i + 1 < argc ? atoi(argv[++i]) : 0; };
        if (strcmp(verb, "move") == 0) {
            const int x = number();
            drv::MoveCursor(x, number());
        } else if (strcmp(verb, "click") == 0) {
            const int x = number();
            drv::LeftClick(x, number());
        } else if (strcmp(verb, "rclick") == 0) {
            const int x = number();
            drv::RightClick(x, number());
        } else if (strcmp(verb, "down") == 0) {
            drv::LeftDown();
        } else if (strcmp(verb, "up") == 0) {
            drv::LeftUp();
        } else if (strcmp(verb, "key") == 0) {
            drv::PressKey((WORD)number());
        } else if (strcmp(verb, "select") == 0 && i + 1 < argc) {
            HWND combo = GetDlgItem(FindWindowA("Tolvane", "Tolvane"), 1136);
            SendMessageA(combo, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)argv[++i]);
        } else if (strcmp(verb, "text") == 0 && i + 2 < argc) {
            const int id = number();
            HWND field   = GetDlgItem(FindWindowA("Tolvane", "Tolvane"), id);
            SendMessageA(field, WM_SETTEXT, 0, (LPARAM)argv[++i]);
        } else if (strcmp(verb, "wait") == 0) {
            drv::Pump((DWORD)number());
        } else {
            return 2;
        }
    }
    WaitForThreadsToSettle();
    return 0;
}
