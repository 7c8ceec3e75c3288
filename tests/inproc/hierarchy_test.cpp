// The hierarchy list as the real main window fills it, against fixture
// windows of this process: hand-made layouts, and random window trees checked
// against a row-by-row model of the list (user32 windows, comctl32 list view).
#include "app/main_window.h"
#include "core/text.h"
#include "app/menu_tray.h"
#include "driver.h"
#include "in_process.h"
#include "inspect/hierarchy.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

struct Row {
    std::string className, handle, text, index;
    int check;      // 2 checked, 1 unchecked
    UINT marks = 0; // selection, focus and the other visible states; a refresh leaves none
};

bool operator==(const Row& a, const Row& b)
{
    return a.className == b.className && a.handle == b.handle && a.text == b.text &&
           a.index == b.index && a.check == b.check && a.marks == b.marks;
}

void PrintTo(const Row& row, std::ostream* out)
{
    *out << "{" << row.className << ", " << row.handle << ", \"" << row.text << "\", " << row.index
         << ", check " << row.check << ", marks " << row.marks << "}";
}

struct Box {
    int x, y, w, h; // in the parent's client area; on the screen for a top-level window
};

struct FixtureWindow {
    const char* className;
    DWORD style; // added to WS_POPUP (top-level) or WS_CHILD
    Box box;
    const char* text;
    int parent; // index of an earlier row; -1 for the top-level window
    bool visible;
};

constexpr char PANEL_CLASS[] = "TolvanePanel";

// A private class named "static" would shadow the system's "Static" for
// every window this module creates, since class lookup ignores case. Under an
// instance value of its own (64 KB aligned, so no other module shares its high
// word) it is found only by the windows created with that value.
HINSTANCE lowerStaticInstance;

HINSTANCE InstanceFor(const char* className)
{
    return strcmp(className, "static") == 0 ? lowerStaticInstance : GetModuleHandleA(nullptr);
}

std::vector<Row> ListRows()
{
    std::vector<Row> rows;
    const int count = (int)SendMessageA(app.listView, LVM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
        Row row;
        std::string* columns[] = {&row.className, &row.handle, &row.text, &row.index};
        for (int column = 0; column < 4; ++column) {
            char text[FIELD_LEN] = "";
            LVITEMA item    = {};
            item.iSubItem   = column;
            item.pszText    = text;
            item.cchTextMax = FIELD_LEN;
            SendMessageA(app.listView, LVM_GETITEMTEXTA, i, (LPARAM)&item);
            *columns[column] = text;
        }
        constexpr UINT marks = LVIS_SELECTED | LVIS_FOCUSED | LVIS_CUT | LVIS_DROPHILITED;
        const UINT state =
            (UINT)SendMessageA(app.listView, LVM_GETITEMSTATE, i, LVIS_STATEIMAGEMASK | marks);
        row.check = (int)((state & LVIS_STATEIMAGEMASK) >> 12);
        row.marks = state & marks;
        rows.push_back(row);
    }
    return rows;
}

// A window whose WM_GETTEXT reads the list first, as another program may do
// while the refresh waits for a text.
constexpr char READER_CLASS[] = "TolvaneListReader";
std::vector<std::vector<Row>> readerSnapshots;

LRESULT CALLBACK ReaderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_GETTEXT) readerSnapshots.push_back(ListRows());
    return DefWindowProcA(window, message, wParam, lParam);
}

// The list as a row-by-row reading of the rules: each row inserted where the
// rule puts it, each same-class index from an enumeration of its own.
namespace model {

struct Probe {
    HWND target;
    const char* className;
    int count;
    bool found;
};

BOOL CALLBACK CountSameClass(HWND child, LPARAM data)
{
    Probe* probe = (Probe*)data;
    char className[FIELD_LEN] = "";
    GetClassNameA(child, className, FIELD_LEN);
    if (strcmp(className, probe->className) != 0) return TRUE;
    probe->count += 1;
    if (child != probe->target) return TRUE;
    probe->found = true;
    return FALSE;
}

struct Refresh {
    POINT point;
    HWND focus;
    RECT targetRect;
    std::vector<Row> rows;
};

Row WindowRow(const Refresh& refresh, HWND window)
{
    char className[FIELD_LEN] = "", text[FIELD_LEN] = "";
    GetClassNameA(window, className, FIELD_LEN);
    SendMessageA(window, WM_GETTEXT, FIELD_LEN, (LPARAM)text);
    Probe probe = {window, className, 0, false};
    if (window != GetAncestor(window, GA_ROOT)) {
        EnumChildWindows(GetAncestor(window, GA_ROOT), CountSameClass, (LPARAM)&probe);
        if (!probe.found) probe.count = -1;
    }
    return {className, drv::HandleText(window), text, std::to_string(probe.count),
            window == refresh.focus ? 2 : 1};
}

bool Qualifies(const Refresh& refresh, HWND window, RECT* rect)
{
    if ((GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) == 0) return false;
    GetWindowRect(window, rect);
    return PtInRect(rect, refresh.point) != 0;
}

void AddChildRows(Refresh& refresh, HWND parent)
{
    for (HWND child = FindWindowExA(parent, nullptr, nullptr, nullptr); child;
         child = FindWindowExA(parent, child, nullptr, nullptr)) {
        RECT rect;
        if (!Qualifies(refresh, child, &rect)) continue;
        refresh.targetRect = rect;
        refresh.rows.insert(refresh.rows.begin(), WindowRow(refresh, child));
        AddChildRows(refresh, child);
    }
}

HWND ResolveSeeThrough(Refresh& refresh, HWND hit)
{
    char className[FIELD_LEN] = "";
    GetClassNameA(hit, className, FIELD_LEN);
    const bool button = lstrcmpiA(className, "Button") == 0;
    const bool seeThrough =
        hit != GetAncestor(hit, GA_ROOT) &&
        (lstrcmpiA(className, "Static") == 0 || lstrcmpiA(className, "DirectUIHWND") == 0 ||
         (button && (GetWindowLongA(hit, GWL_STYLE) & 7) != 0));
    if (seeThrough) {
        HWND parent = GetAncestor(hit, GA_PARENT);
        for (HWND sibling = FindWindowExA(parent, nullptr, nullptr, nullptr); sibling;
             sibling = FindWindowExA(parent, sibling, nullptr, nullptr)) {
            RECT rect;
            if (sibling == hit || !Qualifies(refresh, sibling, &rect)) continue;
            refresh.targetRect = rect;
            refresh.rows.insert(refresh.rows.begin(), WindowRow(refresh, sibling));
            AddChildRows(refresh, sibling);
            return sibling;
        }
    }
    refresh.rows.insert(refresh.rows.begin(), WindowRow(refresh, hit));
    AddChildRows(refresh, hit);
    return hit;
}

void RefreshHierarchy(Refresh& refresh, HWND hit)
{
    refresh.rows.clear();
    for (HWND w = GetAncestor(ResolveSeeThrough(refresh, hit), GA_PARENT); w;
         w = GetAncestor(w, GA_PARENT)) {
        char className[FIELD_LEN] = "";
        GetClassNameA(w, className, FIELD_LEN);
        if (strcmp(className, "#32769") == 0) break;
        refresh.rows.push_back(WindowRow(refresh, w));
    }
}

} // namespace model

// Left in targetRect by the tick before the refresh; a refresh that visits no
// qualifying window must not touch it.
constexpr RECT sentinelRect = {-7, -7, -3, -3};


// The real main window of this process, created once before the first test,
// its tracking timer stopped so that only the tests refresh the list.
// Without a window manager, Wine takes two seconds to destroy a top-level
// window that was ever shown; so the main window and its overlay go with the
// process, after the tray icon has been taken away, and the fixtures'
// top-level windows stay hidden (the list reads only the children's
// visibility).
class MainWindowEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        lowerStaticInstance =
            (HINSTANCE)VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS);
        drv::RegisterFixtureClass(PANEL_CLASS);
        drv::RegisterFixtureClass("DirectUIHWND");
        drv::RegisterFixtureClass("static", DefWindowProcA, lowerStaticInstance);
        drv::RegisterFixtureClass(READER_CLASS, ReaderProc);
        StartInProcessMainWindow();
        PumpPending();
    }

    void TearDown() override { RemoveTrayIcon(); }
};

testing::Environment* const mainWindowEnvironment =
    testing::AddGlobalTestEnvironment(new MainWindowEnvironment);

class HierarchyList : public testing::Test {
protected:
    void TearDown() override { DestroyFixture(); }

    void DestroyFixture()
    {
        if (!windows.empty()) DestroyWindow(windows[0]);
        windows.clear();
        PumpPending();
    }

    void CreateFixture(const FixtureWindow* table, size_t count)
    {
        DestroyFixture();
        for (size_t i = 0; i < count; ++i) {
            const FixtureWindow& w = table[i];
            const bool topLevel    = w.parent < 0;
            const DWORD style =
                w.style | (topLevel ? WS_POPUP : WS_CHILD) | (w.visible ? WS_VISIBLE : 0);
            windows.push_back(CreateWindowExA(0, w.className, w.text, style, w.box.x, w.box.y,
                                              w.box.w, w.box.h,
                                              topLevel ? nullptr : windows[w.parent], nullptr,
                                              InstanceFor(w.className), nullptr));
        }
        PumpPending();
    }

    // Sets the state as the tick leaves it just before the refresh.
    void Refresh(HWND hit, POINT point, HWND focus)
    {
        app.point       = point;
        app.focusWindow = focus;
        app.targetRect  = sentinelRect;
        RefreshHierarchy(hit);
    }

    POINT OnScreen(POINT inTopLevel) const
    {
        RECT top;
        GetWindowRect(windows[0], &top);
        return {top.left + inTopLevel.x, top.top + inTopLevel.y};
    }

    std::vector<HWND> windows;
};

// Z order among siblings is creation order, topmost first; the enumeration
// runs depth first in that order. Same-class indices (enumeration order):
//   Button 1 2 3 4 5 7:6 16:7 22:8 23:9 25:10 26:11   Edit 8:1 13:2 17:3 19:4 24:5
//   Static 6:1 11:2   TolvanePanel 9:1 10:2 12:3 14:4 15:5 21:6
static const FixtureWindow dialog[] = {
    // class         style                box                      text         parent visible
    {PANEL_CLASS,    0,                   {300, 300, 420, 320},    "Fixture",   -1,    false}, // 0
    {"Button",       BS_PUSHBUTTON,       {10, 10, 60, 24},        "One",       0,     true }, // 1
    {"Button",       BS_PUSHBUTTON,       {80, 10, 60, 24},        "Two",       0,     true }, // 2
    {"Button",       BS_PUSHBUTTON,       {150, 10, 60, 24},       "Three",     0,     true }, // 3
    {"Button",       BS_GROUPBOX,         {10, 50, 190, 80},       "Group",     0,     true }, // 4
    {"Button",       BS_AUTOCHECKBOX,     {20, 70, 100, 20},       "Check",     0,     true }, // 5
    {"Static",       SS_LEFT,             {220, 50, 80, 20},       "ラベル",    0,     true }, // 6
    {"Button",       BS_PUSHBUTTON,       {230, 85, 60, 24},       "Push",      0,     true }, // 7
    {"Edit",         0,                   {220, 80, 150, 40},      "Under",     0,     true }, // 8
    {PANEL_CLASS,    0,                   {10, 140, 200, 120},     "Panel",     0,     true }, // 9
    {PANEL_CLASS,    0,                   {10, 10, 120, 80},       "Left",      9,     true }, // 10
    {"Static",       0,                   {5, 5, 60, 20},          "LeftLabel", 10,    true }, // 11
    {PANEL_CLASS,    0,                   {50, 20, 120, 80},       "Right",     9,     true }, // 12
    {"Edit",         0,                   {5, 5, 60, 20},          "RightEdit", 12,    true }, // 13
    {PANEL_CLASS,    0,                   {220, 140, 180, 120},    "Shown",     0,     true }, // 14
    {PANEL_CLASS,    0,                   {10, 10, 100, 80},       "Hidden",    14,    false}, // 15
    {"Button",       BS_PUSHBUTTON,       {10, 10, 60, 24},        "InHidden",  15,    true }, // 16
    {"Edit",         0,                   {20, 20, 100, 40},       "Visible",   14,    true }, // 17
    {"static",       0,                   {310, 10, 100, 30},      "lower",     0,     true }, // 18
    {"Edit",         0,                   {320, 15, 80, 20},       "Beside",    0,     true }, // 19
    {"DirectUIHWND", 0,                   {380, 45, 30, 80},       "DirectUI",  0,     true }, // 20
    {PANEL_CLASS,    0,                   {385, 50, 20, 60},       "Host",      0,     true }, // 21
    {"Button",       BS_AUTORADIOBUTTON,  {0, 5, 20, 20},          "Radio",     21,    true }, // 22
    {"Button",       BS_DEFPUSHBUTTON,    {10, 270, 80, 24},       "Default",   0,     true }, // 23
    {"Edit",         0,                   {5, 265, 120, 40},       "Field",     0,     true }, // 24
    {"Button",       BS_RADIOBUTTON,      {260, 275, 70, 20},      "Choice",    0,     true }, // 25
    {"Button",       BS_GROUPBOX,         {250, 265, 120, 40},     "Options",   0,     true }, // 26
};

struct ExpectedRow {
    int window; // row of the dialog table
    int index;  // same-class index
};

struct HierarchyCase {
    const char* name;
    POINT point; // in the top-level window
    int hit;     // the window the hit test gave
    int focus;   // AppState.focusWindow; -1 none
    int frame;   // the window framed afterwards; -1 targetRect left as it was
    std::vector<ExpectedRow> rows; // top to bottom
};

static const HierarchyCase hierarchyCases[] = {
    // name                      point        hit focus frame rows
    {"TopLevelAlone",            {400, 300},  0,  0,    -1,   {{0, 0}}},
    {"ThirdButton",              {170, 20},   3,  -1,   -1,   {{3, 3}, {0, 0}}},
    {"GroupBoxOverCheckBox",     {40, 80},    4,  5,    5,    {{5, 5}, {0, 0}}},
    {"CheckBoxOverGroupBox",     {40, 80},    5,  -1,   4,    {{4, 4}, {0, 0}}},
    {"LoneStatic",               {250, 60},   6,  -1,   -1,   {{6, 1}, {0, 0}}},
    {"LowerCaseStatic",          {350, 25},   18, -1,   19,   {{19, 4}, {0, 0}}},
    {"PushButtonOverSibling",    {250, 95},   7,  8,    -1,   {{7, 6}, {0, 0}}},
    {"OverlappingChildren",      {70, 170},   9,  12,   13,   {{13, 2}, {12, 3}, {11, 2}, {10, 2},
                                                               {9, 1}, {0, 0}}},
    {"HiddenChildSkipped",       {250, 170},  14, -1,   17,   {{17, 3}, {14, 4}, {0, 0}}},
    {"AncestorChain",            {70, 170},   13, 13,   -1,   {{13, 2}, {12, 3}, {9, 1}, {0, 0}}},
    {"DirectUiSiblingWithChild", {395, 60},   20, -1,   22,   {{22, 8}, {21, 6}, {0, 0}}},
    {"DefaultPushButton",        {50, 280},   23, 0,    24,   {{24, 5}, {0, 0}}},
    {"RadioOverGroupBox",        {280, 285},  25, -1,   26,   {{26, 11}, {0, 0}}},
};

void PrintTo(const HierarchyCase& c, std::ostream* out) { *out << c.name; }

class HierarchyCases : public HierarchyList,
                       public testing::WithParamInterface<HierarchyCase> {};

TEST_P(HierarchyCases, ListsTheWindowsAtThePoint)
{
    const HierarchyCase& c = GetParam();
    CreateFixture(dialog, std::size(dialog));
    for (size_t i = 0; i < windows.size(); ++i) ASSERT_NE(nullptr, windows[i]) << "window " << i;
    char lowerClass[FIELD_LEN] = "";
    GetClassNameA(windows[18], lowerClass, FIELD_LEN);
    ASSERT_STREQ("static", lowerClass) << "the lower-case class must keep its spelling";

    Refresh(windows[c.hit], OnScreen(c.point), c.focus < 0 ? nullptr : windows[c.focus]);

    std::vector<Row> expected;
    for (const ExpectedRow& e : c.rows) {
        const FixtureWindow& w = dialog[e.window];
        expected.push_back({w.className, drv::HandleText(windows[e.window]), w.text,
                            std::to_string(e.index), e.window == c.focus ? 2 : 1});
    }
    EXPECT_EQ(expected, ListRows());

    RECT frame = sentinelRect;
    if (c.frame >= 0) GetWindowRect(windows[c.frame], &frame);
    EXPECT_TRUE(EqualRect(&frame, &app.targetRect))
        << "targetRect " << app.targetRect.left << "," << app.targetRect.top << ","
        << app.targetRect.right << "," << app.targetRect.bottom;
}

INSTANTIATE_TEST_SUITE_P(Hierarchy, HierarchyCases, testing::ValuesIn(hierarchyCases),
                         [](const testing::TestParamInfo<HierarchyCase>& info) {
                             return std::string(info.param.name);
                         });

// The refresh reads every text before it changes the list: whoever reads the
// list meanwhile sees the rows of the refresh before, all of them.
// clang-format off
static const FixtureWindow readerTree[] = {
    // class       style box                    text      parent visible
    {READER_CLASS, 0,    {300, 300, 300, 200},  "Top",    -1,    false}, // 0
    {READER_CLASS, 0,    {10, 10, 120, 120},    "Left",   0,     true }, // 1
    {READER_CLASS, 0,    {150, 10, 120, 120},   "Right",  0,     true }, // 2
    {READER_CLASS, 0,    {10, 10, 60, 60},      "Inner",  2,     true }, // 3
};
// clang-format on

TEST_F(HierarchyList, AReaderDuringTheTextReadsSeesTheWholeListOfTheRefreshBefore)
{
    CreateFixture(readerTree, std::size(readerTree));
    Refresh(windows[1], OnScreen({50, 50}), nullptr);
    const std::vector<Row> before = ListRows();
    ASSERT_EQ(2u, before.size());

    readerSnapshots.clear();
    Refresh(windows[3], OnScreen({180, 30}), nullptr);
    ASSERT_EQ(3u, readerSnapshots.size()) << "one read for each of inner, right and top";
    for (size_t i = 0; i < readerSnapshots.size(); ++i)
        EXPECT_EQ(before, readerSnapshots[i]) << "read " << i;
    const std::vector<Row> after = ListRows();
    ASSERT_EQ(3u, after.size());
    EXPECT_EQ("Inner", after[0].text);
    EXPECT_EQ("Right", after[1].text);
    EXPECT_EQ("Top", after[2].text);
}

// Random trees: mixed classes and button types, overlapping boxes that may
// stick out of their parents, hidden subtrees. In crowded trees every window
// nearly fills its parent, so one point lists most of the tree: more rows
// than the list's first block of storage holds.
struct DifferentialRun {
    unsigned seed;
    int windows;
    bool crowded;
    int hiddenOneIn; // chance of a window being hidden
};

static const DifferentialRun differentialRuns[] = {
    // seed  windows crowded hiddenOneIn
    {1,      30,     false,  4 },
    {2,      40,     false,  4 },
    {3,      50,     false,  4 },
    {4,      36,     false,  3 },
    {5,      40,     true,   4 },
    {6,      120,    true,   20},
};

static const char* const randomClasses[] = {"Button",    PANEL_CLASS, "Static", "Edit",
                                            "DirectUIHWND", "static"};
static const char* const randomTexts[]   = {"", "OK", "名前", "Cancel", "A longer caption text"};
constexpr int refreshesPerTree           = 40;

// 0..n-1, the same on every platform (unlike the standard distributions).
int Pick(std::mt19937& random, int n) { return n > 0 ? (int)(random() % (unsigned)n) : 0; }

std::vector<FixtureWindow> RandomTree(const DifferentialRun& run, std::mt19937& random)
{
    auto pick = [&](int n) { return Pick(random, n); };
    std::vector<FixtureWindow> tree;
    tree.push_back({PANEL_CLASS, 0, {300, 300, 400, 300}, "Fixture", -1, false});
    for (int i = 1; i < run.windows; ++i) {
        const int parent    = pick(i);
        const Box& area     = tree[parent].box;
        const char* name    = randomClasses[pick((int)std::size(randomClasses))];
        const DWORD style   = strcmp(name, "Button") == 0 ? (DWORD)pick(16) : 0;
        const Box box       = run.crowded ? Box{pick(3), pick(3), area.w - 2 - pick(3),
                                                area.h - 2 - pick(3)}
                                          : Box{pick(area.w) - area.w / 8, pick(area.h) - area.h / 8,
                                                8 + pick(area.w), 8 + pick(area.h)};
        const char* text    = randomTexts[pick((int)std::size(randomTexts))];
        tree.push_back({name, style, box, text, parent, pick(run.hiddenOneIn) != 0});
    }
    return tree;
}

// The window a hit test would give: the topmost visible child containing the
// point, level by level.
HWND TopmostAt(HWND top, POINT point)
{
    HWND hit = top;
    for (HWND child = GetWindow(hit, GW_CHILD); child;) {
        RECT rect;
        GetWindowRect(child, &rect);
        if ((GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE) && PtInRect(&rect, point)) {
            hit   = child;
            child = GetWindow(hit, GW_CHILD);
        } else {
            child = GetWindow(child, GW_HWNDNEXT);
        }
    }
    return hit;
}

class HierarchyDifferential : public HierarchyList {
protected:
    // One refresh against the model. The hit is what a hit test gives, or one
    // of its ancestors up to the top-level window (so that rows come from
    // several levels below it), or any window of `live` (the tree's windows,
    // the top-level one first), hidden ones included, with the point inside it.
    void RefreshAtRandom(std::mt19937& random, const std::vector<HWND>& live, int n)
    {
        auto pick = [&](int count) { return Pick(random, count); };
        HWND hit;
        POINT point;
        const int kind = n % 4;
        if (kind != 3) {
            point  = OnScreen({pick(400), pick(300)});
            hit    = TopmostAt(live[0], point);
            int up = kind == 0 ? 0 : kind == 1 ? 1 + pick(3) : (int)live.size();
            for (; up > 0 && hit != live[0]; --up) hit = GetAncestor(hit, GA_PARENT);
        } else {
            hit = live[pick((int)live.size())];
            RECT rect;
            GetWindowRect(hit, &rect);
            point = {rect.left + pick(rect.right - rect.left),
                     rect.top + pick(rect.bottom - rect.top)};
        }
        const int focusPick = pick((int)live.size() + 1);
        HWND focus          = focusPick < (int)live.size() ? live[focusPick] : nullptr;
        ExpectModelRows(hit, point, focus);
    }

    void ExpectModelRows(HWND hit, POINT point, HWND focus)
    {
        SCOPED_TRACE(testing::Message() << "refresh hit " << drv::HandleText(hit) << " point "
                                        << point.x << "," << point.y);
        model::Refresh expected = {point, focus, sentinelRect, {}};
        model::RefreshHierarchy(expected, hit);
        Refresh(hit, point, focus);

        ASSERT_EQ(expected.rows, ListRows());
        ASSERT_TRUE(EqualRect(&expected.targetRect, &app.targetRect));
    }
};

TEST_F(HierarchyDifferential, RandomTreesListWhatTheRowByRowRulesGive)
{
    for (const DifferentialRun& run : differentialRuns) {
        std::mt19937 random(run.seed);
        const std::vector<FixtureWindow> tree = RandomTree(run, random);
        CreateFixture(tree.data(), tree.size());
        for (size_t i = 0; i < windows.size(); ++i)
            ASSERT_NE(nullptr, windows[i]) << "seed " << run.seed << " window " << i;

        for (int n = 0; n < refreshesPerTree; ++n) {
            SCOPED_TRACE(testing::Message() << "seed " << run.seed << " refresh " << n);
            ASSERT_NO_FATAL_FAILURE(RefreshAtRandom(random, windows, n));
        }
    }
}

// Trees that change between refreshes: windows destroyed with their subtrees,
// and new windows of other classes created at once, which the platform gives
// the slots of the destroyed handles (Wine hands out the last freed slot
// first, with the handle's upper word counting the reuses); texts that change,
// and a list that others touch. Each refresh starts from the list the one
// before left, and must end where a rebuild from nothing would.
struct ChangingRun {
    unsigned seed;
    int windows;
    bool crowded;
    int rounds;
};

// clang-format off
static const ChangingRun changingRuns[] = {
    // seed  windows crowded rounds
    {11,     30,     false,  12},
    {12,     50,     false,  12},
    {13,     40,     true,   12},
};
// clang-format on
constexpr int refreshesPerRound = 6;

// What may happen between two refreshes besides windows coming and going: a
// window's text changes; the user marks a row (a click in the list selects
// and focuses it as it arms a pick); another program rewrites a cell, deletes
// a row or empties the list.
void Disturb(std::mt19937& random, const std::vector<HWND>& live)
{
    auto pick      = [&](int n) { return Pick(random, n); };
    const int rows = (int)SendMessageA(app.listView, LVM_GETITEMCOUNT, 0, 0);
    const int row  = pick(rows);
    LVITEMA item   = {};
    char stale[]   = "stale";
    switch (pick(6)) {
    case 0:
        SetWindowTextA(live[pick((int)live.size())],
                       randomTexts[pick((int)std::size(randomTexts))]);
        break;
    case 1:
        item.state = item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageA(app.listView, LVM_SETITEMSTATE, row, (LPARAM)&item);
        break;
    case 2:
        item.iSubItem = pick(4);
        item.pszText  = stale;
        SendMessageA(app.listView, LVM_SETITEMTEXTA, row, (LPARAM)&item);
        break;
    case 3: SendMessageA(app.listView, LVM_DELETEITEM, row, 0); break;
    case 4: SendMessageA(app.listView, LVM_DELETEALLITEMS, 0, 0); break;
    default: break;
    }
}

// The handle's slot in the platform's handle table, without the reuse count.
WORD Slot(HWND window) { return LOWORD((UINT_PTR)window); }

BOOL CALLBACK CollectDescendant(HWND child, LPARAM data)
{
    ((std::vector<HWND>*)data)->push_back(child);
    return TRUE;
}

TEST_F(HierarchyDifferential, ChangingTreesListWhatTheRowByRowRulesGive)
{
    int recycledSlots = 0;
    for (const ChangingRun& run : changingRuns) {
        std::mt19937 random(run.seed);
        auto pick = [&](int n) { return Pick(random, n); };
        const std::vector<FixtureWindow> tree =
            RandomTree({run.seed, run.windows, run.crowded, 4}, random);
        CreateFixture(tree.data(), tree.size());
        std::vector<HWND> live = windows;

        for (int round = 0; round < run.rounds; ++round) {
            for (int n = 0; n < refreshesPerRound; ++n) {
                SCOPED_TRACE(testing::Message()
                             << "seed " << run.seed << " round " << round << " refresh " << n);
                Disturb(random, live);
                ASSERT_NO_FATAL_FAILURE(RefreshAtRandom(random, live, n));
            }

            // Up to three windows below the top-level one go, each with its
            // subtree; as many new ones come, each of a class none of them had.
            std::vector<HWND> gone;
            std::vector<std::string> goneClasses;
            const int changes = 1 + pick(3);
            for (int c = 0; c < changes && live.size() > 1; ++c) {
                HWND victim               = live[1 + pick((int)live.size() - 1)];
                std::vector<HWND> subtree = {victim};
                EnumChildWindows(victim, CollectDescendant, (LPARAM)&subtree);
                for (HWND w : subtree) {
                    char className[FIELD_LEN] = "";
                    GetClassNameA(w, className, FIELD_LEN);
                    goneClasses.push_back(className);
                    live.erase(std::find(live.begin(), live.end(), w));
                    gone.push_back(w);
                }
                DestroyWindow(victim);
            }
            for (int c = 0; c < changes; ++c) {
                const char* name;
                do {
                    name = randomClasses[pick((int)std::size(randomClasses))];
                } while (std::find(goneClasses.begin(), goneClasses.end(), name) !=
                             goneClasses.end() &&
                         goneClasses.size() < std::size(randomClasses));
                HWND parent = live[pick((int)live.size())];
                RECT area;
                GetClientRect(parent, &area);
                const DWORD style = (strcmp(name, "Button") == 0 ? (DWORD)pick(16) : 0) | WS_CHILD |
                                    (pick(4) ? WS_VISIBLE : 0);
                HWND added = CreateWindowExA(
                    0, name, randomTexts[pick((int)std::size(randomTexts))], style,
                    pick(area.right + 1) - area.right / 8, pick(area.bottom + 1) - area.bottom / 8,
                    8 + pick(area.right + 1), 8 + pick(area.bottom + 1), parent, nullptr,
                    InstanceFor(name), nullptr);
                ASSERT_NE(nullptr, added);
                for (HWND w : gone) recycledSlots += Slot(w) == Slot(added);
                live.push_back(added);
            }
            PumpPending();
        }
    }
    EXPECT_GT(recycledSlots, 0) << "no new window took the slot of a destroyed one";
}

// A destroyed window's handle value itself comes back once its slot has been
// reused often enough. Here the new window has another class and the place of
// the old one, so the refresh after it meets it where it met the old one.
TEST_F(HierarchyDifferential, AHandleValueBackForAWindowOfAnotherClassShowsItsOwnClass)
{
    CreateFixture(dialog, std::size(dialog));
    const FixtureWindow& old = dialog[13]; // "RightEdit", in the panel "Right"
    const POINT point        = OnScreen({70, 170});
    ExpectModelRows(windows[13], point, nullptr);
    ASSERT_EQ("Edit", ListRows()[0].className);

    HWND recycled = windows[13];
    DestroyWindow(windows[13]);
    HWND again = nullptr;
    for (int tries = 0; tries < 200000 && again != recycled; ++tries) {
        if (again) DestroyWindow(again);
        again = CreateWindowExA(0, "Button", "Again", BS_PUSHBUTTON | WS_CHILD, old.box.x,
                                old.box.y, old.box.w, old.box.h, windows[old.parent], nullptr,
                                app.instance, nullptr);
    }
    ASSERT_EQ(recycled, again) << "the handle value did not come back";
    ShowWindow(again, SW_SHOWNA);
    windows[13] = again;

    ExpectModelRows(again, point, nullptr);
    EXPECT_EQ("Button", ListRows()[0].className);
}

} // namespace
