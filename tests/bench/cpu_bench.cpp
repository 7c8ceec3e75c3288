// CPU and posted-input latency of the real Tolvane.exe while it sits open,
// for tools/bench.sh: fixture windows on threads of this process, the cursor
// rested on them, CPU times read from /proc/PID/stat through Wine's Z: drive
// (user32 windows and messages, kernel32 files).
//
// Arguments: the Linux process ids of the tool (started by the script), the
// Wine server and the X server, and the seconds each measurement lasts.
// Prints one line per situation: "cpu KEY TOOL SERVER X" in per cent of one
// core, and "latency KEY P50 P90 SAMPLES" in milliseconds. The last situation
// is the typical tree while another program posts WM_TIMER for the tool's
// timer a hundred times a second.
#include "bench_trees.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

double frequency;

double Now()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / frequency;
}

void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// --- CPU time of a Linux process -------------------------------------------

// Linux reports process times in clock ticks of 1/100 s (USER_HZ) on every
// architecture Wine runs on.
constexpr double TICKS_PER_SECOND = 100.0;

// User and system time of the process so far, in seconds; -1 when it cannot
// be read.
double CpuSeconds(unsigned long pid)
{
    char path[64];
    snprintf(path, sizeof path, "Z:\\proc\\%lu\\stat", pid);
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    char text[1024] = {};
    DWORD read      = 0;
    ReadFile(file, text, sizeof text - 1, &read, nullptr);
    CloseHandle(file);
    // The command name, field 2, is in parentheses and may hold spaces;
    // utime and stime are fields 14 and 15.
    const char* field = strrchr(text, ')');
    if (!field) return -1;
    for (int number = 2; number < 14 && field; ++number) field = strchr(field + 1, ' ');
    if (!field) return -1;
    char* end                = nullptr;
    const double userTicks   = strtod(field + 1, &end);
    const double systemTicks = strtod(end, nullptr);
    return (userTicks + systemTicks) / TICKS_PER_SECOND;
}

struct Processes {
    unsigned long tool, server, x;
};

struct Usage {
    double tool, server, x; // per cent of one core
};

Usage Measure(const Processes& p, double seconds)
{
    const double t0    = Now();
    const double tool0 = CpuSeconds(p.tool), server0 = CpuSeconds(p.server), x0 = CpuSeconds(p.x);
    Sleep((DWORD)(seconds * 1000));
    const double tool1 = CpuSeconds(p.tool), server1 = CpuSeconds(p.server), x1 = CpuSeconds(p.x);
    const double wall = Now() - t0;
    return {(tool1 - tool0) * 100 / wall, (server1 - server0) * 100 / wall, (x1 - x0) * 100 / wall};
}

// After the fixtures are built the window server stays busy for some seconds;
// the measurements start once a second passes with the server quiet.
void WaitQuiet(const Processes& p)
{
    const double start = Now();
    while (Measure(p, 1.0).server > 3.0 && Now() - start < 60) {
    }
    printf("the window server was quiet after %.0f s\n", Now() - start);
}

// --- the slow chain ----------------------------------------------------------

constexpr int slowLevels     = 20;
constexpr DWORD slowAnswerMs = 90; // under the tool's text timeout of 100 ms
constexpr RECT slowRect      = {460, 560, 760, 760};
constexpr int slowInset      = 4;
const char slowClass[]       = "BenchSlowWindow";

// A window of a busy program that gets to its messages only every 90 ms.
LRESULT CALLBACK SlowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_GETTEXT) Sleep(slowAnswerMs);
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND BuildSlowChain()
{
    WNDCLASSA wc     = {};
    wc.lpfnWndProc   = SlowProc;
    wc.hInstance     = GetModuleHandleA(nullptr);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = slowClass;
    RegisterClassA(&wc);
    HWND level =
        CreateWindowExA(0, slowClass, "slow 0", WS_POPUP | WS_VISIBLE | WS_BORDER, slowRect.left,
                        slowRect.top, slowRect.right - slowRect.left,
                        slowRect.bottom - slowRect.top, nullptr, nullptr, wc.hInstance, nullptr);
    RECT client;
    for (int depth = 1; depth < slowLevels; ++depth) {
        GetClientRect(level, &client);
        char text[32];
        snprintf(text, sizeof text, "slow %d", depth);
        level =
            CreateWindowExA(0, slowClass, text, WS_CHILD | WS_VISIBLE | WS_BORDER, slowInset,
                            slowInset, client.right - 2 * slowInset, client.bottom - 2 * slowInset,
                            level, nullptr, wc.hInstance, nullptr);
    }
    return level;
}

// --- fixture threads ---------------------------------------------------------

struct Fixture {
    void (*build)(Fixture* self);
    HANDLE ready;
    HWND innermost;
};

DWORD WINAPI FixtureMain(void* param)
{
    Fixture* fixture = (Fixture*)param;
    fixture->build(fixture);
    SetEvent(fixture->ready);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}

DWORD StartFixture(Fixture* fixture)
{
    fixture->ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD thread   = 0;
    CloseHandle(CreateThread(nullptr, 0, FixtureMain, fixture, 0, &thread));
    WaitForSingleObject(fixture->ready, 120000);
    return thread;
}

// --- the tool ----------------------------------------------------------------

HWND FindTool()
{
    for (int i = 0; i < 600; ++i) {
        HWND main        = FindWindowA("Tolvane", "Tolvane");
        char status[260] = "";
        HWND bar = main ? FindWindowExA(main, nullptr, "msctls_statusbar32", nullptr) : nullptr;
        DWORD_PTR length = 0;
        if (bar &&
            SendMessageTimeoutA(bar, WM_GETTEXT, sizeof status, (LPARAM)status, SMTO_ABORTIFHUNG,
                                2000, &length) &&
            status[0])
            return main;
        Sleep(100);
    }
    return nullptr;
}

// Waits until the tool's thread has taken everything posted to it so far.
void Sync(HWND main)
{
    DWORD_PTR result = 0;
    for (int round = 0; round < 2; ++round) {
        SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);
        Sleep(30);
    }
}

// Rests the cursor on the point and gives the tool a few ticks to settle.
void RestCursor(POINT at)
{
    SetCursorPos(at.x, at.y);
    Sleep(1500);
}

POINT CentreOf(HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// How long posted input waits: EM_SETSEL posted to the wParam field on a
// fixed schedule, whatever the tool is doing, each with a caret of its own;
// a sent EM_GETSEL, answered even while a tick waits for a window's text,
// shows which posts the tool's thread has taken from its queue (in order).
constexpr DWORD postEveryMs = 37; // no divisor of the tick's interval
constexpr int carets        = 99; // more than the posts a tick can hold up

std::vector<double> PostedInputLatencies(HWND main, double seconds)
{
    HWND field = GetDlgItem(main, 1154);
    char text[carets + 2];
    memset(text, 'x', carets + 1);
    text[carets + 1] = '\0';
    DWORD_PTR result = 0;
    SendMessageTimeoutA(field, WM_SETTEXT, 0, (LPARAM)text, SMTO_NORMAL, 10000, &result);
    SendMessageTimeoutA(field, EM_SETSEL, 0, 0, SMTO_NORMAL, 10000, &result);

    std::vector<double> posted, latencies;
    const double start = Now();
    while (Now() - start < seconds || latencies.size() < posted.size()) {
        const double now = Now();
        if (now - start < seconds && (now - start) * 1000 >= posted.size() * postEveryMs) {
            const int caret = 1 + (int)posted.size() % carets;
            PostMessageA(field, EM_SETSEL, caret, caret);
            posted.push_back(now);
        }
        DWORD_PTR selection = 0;
        SendMessageTimeoutA(field, EM_GETSEL, 0, 0, SMTO_NORMAL, 10000, &selection);
        // The latest post taken has this caret; every post before it is taken too.
        for (size_t i = posted.size(); i > latencies.size(); --i) {
            if (1 + (int)(i - 1) % carets != (int)LOWORD(selection)) continue;
            const double taken = Now();
            while (latencies.size() < i)
                latencies.push_back((taken - posted[latencies.size()]) * 1000);
            break;
        }
        Sleep(2);
    }
    return latencies;
}

double Percentile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    return values[(size_t)(q * (values.size() - 1) + 0.5)];
}

void PrintUsage(const char* key, const Usage& u)
{
    printf("cpu %s %.2f %.2f %.2f\n", key, u.tool, u.server, u.x);
    fflush(stdout);
}

// Another program's WM_TIMER for the tool's timer, posted a hundred times a
// second until told to stop.
struct TimerStorm {
    HWND main;
    volatile LONG stop;
};

DWORD WINAPI PostTimers(void* param)
{
    TimerStorm* storm = (TimerStorm*)param;
    while (!storm->stop) {
        PostMessageA(storm->main, WM_TIMER, 275, 0);
        Sleep(10);
    }
    return 0;
}

void BuildTrees(Fixture*) { BuildBenchTrees(GetModuleHandleA(nullptr)); }
void BuildSlow(Fixture* self) { self->innermost = BuildSlowChain(); }

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: cpu_bench TOOL_PID SERVER_PID X_PID SECONDS\n");
        return 2;
    }
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    frequency                 = (double)f.QuadPart;
    const Processes processes = {strtoul(argv[1], nullptr, 10), strtoul(argv[2], nullptr, 10),
                                 strtoul(argv[3], nullptr, 10)};
    const double seconds      = atof(argv[4]);
    if (CpuSeconds(processes.tool) < 0) {
        fprintf(stderr, "cannot read /proc/%lu/stat\n", processes.tool);
        return 1;
    }

    Fixture trees = {BuildTrees, nullptr, nullptr};
    Fixture slow  = {BuildSlow, nullptr, nullptr};
    BenchTrees found;
    const bool built = FindBenchTrees(StartFixture(&trees), &found);
    StartFixture(&slow);
    if (!built || !slow.innermost) {
        fprintf(stderr, "the fixture windows were not built\n");
        return 1;
    }
    HWND main = FindTool();
    if (!main) {
        fprintf(stderr, "Tolvane did not start\n");
        return 1;
    }
    // The main window in the top left corner, clear of every fixture.
    SetWindowPos(main, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

    RestCursor(found.typicalPoint);
    WaitQuiet(processes);
    PrintUsage("typical-shown", Measure(processes, seconds));

    PostMessageA(main, WM_COMMAND, 1027, 0); // hides the main window and closes the overlay
    Sync(main);
    RestCursor(found.typicalPoint);
    PrintUsage("typical-hidden", Measure(processes, seconds));
    PostMessageA(main, WM_COMMAND, 1028, 0);
    Sync(main);

    RestCursor(found.widePoint);
    PrintUsage("wide-shown", Measure(processes, seconds));

    RestCursor(CentreOf(slow.innermost));
    const std::vector<double> latencies = PostedInputLatencies(main, seconds * 2);
    printf("latency slow-chain %.0f %.0f %u\n", Percentile(latencies, 0.5),
           Percentile(latencies, 0.9), (unsigned)latencies.size());
    fflush(stdout);

    RestCursor(found.typicalPoint);
    TimerStorm storm   = {main, 0};
    HANDLE stormThread = CreateThread(nullptr, 0, PostTimers, &storm, 0, nullptr);
    PrintUsage("storm", Measure(processes, seconds));
    const std::vector<double> stormLatencies = PostedInputLatencies(main, seconds);
    storm.stop                               = 1;
    WaitForSingleObject(stormThread, 5000);
    CloseHandle(stormThread);
    printf("latency storm %.0f %.0f %u\n", Percentile(stormLatencies, 0.5),
           Percentile(stormLatencies, 0.9), (unsigned)stormLatencies.size());
    fflush(stdout);

    PostMessageA(main, WM_CLOSE, 0, 0);
    Pump();
    return 0;
}
