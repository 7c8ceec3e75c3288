// The benchmark's fixture trees: tables of leaf kinds and dialog controls,
// created with user32 by the thread that pumps them; found again by thread.
#include "bench_trees.h"

#include <commctrl.h>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// BuildBenchTrees registers this class before it creates any window, because the tops, the chain
// levels, the filter panel and every fourth leaf use it.
const char benchClass[] = "BenchPanel";

// The classes the leaf windows cycle through; the last kind is see-through,
// so the wide fixture's last child makes the rebuild walk all its siblings.
struct LeafKind {
    const char* className;
    DWORD style;
};

// clang-format off
const LeafKind leafKinds[] = {
    {"Button",   BS_PUSHBUTTON},
    {"Edit",     ES_AUTOHSCROLL},
    {benchClass, 0},
    {"Static",   SS_LEFT},
};
// clang-format on

// Controls of the typical dialog, and of the panel inside it whose edit field
// holds the point.
struct ControlRow {
    const char* className;
    const char* text;
    // Only the bits particular to the control; Make adds WS_CHILD and WS_VISIBLE.
    DWORD style;
    // Position in the parent's client area, then size.
    int x, y, w, h;
};

// clang-format off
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

// Row order becomes child order, and panelTarget is an index into it, so a row inserted before the
// fourth moves the measured point to another control.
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
// clang-format on
const int panelTarget = 3; // the "Contains" field

// Screen places, away from the main window (top left, about 650 x 210).
const RECT deepRect    = {20, 240, 440, 660};
const RECT wideRect    = {460, 240, 760, 540};
const RECT typicalRect = {780, 240, 1010, 540};
// Leaves per level: 30 levels of 150 leaves, plus the 30 nested panels, give the deep root 4530
// descendants.
const int deepLeaves   = 150;
const int wideChildren = 5000;
const int chainInset   = 6;

// FindBenchTrees recognises the trees by these exact titles, so they must differ from each other
// and fit TakeTree's 32-byte buffer.
const char deepTitle[]    = "deep 0";
const char wideTitle[]    = "wide";
const char typicalTitle[] = "Find files";

// Set by BuildBenchTrees before the first call of Make, which passes it to each window.
HINSTANCE treeInstance;

LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// A null parent gives a popup placed in screen coordinates; otherwise the window is a child placed
// in its parent's client area. No control ids are given, so the targets are found by their place
// among the siblings.
HWND Make(const char* className, const char* text, DWORD style, int x, int y, int w, int h,
          HWND parent)
{
    return CreateWindowExA(0, className, text, style | WS_VISIBLE | (parent ? WS_CHILD : WS_POPUP),
                           x, y, w, h, parent, nullptr, treeInstance, nullptr);
}

HWND MakeLeaf(int serial, const char* text, int x, int y, int w, int h, HWND parent)
{
    // The serial number picks the kind in turn: 4999, the wide tree's last, leaves remainder 3 and
    // so becomes a Static.
    const LeafKind& kind = leafKinds[serial % std::size(leafKinds)];
    return Make(kind.className, text, kind.style, x, y, w, h, parent);
}

HWND MakeTop(const char* text, DWORD style, const RECT& r)
{
    return Make(benchClass, text, style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                nullptr);
}

// Each level of the chain holds its leaves in its top margin, then (last in
// enumeration order) the next level inset on every side.
void BuildDeep()
{
    HWND level = MakeTop(deepTitle, 0, deepRect);
    int size   = deepRect.right - deepRect.left;
    char text[32];
    for (int depth = 1; depth <= deepLevels; ++depth) {
        for (int j = 0; j < deepLeaves; ++j) {
            snprintf(text, sizeof text, "leaf %d.%d", depth, j);
            // Twenty columns of 3 pixels, with later leaves stacked on earlier ones. They end at y
            // = 3, above the next level, which starts at y = 6, so no leaf covers the chain.
            MakeLeaf(j, text, (j % 20) * 3, 0, 3, 3, level);
        }
        snprintf(text, sizeof text, "deep %d", depth);
        // The popup has no border, so its client area is the full 420 pixels; 30 steps of 12 leave
        // the innermost level 60 pixels wide.
        size -= 2 * chainInset;
        // Created after the leaves, because ChainLevel follows the last child from level to level.
        level = Make(benchClass, text, 0, chainInset, chainInset, size, size, level);
    }
}

void BuildWide()
{
    HWND wide = MakeTop(wideTitle, 0, wideRect);
    char text[32];
    for (int j = 0; j < wideChildren - 1; ++j) {
        snprintf(text, sizeof text, "w%d", j);
        // Rows of 90: the last of these, j = 4998, lands in row 55 and ends at y = 168, well above
        // the target at y = 220.
        MakeLeaf(j, text, (j % 90) * 3, (j / 90) * 3, 3, 3, wide);
    }
    MakeLeaf(wideChildren - 1, "last", 200, 220, 40, 40, wide);
}

void BuildTypical()
{
    HWND typical = MakeTop(typicalTitle, WS_BORDER, typicalRect);
    for (const ControlRow& c : dialogControls)
        Make(c.className, c.text, c.style, c.x, c.y, c.w, c.h, typical);
    // Must stay the last child of the dialog, since FindBenchTrees reaches it through LastChild.
    // It spans y = 150 to 260, between the group box, which ends at 144, and the buttons at 272.
    HWND panel = Make(benchClass, "Filter", 0, 4, 150, 220, 110, typical);
    for (const ControlRow& c : panelControls)
        Make(c.className, c.text, c.style, c.x, c.y, c.w, c.h, panel);
}

// In screen coordinates, as SetCursorPos and WindowFromPoint take them.
POINT Centre(HWND window)
{
    RECT r = {};
    GetWindowRect(window, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Null when the parent has no children.
HWND LastChild(HWND parent)
{
    HWND last = nullptr;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        last = child;
    return last;
}

// Counts from 0 in Z order; null when there are too few children.
HWND NthChild(HWND parent, int n)
{
    HWND child = GetWindow(parent, GW_CHILD);
    for (; child && n > 0; --n) child = GetWindow(child, GW_HWNDNEXT);
    return child;
}

BOOL CALLBACK TakeTree(HWND window, LPARAM data)
{
    BenchTrees* trees = (BenchTrees*)data;
    char text[32]     = "";
    GetWindowTextA(window, text, sizeof text);
    if (strcmp(text, deepTitle) == 0) trees->deep = window;
    if (strcmp(text, wideTitle) == 0) trees->wide = window;
    if (strcmp(text, typicalTitle) == 0) trees->typical = window;
    // Goes on through all the thread's top-level windows, since one call finds all three trees in
    // whatever order they come.
    return TRUE;
}

} // namespace

// Windows belong to the thread that creates them, so the caller must go on to pump messages for
// them.
void BuildBenchTrees(HINSTANCE instance)
{
    treeInstance     = instance;
    WNDCLASSA wc     = {};
    wc.lpfnWndProc   = PanelProc;
    wc.hInstance     = instance;
    // A class brush may be given as a system colour index plus one.
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = benchClass;
    RegisterClassA(&wc);
    BuildDeep();
    BuildWide();
    BuildTypical();
}

// Depth 0 returns the root itself; a depth beyond the innermost level gives null, because that
// level has no children.
HWND ChainLevel(HWND root, int depth)
{
    HWND level = root;
    for (int i = 0; i < depth && level; ++i) level = LastChild(level);
    return level;
}

// Call it only once the building thread has signalled that it is done, since the targets are found
// by child order and a half-built tree would give other windows.
bool FindBenchTrees(DWORD thread, BenchTrees* trees)
{
    *trees = {};
    EnumThreadWindows(thread, TakeTree, (LPARAM)trees);
    if (!trees->deep || !trees->wide || !trees->typical) return false;
    HWND deepTarget    = ChainLevel(trees->deep, deepLevels);
    HWND wideTarget    = LastChild(trees->wide);
    // The dialog's last child is the panel, and the panel's child 3 is the edit field holding
    // "window".
    HWND typicalTarget = NthChild(LastChild(trees->typical), panelTarget);
    if (!deepTarget || !wideTarget || !typicalTarget) return false;
    trees->deepPoint    = Centre(deepTarget);
    trees->widePoint    = Centre(wideTarget);
    trees->typicalPoint = Centre(typicalTarget);
    return true;
}
