// The benchmark's fixture process: builds the three window trees, sets the
// event named on its command line, and pumps their messages until it is told
// to quit (user32, kernel32 events).
#include "bench_trees.h"
#include "thread_settle.h"

#include <commctrl.h>

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    InitCommonControls();
    BuildBenchTrees(GetModuleHandleA(nullptr));
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[1]);
    if (!ready) return 3;
    SetEvent(ready);
    CloseHandle(ready);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    WaitForThreadsToSettle();
    return 0;
}
