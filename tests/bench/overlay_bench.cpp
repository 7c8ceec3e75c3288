// The overlay's cost on the desktop it runs on: the memory its panes take
// (the process's private bytes with and without them, beside the size of their
// surfaces) and the time of one paint, for a frame that moves on the primary,
// one that moves to another monitor, and one that rests; prints figures, no
// test (user32, gdi32, psapi, the performance counter, Linux's /proc through
// Wine). Arguments: the X server's Linux process id, the number of paints.
#include "in_process.h"

#include "inspect/overlay.h"
#include "platform/window_system.h"
#include "thread_settle.h"

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

double frequency;
int runs = 200;

double Now()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / frequency;
}

// A field of a Linux process's status in KB, through Wine's Z: drive ("self"
// is this process); -1 where there is no such file.
double StatusKb(const char* process, const char* field)
{
    char path[64], line[256];
    snprintf(path, sizeof path, "Z:\\proc\\%s\\status", process);
    FILE* status = fopen(path, "r");
    if (!status) return -1;
    double kb           = -1;
    const size_t length = strlen(field);
    while (fgets(line, sizeof line, status))
        if (strncmp(line, field, length) == 0 && line[length] == ':') kb = atof(line + length + 1);
    fclose(status);
    return kb;
}

// The platform's own view (the working set), the process's resident and
// data memory as Linux counts it, and the X server's resident memory.
struct Memory {
    double workingSetKb, residentKb, dataKb, serverKb;
};

const char* xServer = "";

Memory MemoryNow()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb                      = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return {counters.WorkingSetSize / 1024.0, StatusKb("self", "VmRSS"), StatusKb("self", "VmData"),
            *xServer ? StatusKb(xServer, "VmRSS") : -1};
}

// A frame on a window-sized rectangle near a monitor's top-left corner.
RECT On(const ws::Monitor& m, int shift)
{
    return {m.area.left + 100 + shift, m.area.top + 260, m.area.left + 400 + shift,
            m.area.top + 460};
}

void Paint(const RECT& frame)
{
    app.targetRect = frame;
    RepaintOverlay(RDW_INVALIDATE | RDW_UPDATENOW);
    PumpPending();
}

struct PaintCase {
    const char* name;
    int from, to; // monitor indices
    int shift;    // pixels the frame moves by on the way
};

// clang-format off
const PaintCase paintCases[] = {
    {"frame moves on the primary",         0, 0, 40},
    {"frame rests",                        0, 0, 0 },
    {"frame moves to the second monitor",  0, 1, 0 },
};
// clang-format on

void MeasurePaint(const PaintCase& c, const ws::Monitor* monitors, size_t count)
{
    if ((size_t)c.to >= count) return;
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const RECT frame   = i % 2 ? On(monitors[c.to], c.shift) : On(monitors[c.from], 0);
        const double start = Now();
        Paint(frame);
        ms.push_back((Now() - start) * 1000);
    }
    std::sort(ms.begin(), ms.end());
    printf("  %-36s median %7.3f ms   [p10 %7.3f .. p90 %7.3f]\n", c.name, ms[ms.size() / 2],
           ms[ms.size() / 10], ms[ms.size() * 9 / 10]);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1) xServer = argv[1];
    if (argc > 2) runs = std::max(2, atoi(argv[2]));
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    frequency = (double)f.QuadPart;

    HWND main = StartShownInProcessMainWindow();
    PumpPending();

    ws::Monitor monitors[ws::MONITOR_MAX];
    const size_t count = ws::DisplayMonitors(monitors, std::size(monitors));
    double surfaces    = 0;
    for (size_t i = 0; i < count; ++i) {
        const RECT& a = monitors[i].area;
        surfaces += (double)(a.right - a.left) * (a.bottom - a.top) * 4;
    }

    // Private bytes without the overlay and with it, framing a window, each
    // after the panes have settled.
    CloseOverlay();
    PumpPending();
    Sleep(300);
    PumpPending();
    const Memory without = MemoryNow();
    CreateOverlay();
    ShowOverlay();
    Paint(On(monitors[0], 0));
    Sleep(300);
    PumpPending();
    const Memory with = MemoryNow();

    printf("=== overlay on %u monitor%s, %d paints each ===\n", (unsigned)count,
           count == 1 ? "" : "s", runs);
    printf("  %-36s %7.0f KB\n", "panes' surfaces (32 bits a pixel)", surfaces / 1024);
    const double workingKb  = with.workingSetKb - without.workingSetKb;
    const double residentKb = with.residentKb - without.residentKb;
    const double dataKb     = with.dataKb - without.dataKb;
    const double serverKb   = with.serverKb - without.serverKb;
    printf("  %-36s %7.0f KB\n", "working set the panes add", workingKb);
    printf("  %-36s %7.0f KB\n", "resident memory they add (Linux)", residentKb);
    printf("  %-36s %7.0f KB\n", "data memory they add (Linux)", dataKb);
    printf("  %-36s %7.0f KB\n", "X server's resident memory added", serverKb);
    for (const PaintCase& c : paintCases) MeasurePaint(c, monitors, count);
    printf("overlay monitors %u surfaces_kb %.0f resident_kb %.0f data_kb %.0f x_kb %.0f\n",
           (unsigned)count, surfaces / 1024, residentKb, dataKb, serverKb);

    SendMessageA(main, WM_CLOSE, 0, 0);
    PumpPending();
    WaitForThreadsToSettle();
    return 0;
}
