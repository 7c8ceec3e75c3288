// Benchmark of the list rebuild and the tracking tick: the real main window in
// this process, fixture window trees on a second, pumping thread (so that
// WM_GETTEXT crosses threads as it crosses processes in real use), timings by
// QueryPerformanceCounter against a lower bound measured in the same run.
#include "app/layout.h"
#include "app/main_window.h"
#include "inspect/hierarchy.h"
#include "inspect/tick.h"

#include <commctrl.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char benchClass[] = "BenchPanel";
int runs                = 50; // or the first argument

// The classes the leaf windows cycle through; the last kind is see-through,
// so the wide fixture's last child makes the rebuild walk all its siblings.
struct LeafKind {
    const char* className;
    DWORD style;
};

const LeafKind leafKinds[] = {
    {"Button",   BS_PUSHBUTTON},
    {"Edit",     ES_AUTOHSCROLL},
    {benchClass, 0},
    {"Static",   SS_LEFT},
};

// Controls of the typical dialog, and of the panel inside it whose edit field
// holds the point.
struct ControlRow {
    const char* className;
    const char* text;
    DWORD style;
    int x, y, w, h;
};

const ControlRow dialogControls[] = {
    {"Static", "Name",     SS_LEFT,            8,   8,   50, 18},
    {"Edit",   "Tolvane",  ES_AUTOHSCROLL,     60,  8,   160, 20},
    {"Static", "Folder",   SS_LEFT,            8,   32,  50, 18},
    {"Edit",   "C:\\work", ES_AUTOHSCROLL,     60,  32,  130, 20},
    {"Button", "...",      BS_PUSHBUTTON,      194, 32,  26, 20},
    {"Button", "Options",  BS_GROUPBOX,        4,   56,  220, 88},
    {"Button", "Hidden",   BS_AUTOCHECKBOX,    12,  72,  100, 18},
    {"Button", "System",   BS_AUTOCHECKBOX,    12,  92,  100, 18},
    {"Button", "Archive",  BS_AUTOCHECKBOX,    12,  112, 100, 18},
    {"Button", "Any",      BS_AUTORADIOBUTTON, 120, 72,  100, 18},
    {"Button", "Newer",    BS_AUTORADIOBUTTON, 120, 92,  100, 18},
    {"Button", "Older",    BS_AUTORADIOBUTTON, 120, 112, 100, 18},
    {"Button", "OK",       BS_DEFPUSHBUTTON,   8,   272, 50, 22},
    {"Button", "Cancel",   BS_PUSHBUTTON,      62,  272, 50, 22},
    {"Button", "Apply",    BS_PUSHBUTTON,      116, 272, 50, 22},
    {"Button", "Help",     BS_PUSHBUTTON,      170, 272, 50, 22},
};

const ControlRow panelControls[] = {
    {"Static", "Pattern",  SS_LEFT,            4,   4,   60, 18},
    {"Edit",   "*.txt",    ES_AUTOHSCROLL,     66,  4,   120, 20},
    {"Static", "Contains", SS_LEFT,            4,   28,  60, 18},
    {"Edit",   "window",   ES_AUTOHSCROLL,     66,  28,  120, 20},
    {"Static", "Size",     SS_LEFT,            4,   52,  60, 18},
    {"Edit",   "0",        ES_AUTOHSCROLL,     66,  52,  50, 20},
    {"Button", "KB",       BS_AUTORADIOBUTTON, 120, 52,  40, 18},
    {"Button", "MB",       BS_AUTORADIOBUTTON, 160, 52,  40, 18},
    {"Button", "Case",     BS_AUTOCHECKBOX,    4,   80,  90, 18},
    {"Button", "Words",    BS_AUTOCHECKBOX,    100, 80,  90, 18},
};
const int panelTarget = 3; // the "Contains" field

// Screen places, away from the main window (top left, about 650 x 210).
const RECT deepRect    = {20, 240, 440, 660};
const RECT wideRect    = {460, 240, 760, 540};
const RECT typicalRect = {780, 240, 1010, 540};
const int deepLevels   = 30;
const int deepLeaves   = 150;
const int wideChildren = 5000;
const int chainInset   = 6;

struct Fixtures {
    HWND deep, wide, typical;
    POINT deepPoint, widePoint, typicalPoint;
    HANDLE ready;
};

LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND Make(const char* className, const char* text, DWORD style, int x, int y, int w, int h,
          HWND parent)
{
    return CreateWindowExA(0, className, text, style | WS_VISIBLE | (parent ? WS_CHILD : WS_POPUP),
                           x, y, w, h, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
}

HWND MakeLeaf(int serial, const char* text, int x, int y, int w, int h, HWND parent)
{
    const LeafKind& kind = leafKinds[serial % std::size(leafKinds)];
    return Make(kind.className, text, kind.style, x, y, w, h, parent);
}

POINT Centre(HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Each level of the chain holds its leaves in its top margin, then (last in
// enumeration order) the next level inset on every side.
void BuildDeep(Fixtures* f)
{
    const RECT& r = deepRect;
    HWND level = f->deep = Make(benchClass, "deep 0", 0, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, nullptr);
    int size = r.right - r.left;
    char text[32];
    for (int depth = 1; depth <= deepLevels; ++depth) {
        for (int j = 0; j < deepLeaves; ++j) {
            snprintf(text, sizeof text, "leaf %d.%d", depth, j);
            MakeLeaf(j, text, (j % 20) * 3, 0, 3, 3, level);
        }
        snprintf(text, sizeof text, "deep %d", depth);
        size -= 2 * chainInset;
        level = Make(benchClass, text, 0, chainInset, chainInset, size, size, level);
    }
    f->deepPoint = Centre(level);
}

void BuildWide(Fixtures* f)
{
    const RECT& r = wideRect;
    f->wide = Make(benchClass, "wide", 0, r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr);
    char text[32];
    for (int j = 0; j < wideChildren - 1; ++j) {
        snprintf(text, sizeof text, "w%d", j);
        MakeLeaf(j, text, (j % 90) * 3, (j / 90) * 3, 3, 3, f->wide);
    }
    HWND last    = MakeLeaf(wideChildren - 1, "last", 200, 220, 40, 40, f->wide);
    f->widePoint = Centre(last);
}

void BuildTypical(Fixtures* f)
{
    const RECT& r = typicalRect;
    f->typical    = Make(benchClass, "Find files", WS_BORDER, r.left, r.top, r.right - r.left,
                         r.bottom - r.top, nullptr);
    for (const ControlRow& c : dialogControls)
        Make(c.className, c.text, c.style, c.x, c.y, c.w, c.h, f->typical);
    HWND panel  = Make(benchClass, "Filter", 0, 4, 150, 220, 110, f->typical);
    HWND target = nullptr;
    for (const ControlRow& c : panelControls) {
        HWND control = Make(c.className, c.text, c.style, c.x, c.y, c.w, c.h, panel);
        if (&c - panelControls == panelTarget) target = control;
    }
    f->typicalPoint = Centre(target);
}

DWORD WINAPI FixtureMain(void* param)
{
    Fixtures* f = (Fixtures*)param;
    WNDCLASSA wc     = {};
    wc.lpfnWndProc   = PanelProc;
    wc.hInstance     = GetModuleHandleA(nullptr);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = benchClass;
    RegisterClassA(&wc);
    BuildDeep(f);
    BuildWide(f);
    BuildTypical(f);
    SetEvent(f->ready);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}

void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void WaitPumping(HANDLE event)
{
    while (MsgWaitForMultipleObjects(1, &event, FALSE, 60000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1)
        Pump();
}

double frequency;

double Now()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / frequency;
}

// --- what the list shows --------------------------------------------------

struct ShownRow {
    HWND window;
    std::string columns[4];
    int check;
};

std::vector<ShownRow> ReadList()
{
    std::vector<ShownRow> shown;
    const int count = (int)SendMessageA(listView, LVM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
        ShownRow row;
        for (int sub = 0; sub < 4; ++sub) {
            char text[FIELD_LEN] = {};
            LVITEMA item         = {};
            item.iSubItem        = sub;
            item.pszText         = text;
            item.cchTextMax      = FIELD_LEN;
            SendMessageA(listView, LVM_GETITEMTEXTA, i, (LPARAM)&item);
            row.columns[sub] = text;
        }
        row.window = (HWND)(UINT_PTR)strtoul(row.columns[1].c_str(), nullptr, 16);
        row.check  = (int)(SendMessageA(listView, LVM_GETITEMSTATE, i, LVIS_STATEIMAGEMASK) >> 12);
        shown.push_back(row);
    }
    return shown;
}

// Handles differ from run to run of the program; the texts name the windows.
unsigned Digest(const std::vector<ShownRow>& shown)
{
    unsigned hash = 2166136261u;
    for (const ShownRow& row : shown) {
        std::string line = row.columns[0] + '\t' + row.columns[2] + '\t' + row.columns[3] + '\t' +
                           std::to_string(row.check) + '\n';
        for (unsigned char c : line) hash = (hash ^ c) * 16777619u;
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

BOOL CALLBACK ReadClassProc(HWND child, LPARAM data)
{
    char className[FIELD_LEN];
    GetClassNameA(child, className, FIELD_LEN);
    *(int*)data += className[0] != '\0';
    return TRUE;
}

// What any rebuild of these rows must do at least: meet every window of the
// root once with its class name, ask each listed window for its text once,
// and put the rows into the list, drawn once when complete. Returns the three
// parts' times.
struct LowerParts {
    double enumeration, texts, list;
};

LowerParts LowerBound(HWND root, const std::vector<ShownRow>& shown)
{
    LowerParts parts;
    double t = Now();
    int met  = 0;
    EnumChildWindows(root, ReadClassProc, (LPARAM)&met);
    parts.enumeration = Now() - t;
    t                 = Now();
    char text[FIELD_LEN];
    for (const ShownRow& row : shown) {
        DWORD_PTR length = 0;
        SendMessageTimeoutA(row.window, WM_GETTEXT, FIELD_LEN, (LPARAM)text, SMTO_ABORTIFHUNG, 100,
                            &length);
    }
    parts.texts = Now() - t;
    t           = Now();
    SendMessageA(listView, WM_SETREDRAW, FALSE, 0);
    SendMessageA(listView, LVM_DELETEALLITEMS, 0, 0);
    for (size_t i = 0; i < shown.size(); ++i) {
        LVITEMA item    = {};
        item.mask       = LVIF_TEXT | LVIF_STATE;
        item.iItem      = (int)i;
        item.pszText    = const_cast<char*>(shown[i].columns[0].c_str());
        item.state      = INDEXTOSTATEIMAGEMASK(shown[i].check);
        item.stateMask  = LVIS_STATEIMAGEMASK;
        const int index = (int)SendMessageA(listView, LVM_INSERTITEMA, 0, (LPARAM)&item);
        for (int sub = 1; sub < 4; ++sub) {
            LVITEMA column  = {};
            column.mask     = LVIF_TEXT;
            column.iItem    = index;
            column.iSubItem = sub;
            column.pszText  = const_cast<char*>(shown[i].columns[sub].c_str());
            SendMessageA(listView, LVM_SETITEMA, 0, (LPARAM)&column);
        }
    }
    SendMessageA(listView, WM_SETREDRAW, TRUE, 0);
    parts.list = Now() - t;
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

void PrintFigures(const char* label, const Figures& f)
{
    printf("  %-28s %9.3f ms   [%8.3f .. %8.3f]\n", label, f.median, f.low, f.high);
}

struct FixtureRun {
    const char* name;
    HWND root;
    POINT point;
};

bool Measure(AppState* app, const FixtureRun& fixture)
{
    SetCursorPos(fixture.point.x, fixture.point.y);
    app->pickMode = ID_MODE_FOLLOW;
    OnTrackTick();
    KillTimer(app->mainWindow, TIMER_TRACK);
    Pump();
    const std::vector<ShownRow> expected = ReadList();
    bool stable                          = true;

    std::vector<double> rebuild, tick, paint, lower, enumeration, texts, list;
    for (int run = 0; run < runs; ++run) {
        HWND hit = WindowFromPoint(fixture.point);
        double t = Now();
        RefreshHierarchy(hit);
        rebuild.push_back(Now() - t);
        stable = stable && SameRows(expected, ReadList());
        Pump();

        t = Now();
        OnTrackTick();
        tick.push_back(Now() - t);
        KillTimer(app->mainWindow, TIMER_TRACK);
        t = Now();
        UpdateWindow(app->mainWindow);
        paint.push_back(Now() - t);
        stable = stable && SameRows(expected, ReadList());
        Pump();

        t                = Now();
        LowerParts parts = LowerBound(fixture.root, expected);
        lower.push_back(Now() - t);
        enumeration.push_back(parts.enumeration);
        texts.push_back(parts.texts);
        list.push_back(parts.list);
        Pump();
    }

    const Figures r = Summarise(rebuild), k = Summarise(tick), p = Summarise(paint),
                  b = Summarise(lower);
    printf("%s: %u rows, digest %08x%s, point (%ld,%ld), %d runs; median [p10 .. p90]\n",
           fixture.name, (unsigned)expected.size(), Digest(expected),
           stable ? "" : " (ROWS CHANGED BETWEEN RUNS)", fixture.point.x, fixture.point.y, runs);
    PrintFigures("list rebuild", r);
    PrintFigures("whole tick", k);
    PrintFigures("list and status paint", p);
    PrintFigures("lower bound", b);
    PrintFigures("  of it: enumeration", Summarise(enumeration));
    PrintFigures("  of it: WM_GETTEXT per row", Summarise(texts));
    PrintFigures("  of it: list insertion", Summarise(list));
    printf("  %-28s %9.2f\n\n", "ratio rebuild / lower bound", r.median / b.median);
    return stable;
}

// --- what single platform calls cost ---------------------------------------

struct CallCost {
    const char* name;
    void (*call)(HWND window);
};

char scratch[FIELD_LEN];
volatile UINT_PTR sink;

BOOL CALLBACK IgnoreChild(HWND, LPARAM) { return TRUE; }

const CallCost callCosts[] = {
    {"GetWindow(GW_HWNDNEXT)",     [](HWND w) { sink = (UINT_PTR)GetWindow(w, GW_HWNDNEXT); }},
    {"FindWindowExA(next)",        [](HWND w) { sink = (UINT_PTR)FindWindowExA(GetParent(w), w, nullptr, nullptr); }},
    {"GetWindowLongA(GWL_STYLE)",  [](HWND w) { sink = (UINT_PTR)GetWindowLongA(w, GWL_STYLE); }},
    {"GetWindowRect",              [](HWND w) { RECT r; sink = GetWindowRect(w, &r); }},
    {"GetClassNameA",              [](HWND w) { sink = GetClassNameA(w, scratch, FIELD_LEN); }},
    {"GetAncestor(GA_PARENT)",     [](HWND w) { sink = (UINT_PTR)GetAncestor(w, GA_PARENT); }},
    {"GetAncestor(GA_ROOT)",       [](HWND w) { sink = (UINT_PTR)GetAncestor(w, GA_ROOT); }},
    {"IsWindow",                   [](HWND w) { sink = IsWindow(w); }},
    {"GetWindowThreadProcessId",   [](HWND w) { sink = GetWindowThreadProcessId(w, nullptr); }},
    {"WM_GETTEXT (other thread)",  [](HWND w) { DWORD_PTR n; sink = SendMessageTimeoutA(w, WM_GETTEXT, FIELD_LEN, (LPARAM)scratch, SMTO_ABORTIFHUNG, 100, &n); }},
    {"EnumChildWindows (no child)", [](HWND w) { sink = EnumChildWindows(w, IgnoreChild, 0); }},
};

void MeasureCallCosts(HWND parent)
{
    std::vector<HWND> windows;
    for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) windows.push_back(w);
    windows.pop_back(); // the next level of the chain has children of its own
    printf("one call on a window of the fixture thread (%u windows, mean):\n",
           (unsigned)windows.size());
    for (const CallCost& cost : callCosts) {
        double t = Now();
        for (int round = 0; round < 10; ++round)
            for (HWND w : windows) cost.call(w);
        printf("  %-28s %9.2f us\n", cost.name, (Now() - t) * 1e6 / (10.0 * windows.size()));
    }
    printf("\n");
}

HWND ChainLevel(HWND root, int depth)
{
    HWND level = root;
    for (int i = 0; i < depth; ++i) {
        HWND child = GetWindow(level, GW_CHILD);
        HWND last  = child;
        for (; child; child = GetWindow(child, GW_HWNDNEXT)) last = child;
        level = last;
    }
    return level;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1) runs = std::max(1, atoi(argv[1]));
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    frequency = (double)f.QuadPart;

    static AppState state;
    memset(&state, 0, sizeof state);
    state.instance = GetModuleHandleA(nullptr);
    InitCommonControls();
    RegisterMainClass(state.instance);
    HWND main = CreateMainWindow(&state);
    KillTimer(main, TIMER_TRACK);
    ShowWindow(main, SW_SHOWNORMAL);
    UpdateWindow(main);
    ShowWindow(state.overlayWindow, SW_SHOWNORMAL);
    UpdateWindow(state.overlayWindow);

    Fixtures fixtures = {};
    fixtures.ready    = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const double t    = Now();
    DWORD fixtureThread;
    CloseHandle(CreateThread(nullptr, 0, FixtureMain, &fixtures, 0, &fixtureThread));
    WaitPumping(fixtures.ready);
    printf("fixtures built in %.1f s on thread %lu\n\n", Now() - t, fixtureThread);

    MeasureCallCosts(ChainLevel(fixtures.deep, deepLevels / 2));

    const FixtureRun fixtureRuns[] = {
        {"deep",    fixtures.deep,    fixtures.deepPoint},
        {"wide",    fixtures.wide,    fixtures.widePoint},
        {"typical", fixtures.typical, fixtures.typicalPoint},
    };
    bool stable = true;
    for (const FixtureRun& run : fixtureRuns) stable = Measure(&state, run) && stable;

    PostThreadMessageA(fixtureThread, WM_QUIT, 0, 0);
    SendMessageA(main, WM_CLOSE, 0, 0);
    Pump();
    return stable ? 0 : 1;
}
