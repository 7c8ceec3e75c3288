// Benchmark of the list rebuild and the tracking tick: the real main window in
// this process, the fixture window trees first in a fixture process of their
// own (every query a round trip to the window server, as for the programs
// users inspect), then on a second, pumping thread of this process (so that
// WM_GETTEXT crosses threads); timings by QueryPerformanceCounter against a
// lower bound and against a rebuild that reads every class name, measured in
// the same run.
#include "app/layout.h"
#include "app/main_window.h"
#include "bench_trees.h"
#include "in_process.h"
#include "inspect/class_cache.h"
#include "inspect/hierarchy.h"
#include "inspect/tick.h"
#include "thread_settle.h"

#include <commctrl.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

int runs = 50; // or the first argument

void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Pumps until `event` is set; false when `process` (if any) ends first or a
// minute passes.
bool WaitPumping(HANDLE event, HANDLE process = nullptr)
{
    HANDLE handles[]  = {event, process};
    const DWORD count = process ? 2 : 1;
    for (;;) {
        const DWORD woken = MsgWaitForMultipleObjects(count, handles, FALSE, 60000, QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0) return true;
        if (woken != WAIT_OBJECT_0 + count) return false;
        Pump();
    }
}

double frequency;

double Now()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / frequency;
}

// Seconds that `step` takes.
template <typename Step> double Time(Step step)
{
    const double start = Now();
    step();
    return Now() - start;
}

// --- what the list shows --------------------------------------------------

// In UTF-16, as the list holds the rows.
struct ShownRow {
    HWND window;
    std::wstring columns[4];
    int check;
};

std::vector<ShownRow> ReadList()
{
    std::vector<ShownRow> shown;
    const int count = (int)SendMessageA(app.listView, LVM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
        ShownRow row;
        for (int sub = 0; sub < 4; ++sub) {
            wchar_t text[FIELD_LEN] = {};
            LVITEMW item            = {};
            item.iSubItem           = sub;
            item.pszText            = text;
            item.cchTextMax         = FIELD_LEN;
            SendMessageA(app.listView, LVM_GETITEMTEXTW, i, (LPARAM)&item);
            row.columns[sub] = text;
        }
        row.window = (HWND)(UINT_PTR)wcstoul(row.columns[1].c_str(), nullptr, 16);
        row.check  = (int)(SendMessageA(app.listView, LVM_GETITEMSTATE, i, LVIS_STATEIMAGEMASK) >> 12);
        shown.push_back(row);
    }
    return shown;
}

// Handles differ from run to run of the program; the texts name the windows.
unsigned Digest(const std::vector<ShownRow>& shown)
{
    unsigned hash = 2166136261u;
    for (const ShownRow& row : shown) {
        std::wstring line = row.columns[0] + L'\t' + row.columns[2] + L'\t' + row.columns[3] +
                            L'\t' + std::to_wstring(row.check) + L'\n';
        for (wchar_t c : line) hash = (hash ^ (unsigned)c) * 16777619u;
    }
    return hash;
}

bool SameRows(const std::vector<ShownRow>& a, const std::vector<ShownRow>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].check != b[i].check) return false;
        for (int sub = 0; sub < 4; ++sub)
            if (a[i].columns[sub] != b[i].columns[sub]) return false;
    }
    return true;
}

// --- the lower bound ------------------------------------------------------

struct ClassReads {
    bool read;
    int met;
};

BOOL CALLBACK MeetChildProc(HWND child, LPARAM data)
{
    ClassReads* reads            = (ClassReads*)data;
    wchar_t className[FIELD_LEN] = L"x";
    if (reads->read) GetClassNameW(child, className, FIELD_LEN);
    reads->met += className[0] != L'\0';
    return TRUE;
}

// What any rebuild of these rows must do at least: meet every window of the
// root once, ask each listed window for its text once, and put the rows into
// the list, drawn once when complete. A steady tick needs no class name; the
// in-process table keeps the bound it has always had, with every class name
// read. Returns the three parts' times.
struct LowerParts {
    double enumeration, texts, list;
};

LowerParts LowerBound(HWND root, const std::vector<ShownRow>& shown, bool readClasses)
{
    LowerParts parts;
    ClassReads reads  = {readClasses, 0};
    parts.enumeration = Time([&] { EnumChildWindows(root, MeetChildProc, (LPARAM)&reads); });
    parts.texts       = Time([&] {
        wchar_t text[FIELD_LEN];
        for (const ShownRow& row : shown) {
            DWORD_PTR length = 0;
            SendMessageTimeoutW(row.window, WM_GETTEXT, FIELD_LEN, (LPARAM)text, SMTO_ABORTIFHUNG,
                                      100, &length);
        }
    });
    parts.list        = Time([&] {
        SendMessageA(app.listView, WM_SETREDRAW, FALSE, 0);
        SendMessageA(app.listView, LVM_DELETEALLITEMS, 0, 0);
        for (size_t i = 0; i < shown.size(); ++i) {
            LVITEMW item    = {};
            item.mask       = LVIF_TEXT | LVIF_STATE;
            item.iItem      = (int)i;
            item.pszText    = const_cast<wchar_t*>(shown[i].columns[0].c_str());
            item.state      = INDEXTOSTATEIMAGEMASK(shown[i].check);
            item.stateMask  = LVIS_STATEIMAGEMASK;
            const int index = (int)SendMessageA(app.listView, LVM_INSERTITEMW, 0, (LPARAM)&item);
            for (int sub = 1; sub < 4; ++sub) {
                LVITEMW column  = {};
                column.mask     = LVIF_TEXT;
                column.iItem    = index;
                column.iSubItem = sub;
                column.pszText  = const_cast<wchar_t*>(shown[i].columns[sub].c_str());
                SendMessageA(app.listView, LVM_SETITEMW, 0, (LPARAM)&column);
            }
        }
        SendMessageA(app.listView, WM_SETREDRAW, TRUE, 0);
    });
    return parts;
}

// --- statistics and the table ---------------------------------------------

struct Figures {
    double median, low, high; // milliseconds; low and high are the 10th and 90th percentiles
};

Figures Summarise(std::vector<double> seconds)
{
    std::sort(seconds.begin(), seconds.end());
    auto at = [&](double q) { return seconds[(size_t)(q * (seconds.size() - 1) + 0.5)] * 1000; };
    return {at(0.5), at(0.1), at(0.9)};
}

void PrintFigures(const char* label, const std::vector<double>& seconds)
{
    const Figures f = Summarise(seconds);
    printf("  %-32s %9.3f ms   [%8.3f .. %8.3f]\n", label, f.median, f.low, f.high);
}

struct FixtureRun {
    const char* name;
    HWND root;
    POINT point;
};

struct Outcome {
    bool stable;
    double rebuildToLower, rebuildToToday;
};

Outcome Measure(AppState* app, const FixtureRun& fixture, bool lowerReadsClasses)
{
    SetCursorPos(fixture.point.x, fixture.point.y);
    app->pickMode = ID_MODE_FOLLOW;
    OnTrackTick();
    KillTimer(app->mainWindow, TIMER_TRACK);
    Pump();
    const std::vector<ShownRow> expected = ReadList();
    bool stable                          = true;
    auto check                           = [&] {
        stable = stable && SameRows(expected, ReadList());
        Pump();
    };

    std::vector<double> rebuild, tick, paint, today, lower, enumeration, texts, list;
    for (int run = 0; run < runs; ++run) {
        HWND hit = WindowFromPoint(fixture.point);
        rebuild.push_back(Time([&] { RefreshHierarchy(hit); }));
        check();

        tick.push_back(Time([&] { OnTrackTick(); }));
        KillTimer(app->mainWindow, TIMER_TRACK);
        paint.push_back(Time([&] { UpdateWindow(app->mainWindow); }));
        check();

        // Every class name read again, as every tick did before they were kept.
        today.push_back(Time([&] {
            ForgetClassNames();
            RefreshHierarchy(hit);
        }));
        check();

        LowerParts parts;
        lower.push_back(
            Time([&] { parts = LowerBound(fixture.root, expected, lowerReadsClasses); }));
        enumeration.push_back(parts.enumeration);
        texts.push_back(parts.texts);
        list.push_back(parts.list);
        Pump();
    }

    printf("%s: %u rows, digest %08x%s, point (%ld,%ld), %d runs; median [p10 .. p90]\n",
           fixture.name, (unsigned)expected.size(), Digest(expected),
           stable ? "" : " (ROWS CHANGED BETWEEN RUNS)", fixture.point.x, fixture.point.y, runs);
    PrintFigures("list rebuild", rebuild);
    PrintFigures("whole tick", tick);
    PrintFigures("list and status paint", paint);
    PrintFigures("rebuild reading every class", today);
    PrintFigures("lower bound", lower);
    PrintFigures("  of it: enumeration", enumeration);
    PrintFigures("  of it: WM_GETTEXT per row", texts);
    PrintFigures("  of it: list insertion", list);
    const double rebuildMedian = Summarise(rebuild).median;
    const Outcome outcome      = {stable, rebuildMedian / Summarise(lower).median,
                                  rebuildMedian / Summarise(today).median};
    printf("  %-32s %9.2f\n", "ratio rebuild / lower bound", outcome.rebuildToLower);
    printf("  %-32s %9.2f\n\n", "ratio rebuild / every class read", outcome.rebuildToToday);
    return outcome;
}

// --- what single platform calls cost ---------------------------------------

struct CallCost {
    const char* name;
    void (*call)(HWND window);
};

wchar_t scratch[FIELD_LEN];
volatile UINT_PTR sink;

BOOL CALLBACK IgnoreChild(HWND, LPARAM) { return TRUE; }

// clang-format off
const CallCost callCosts[] = {
    {"GetWindow(GW_HWNDNEXT)",      [](HWND w) { sink = (UINT_PTR)GetWindow(w, GW_HWNDNEXT); }},
    {"FindWindowExA(next)",         [](HWND w) { sink = (UINT_PTR)FindWindowExA(GetParent(w), w, nullptr, nullptr); }},
    {"GetWindowLongA(GWL_STYLE)",   [](HWND w) { sink = (UINT_PTR)GetWindowLongA(w, GWL_STYLE); }},
    {"GetWindowRect",               [](HWND w) { RECT r; sink = GetWindowRect(w, &r); }},
    {"GetClassNameW",               [](HWND w) { sink = GetClassNameW(w, scratch, FIELD_LEN); }},
    {"GetAncestor(GA_PARENT)",      [](HWND w) { sink = (UINT_PTR)GetAncestor(w, GA_PARENT); }},
    {"GetAncestor(GA_ROOT)",        [](HWND w) { sink = (UINT_PTR)GetAncestor(w, GA_ROOT); }},
    {"IsWindow",                    [](HWND w) { sink = IsWindow(w); }},
    {"GetWindowThreadProcessId",    [](HWND w) { sink = GetWindowThreadProcessId(w, nullptr); }},
    {"WM_GETTEXT",                  [](HWND w) { DWORD_PTR n; sink = SendMessageTimeoutW(w, WM_GETTEXT, FIELD_LEN, (LPARAM)scratch, SMTO_ABORTIFHUNG, 100, &n); }},
    {"EnumChildWindows (no child)", [](HWND w) { sink = EnumChildWindows(w, IgnoreChild, 0); }},
};
// clang-format on

void MeasureCallCosts(const char* owner, HWND parent)
{
    std::vector<HWND> windows;
    for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        windows.push_back(w);
    windows.pop_back(); // the next level of the chain has children of its own
    printf("one call on a window of %s (%u windows, mean):\n", owner, (unsigned)windows.size());
    for (const CallCost& cost : callCosts) {
        const double seconds = Time([&] {
            for (int round = 0; round < 10; ++round)
                for (HWND w : windows) cost.call(w);
        });
        printf("  %-32s %9.2f us\n", cost.name, seconds * 1e6 / (10.0 * windows.size()));
    }
    printf("\n");
}

// The three trees, each measured; returns whether every tree's rows stayed
// the same, and each tree's outcome.
struct TreeSet {
    const char* title;
    const char* owner;
    bool lowerReadsClasses;
};

bool MeasureTrees(AppState* app, const TreeSet& set, const BenchTrees& trees, Outcome* outcomes)
{
    printf("=== %s ===\n\n", set.title);
    MeasureCallCosts(set.owner, ChainLevel(trees.deep, deepLevels / 2));
    // clang-format off
    const FixtureRun fixtureRuns[] = {
        {"deep",    trees.deep,    trees.deepPoint},
        {"wide",    trees.wide,    trees.widePoint},
        {"typical", trees.typical, trees.typicalPoint},
    };
    // clang-format on
    bool stable = true;
    for (size_t i = 0; i < std::size(fixtureRuns); ++i) {
        outcomes[i] = Measure(app, fixtureRuns[i], set.lowerReadsClasses);
        stable      = stable && outcomes[i].stable;
    }
    return stable;
}

const char* const treeNames[] = {"deep", "wide", "typical"};

// --- where the trees live ---------------------------------------------------

// The fixture process beside this program: started, its trees measured, ended.
bool MeasureForeignTrees(AppState* app, Outcome* outcomes)
{
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    char* name = strrchr(exe, '\\');
    strcpy(name ? name + 1 : exe, "tick_bench_fixtures.exe");
    char eventName[64];
    snprintf(eventName, sizeof eventName, "TolvaneBenchFixtures-%lu", GetCurrentProcessId());
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, eventName);
    char commandLine[MAX_PATH + 80];
    snprintf(commandLine, sizeof commandLine, "\"%s\" %s", exe, eventName);

    STARTUPINFOA startup = {};
    startup.cb           = sizeof startup;
    PROCESS_INFORMATION process;
    const double t = Now();
    if (!CreateProcessA(exe, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        printf("cannot start %s (error %lu)\n", exe, GetLastError());
        return false;
    }
    BenchTrees trees;
    bool stable =
        WaitPumping(ready, process.hProcess) && FindBenchTrees(process.dwThreadId, &trees);
    if (stable) {
        printf("fixture process %lu built the trees in %.1f s\n\n", process.dwProcessId, Now() - t);
        const TreeSet set = {"foreign trees, in a fixture process", "the fixture process", false};
        stable            = MeasureTrees(app, set, trees, outcomes);
    } else {
        printf("the fixture process did not build its trees\n");
    }

    PostThreadMessageA(process.dwThreadId, WM_QUIT, 0, 0);
    if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(ready);
    return stable;
}

struct FixtureThread {
    HANDLE ready;
};

DWORD WINAPI FixtureMain(void* param)
{
    BuildBenchTrees(GetModuleHandleA(nullptr));
    SetEvent(((FixtureThread*)param)->ready);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}

// The same trees on a second thread of this process.
bool MeasureInProcessTrees(AppState* app)
{
    FixtureThread fixture = {CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const double t        = Now();
    DWORD thread;
    CloseHandle(CreateThread(nullptr, 0, FixtureMain, &fixture, 0, &thread));
    BenchTrees trees;
    bool stable = WaitPumping(fixture.ready) && FindBenchTrees(thread, &trees);
    if (stable) {
        printf("fixture thread %lu built the trees in %.1f s\n\n", thread, Now() - t);
        const TreeSet set = {"in-process trees, on a second thread", "the fixture thread", true};
        Outcome outcomes[std::size(treeNames)];
        stable = MeasureTrees(app, set, trees, outcomes);
    } else {
        printf("the fixture thread did not build its trees\n");
    }
    PostThreadMessageA(thread, WM_QUIT, 0, 0);
    CloseHandle(fixture.ready);
    return stable;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1) runs = std::max(1, atoi(argv[1]));
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    frequency = (double)f.QuadPart;

    HWND main = StartShownInProcessMainWindow();

    // The foreign trees go before the in-process ones are built: both sets
    // lie at the same places on the screen.
    Outcome foreign[std::size(treeNames)] = {};
    bool stable                           = MeasureForeignTrees(&app, foreign);
    stable                                = MeasureInProcessTrees(&app) && stable;

    for (size_t i = 0; i < std::size(treeNames); ++i)
        printf("foreign %s rebuild/lower %.2f rebuild/today %.2f\n", treeNames[i],
               foreign[i].rebuildToLower, foreign[i].rebuildToToday);

    SendMessageA(main, WM_CLOSE, 0, 0);
    Pump();
    WaitForThreadsToSettle();
    return stable ? 0 : 1;
}
