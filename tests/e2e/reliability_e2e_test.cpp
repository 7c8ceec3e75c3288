// Reliability of the real Tolvane.exe driven from this process: a hung window
// under the cursor, windows that vanish while the tick reads them, a soak of
// ticks and hide/show cycles, random field texts, command and timer ids, and
// a clean exit after each (process memory and object counts through psapi).
#include "driver.h"
#include "typed_numbers.h"

#include "core/app_state.h"
#include "core/text.h"

#include <gtest/gtest.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace drv;

namespace {

bool Answers(HWND window, DWORD timeoutMs, DWORD* tookMs = nullptr)
{
    const DWORD start = GetTickCount();
    DWORD_PTR result  = 0;
    const bool answered =
        SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &result) != 0;
    if (tookMs) *tookMs = GetTickCount() - start;
    return answered;
}

// What the platform reports of another process. Wine leaves PrivateUsage,
// the object counts and the handle count at zero there; PagefileUsage is the
// same figure as PrivateUsage, the handles are counted in the system handle
// table, and the process's windows are counted directly.
struct Usage {
    SIZE_T privateBytes;
    DWORD gdiObjects, userObjects, handles, windows;
};

BOOL CALLBACK CountChildProc(HWND, LPARAM data)
{
    *(DWORD*)data += 1;
    return TRUE;
}

// Wine reports no handle count for another process, but its system handle
// table lists every process's handles.
DWORD SystemHandleCount(DWORD process)
{
    struct HandleEntry {
        ULONG process;
        BYTE type, flags;
        USHORT value;
        PVOID object;
        ACCESS_MASK access;
    };
    typedef LONG(WINAPI * QueryFn)(ULONG, PVOID, ULONG, PULONG);
    QueryFn query =
        (QueryFn)(void*)GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation");
    const ULONG SYSTEM_HANDLE_INFORMATION = 16;
    std::vector<BYTE> table(1 << 20);
    ULONG length = 0;
    while (query &&
           query(SYSTEM_HANDLE_INFORMATION, table.data(), (ULONG)table.size(), &length) != 0) {
        if (table.size() >= (64u << 20)) return 0;
        table.resize(table.size() * 2);
    }
    if (!query) return 0;
    const ULONG count         = *(const ULONG*)table.data();
    const HandleEntry* handle = (const HandleEntry*)(table.data() + sizeof(ULONG_PTR));
    DWORD owned               = 0;
    for (ULONG i = 0; i < count; ++i) owned += handle[i].process == process ? 1 : 0;
    return owned;
}

Usage UsageOf(const Tolvane& tool)
{
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb                         = sizeof memory;
    GetProcessMemoryInfo(tool.Process(), (PROCESS_MEMORY_COUNTERS*)&memory, sizeof memory);
    Usage usage = {memory.PrivateUsage ? memory.PrivateUsage : memory.PagefileUsage,
                   GetGuiResources(tool.Process(), GR_GDIOBJECTS),
                   GetGuiResources(tool.Process(), GR_USEROBJECTS), 0, 0};
    GetProcessHandleCount(tool.Process(), &usage.handles);
    if (usage.handles == 0) usage.handles = SystemHandleCount(tool.ProcessId());
    for (HWND window : ToolWindows(tool.ProcessId())) {
        usage.windows += 1;
        EnumChildWindows(window, CountChildProc, (LPARAM)&usage.windows);
    }
    return usage;
}

// Private bytes may grow by less than growthLimit (the heap's own slack);
// every object, handle and window count must come back exactly.
void ExpectNoLeak(const char* what, const Usage& before, const Usage& after,
                  long growthLimit = 1 << 20)
{
    printf("[ measured ] %s: private bytes %lu -> %lu (%+ld), GDI objects %lu -> %lu, USER "
           "objects %lu -> %lu, handles %lu -> %lu, windows %lu -> %lu\n",
           what, (unsigned long)before.privateBytes, (unsigned long)after.privateBytes,
           (long)after.privateBytes - (long)before.privateBytes, before.gdiObjects,
           after.gdiObjects, before.userObjects, after.userObjects, before.handles, after.handles,
           before.windows, after.windows);
    EXPECT_NE(0u, before.privateBytes);
    EXPECT_NE(0u, before.handles) << "no handle count for the tool";
    EXPECT_LT((long)after.privateBytes - (long)before.privateBytes, growthLimit);
    EXPECT_EQ(before.gdiObjects, after.gdiObjects);
    EXPECT_EQ(before.userObjects, after.userObjects);
    EXPECT_EQ(before.handles, after.handles);
    EXPECT_EQ(before.windows, after.windows);
}

class Reliability : public testing::Test {
protected:
    void SetUp() override
    {
        traysBefore = TrayIconCount();
        ASSERT_TRUE(tool.Start());
    }

    void TearDown() override
    {
        fixtures.Resume();
        if (tool.Running()) tool.Close();
    }

    // WM_CLOSE ends the process with code 0 and takes the tray icon away.
    void ExpectCleanExit()
    {
        ASSERT_TRUE(tool.Running());
        EXPECT_EQ(0, tool.Close());
        EXPECT_TRUE(WaitFor([&] { return TrayIconCount() == traysBefore; }, 3000))
            << TrayIconCount() << " tray icons, " << traysBefore << " before the start";
    }

    // Posted messages are handled in order: once the status text names the
    // interval just chosen by a posted command, everything posted before that
    // command was handled. The interval alternates, so each drain shows anew.
    void Drain(bool* slow)
    {
        *slow = !*slow;
        PostMessageA(tool.Main(), WM_COMMAND, *slow ? ID_INTERVAL_500 : ID_INTERVAL_250, 0);
        PostMessageA(tool.Main(), WM_TIMER, TIMER_TRACK, 0);
        const char* label = *slow ? "0.5秒" : "0.25秒";
        ASSERT_TRUE(WaitFor(
            [&] {
                if (!tool.Running()) return true;
                const std::string status = tool.StatusText();
                return status.size() >= strlen(label) &&
                       status.compare(status.size() - strlen(label), std::string::npos, label) == 0;
            },
            60000));
        ASSERT_TRUE(tool.Running()) << "the tool ended";
    }

    FixtureThread fixtures;
    Tolvane tool;
    int traysBefore = 0;
};

// --- a hung window ----------------------------------------------------------

TEST_F(Reliability, HungWindowUnderTheCursorKeepsTheToolTickingAndAnswering)
{
    RecordingWindow* window =
        fixtures.CreateRecording("Hung fixture", WS_POPUP | WS_VISIBLE, 700, 300, 200, 150);
    MoveCursor(800, 375);
    ASSERT_TRUE(WaitFor(
        [&] {
            std::vector<ListRow> rows = tool.Rows();
            return !rows.empty() && rows[0].handle == HandleText(window->hwnd) &&
                   rows[0].text == "Hung fixture";
        },
        5000));

    fixtures.Hang();
    const DWORD start = GetTickCount();
    int ticks = 0, unanswered = 0;
    DWORD slowest = 0;
    while (GetTickCount() - start < 10000) {
        DWORD took = 0;
        if (!Answers(tool.Main(), 1000, &took)) ++unanswered;
        slowest = std::max(slowest, took);
        if (tool.WaitTick(2000)) ++ticks;
    }
    const double seconds = (GetTickCount() - start) / 1000.0;
    printf("[ measured ] hung window: %d ticks in %.1f s (%.2f per second), slowest WM_NULL %lu ms\n",
           ticks, seconds, ticks / seconds, slowest);
    EXPECT_GE(ticks / seconds, 2.0);
    EXPECT_EQ(0, unanswered);
    std::vector<ListRow> rows = tool.Rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(HandleText(window->hwnd), rows[0].handle);
    EXPECT_EQ("", rows[0].text);

    fixtures.Resume();
    const DWORD resumed = GetTickCount();
    EXPECT_TRUE(WaitFor(
        [&] {
            std::vector<ListRow> now = tool.Rows();
            return !now.empty() && now[0].text == "Hung fixture";
        },
        2000));
    printf("[ measured ] hung window: text back %lu ms after the thread resumed\n",
           GetTickCount() - resumed);
    ExpectCleanExit();
}

// --- vanishing windows --------------------------------------------------------

// A fixture whose answer to the first WM_GETTEXT after it is armed destroys
// the window in its user data: itself or a sibling. It then empties the
// tool's status text, which the tick that asked rewrites once its list is
// complete (the tool handles sent messages while it waits for the answer).
const char vanishingClass[] = "TolvaneVanishing";
volatile LONG vanished;
HWND statusToClear;

LRESULT CALLBACK VanishingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_GETTEXT) {
        HWND victim = (HWND)SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        if (victim) {
            DestroyWindow(victim);
            DWORD_PTR ignored = 0;
            SendMessageTimeoutA(statusToClear, WM_SETTEXT, 0, (LPARAM) "", SMTO_NORMAL, 1000,
                                &ignored);
            InterlockedExchange(&vanished, 1);
            if (victim == window) return 0;
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The host holds a disabled panel, which the hit test stops at, and in it two
// overlapping windows under the point: the list shows second, first, panel,
// host, and reads their texts in that order.
struct VanishCase {
    const char* name;
    int reader; // 0 first, 1 second: the one whose WM_GETTEXT destroys
    int victim;
};

const VanishCase vanishCases[] = {
    {"FirstDestroysItself",               0, 0},
    {"SecondDestroysItself",              1, 1},
    {"SecondDestroysTheUnreadFirst",      1, 0},
    {"FirstDestroysTheAlreadyReadSecond", 0, 1},
};

TEST_F(Reliability, WindowsVanishingWhileReadLeaveTheListToWhatIsLeft)
{
    RegisterFixtureClass(vanishingClass, VanishingProc);
    for (const VanishCase& c : vanishCases) {
        SCOPED_TRACE(c.name);
        MoveCursor(500, 700);
        RecordingWindow* host =
            fixtures.CreateRecording("Vanish host", WS_POPUP | WS_VISIBLE, 700, 250, 260, 200);
        HWND panel = fixtures.Create(vanishingClass, "Disabled panel",
                                     WS_CHILD | WS_VISIBLE | WS_DISABLED, 10, 10, 240, 180,
                                     host->hwnd);
        HWND pair[2];
        pair[0] = fixtures.Create(vanishingClass, "First", WS_CHILD | WS_VISIBLE, 20, 20, 200, 140,
                                  panel);
        pair[1] = fixtures.Create(vanishingClass, "Second", WS_CHILD | WS_VISIBLE, 40, 40, 180, 120,
                                  panel);
        const std::map<std::string, std::string> texts = {
            {HandleText(host->hwnd), "Vanish host"},
            {HandleText(panel), "Disabled panel"},
            {HandleText(pair[0]), "First"},
            {HandleText(pair[1]), "Second"},
        };

        InterlockedExchange(&vanished, 0);
        statusToClear = tool.StatusBar();
        SetWindowLongPtrA(pair[c.reader], GWLP_USERDATA, (LONG_PTR)pair[c.victim]);
        MoveCursor(780, 330);
        ASSERT_TRUE(WaitFor([&] { return vanished != 0 && !tool.StatusText().empty(); }, 5000));

        // The list the tick left whose read destroyed a window: each row
        // shows its own window's text, or none; the destroyed window is not
        // listed, read before it vanished or not: the list changes only once
        // every text is read.
        std::vector<std::string> listed;
        for (const ListRow& row : tool.Rows()) {
            auto known = texts.find(row.handle);
            ASSERT_NE(texts.end(), known) << row.handle << " " << row.text;
            if (!row.text.empty()) {
                EXPECT_EQ(known->second, row.text) << row.handle;
            }
            listed.push_back(row.handle);
        }
        const bool victimListed = std::find(listed.begin(), listed.end(),
                                            HandleText(pair[c.victim])) != listed.end();
        EXPECT_FALSE(victimListed);

        // The next ticks list what is left, each with its text.
        const HWND survivor = pair[c.victim == 0 ? 1 : 0];
        const std::vector<std::string> expected = {
            HandleText(survivor) + texts.at(HandleText(survivor)),
            HandleText(panel) + "Disabled panel", HandleText(host->hwnd) + "Vanish host"};
        std::vector<std::string> shown;
        for (int tick = 0; tick < 10 && shown != expected; ++tick) {
            ASSERT_TRUE(tool.WaitTick());
            shown.clear();
            for (const ListRow& row : tool.Rows()) shown.push_back(row.handle + row.text);
        }
        EXPECT_EQ(expected, shown);
        ASSERT_TRUE(tool.Running());
        fixtures.Destroy(host->hwnd);
    }
    ExpectCleanExit();
}

// --- soak -----------------------------------------------------------------------

// 500 windows: a host with ten panels of 49 children each, mixed classes.
void CreateSoakFixture(FixtureThread& fixtures, HWND* host)
{
    static const char* const classes[] = {"Button", "Static", "Edit", "TolvaneFixture"};
    *host = fixtures.Create("TolvaneFixture", "Soak host", WS_POPUP | WS_VISIBLE, 650, 250, 350, 400);
    for (int p = 0; p < 10; ++p) {
        HWND panel = fixtures.Create("TolvaneFixture", "Panel", WS_CHILD | WS_VISIBLE, 5 + (p % 2) * 170,
                                     5 + (p / 2) * 78, 165, 75, *host);
        for (int c = 0; c < 49; ++c)
            fixtures.Create(classes[c % 4], "Leaf", WS_CHILD | WS_VISIBLE, 2 + (c % 7) * 23,
                            2 + (c / 7) * 10, 20, 8, panel);
    }
}

// Twenty thousand ticks over the soak fixture, in four cases of five thousand
// that run side by side, each with the cursor on another part of the tree.
// Each measures its last 4,750 ticks, so the four together measure 19,000,
// and the memory each may gain is its share of the 1 MiB that 19,000 may.
struct SoakPoint {
    const char* name;
    POINT at;
    size_t rows;
};

// clang-format off
const SoakPoint soakPoints[] = {
    // name              cursor                                          rows
    {"PushButtonLeaf",   {650 + 5 + 2 + 5,             250 + 5 + 2 + 3},         3}, // first leaf of the first panel
    {"StaticLeaf",       {650 + 5 + 25 + 5,            250 + 5 + 2 + 3},         3}, // see-through, no sibling under it
    {"LastLeafOfAPanel", {650 + 5 + 140 + 5,           250 + 5 + 62 + 3},        3}, // the panel's 49th child
    {"GapInAPanel",      {650 + 5 + 23,                250 + 5 + 2 + 3},         2}, // between two leaves
};
// clang-format on
constexpr int SOAK_SETTLE_TICKS   = 1000;
constexpr int SOAK_MEASURED_TICKS = 4750;

void PrintTo(const SoakPoint& point, std::ostream* out) { *out << point.name; }

class TickSoak : public Reliability, public testing::WithParamInterface<SoakPoint> {};

TEST_P(TickSoak, FiveThousandTicksOverFiveHundredWindowsLeakNothing)
{
    const SoakPoint& point = GetParam();
    HWND host              = nullptr;
    CreateSoakFixture(fixtures, &host);
    MoveCursor(point.at.x, point.at.y);
    ASSERT_TRUE(WaitFor([&] { return tool.Rows().size() == point.rows; }, 5000));

    bool slow = false;
    auto ticks = [&](int count) {
        for (int posted = 0; posted < count; posted += 50) {
            for (int i = 0; i < 50; ++i) PostMessageA(tool.Main(), WM_TIMER, TIMER_TRACK, 0);
            Drain(&slow);
            if (HasFatalFailure()) return;
        }
    };
    ticks(SOAK_SETTLE_TICKS); // the heap and the list view settle
    ASSERT_NO_FATAL_FAILURE();
    const Usage before = UsageOf(tool);
    const DWORD start  = GetTickCount();
    ticks(SOAK_MEASURED_TICKS);
    ASSERT_NO_FATAL_FAILURE();
    Drain(&slow);
    const Usage after = UsageOf(tool);
    printf("[ measured ] %d ticks in %.1f s\n", SOAK_MEASURED_TICKS,
           (GetTickCount() - start) / 1000.0);
    ExpectNoLeak("ticks", before, after, (long)((1LL << 20) * SOAK_MEASURED_TICKS / 19000));
    EXPECT_EQ(point.rows, tool.Rows().size());
    ExpectCleanExit();
}

INSTANTIATE_TEST_SUITE_P(Soak, TickSoak, testing::ValuesIn(soakPoints),
                         [](const testing::TestParamInfo<SoakPoint>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(Reliability, ThousandHideShowCyclesLeakNothing)
{
    MoveCursor(500, 700);
    bool slow = false;
    auto cycles = [&](int count) {
        for (int done = 0; done < count; done += 10) {
            for (int i = 0; i < 10; ++i) {
                PostMessageA(tool.Main(), WM_COMMAND, ID_MAIN_HIDE, 0);
                PostMessageA(tool.Main(), WM_COMMAND, ID_MAIN_SHOW, 0);
            }
            Drain(&slow);
            if (HasFatalFailure()) return;
        }
    };
    cycles(20);
    ASSERT_NO_FATAL_FAILURE();
    const Usage before = UsageOf(tool);
    const DWORD start  = GetTickCount();
    cycles(1000);
    ASSERT_NO_FATAL_FAILURE();
    const Usage after = UsageOf(tool);
    printf("[ measured ] 1,000 hide/show cycles in %.1f s\n", (GetTickCount() - start) / 1000.0);
    ExpectNoLeak("hide/show", before, after);
    EXPECT_TRUE(IsWindowVisible(tool.Main()));
    EXPECT_NE(nullptr, tool.Overlay());
    ExpectCleanExit();
}

// --- bad input ------------------------------------------------------------------

const char* const fieldPieces[] = {"0", "1", "9", "0x", "0X", "-", "+", " ", "ff", "8",
                                   "2147483648", "名前", "ｱ", "\x82\xA0", "z", "~"};
const TextPieces fieldTexts = {fieldPieces, std::size(fieldPieces)};

// Through the real fields and a real pick: each posted message carries what
// C's base-0 rules make of the first 259 bytes the field holds.
TEST_F(Reliability, RandomFieldTextsArePostedAsParsed)
{
    RecordingWindow* target =
        fixtures.CreateRecording("Post target", WS_POPUP | WS_VISIBLE, 700, 300, 200, 150);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(tool.Control(IDC_POST), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
    tool.SelectMessage("WM_APP");
    ASSERT_EQ("WM_APP", tool.Text(IDC_MSG));
    const POINT pickPoint = CentreOf(target->hwnd);
    auto listsTarget = [&] {
        const std::vector<ListRow> rows = tool.Rows();
        return !rows.empty() && rows[0].handle == HandleText(target->hwnd);
    };

    std::mt19937 random(275);
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(testing::Message() << "pair #" << i);
        tool.SetField(IDC_WPARAM, RandomTypedText(random, 300, false, fieldTexts).c_str());
        tool.SetField(IDC_LPARAM, RandomTypedText(random, 300, false, fieldTexts).c_str());
        const std::string wText = tool.Text(IDC_WPARAM).substr(0, FIELD_LEN - 1);
        const std::string lText = tool.Text(IDC_LPARAM).substr(0, FIELD_LEN - 1);
        target->Clear();

        // The list is found where it is now: a window manager places the
        // tool in its own time after the start. The release waits until the
        // tool inspects the pick point, so that the moves reach its capture.
        ASSERT_TRUE(ArmPick(tool));
        MoveCursor(pickPoint.x, pickPoint.y);
        ASSERT_TRUE(WaitFor(listsTarget, 5000)) << "the pick point does not follow the mouse";
        LeftDown();
        LeftUp();
        ASSERT_TRUE(WaitFor([&] { return target->Got(WM_APP); }, 3000));
        for (const Received& r : target->Log()) {
            if (r.code != WM_APP) continue;
            EXPECT_EQ((WPARAM)Base0Number(wText.c_str()), r.wParam);
            EXPECT_EQ((LPARAM)Base0Number(lText.c_str()), r.lParam);
        }
    }
    ExpectCleanExit();
}

// Ids 3 and 9 end the tool or open the modal about box, so they are left out.
// A timer message with an lParam is one the platform alone makes: its lParam
// would be called. Here it is a procedure that would end the tool, so that a
// call shows; with lParam 0, any id but the tracking timer's does nothing.
TEST_F(Reliability, RandomCommandAndTimerIdsLeaveTheToolRunningAndSane)
{
    static const int knownIds[] = {2,    11,   1027, 1028, 1030, 1031, 1032,
                                   1033, 1034, 1035, 1036, 1037, 1038, 1039};
    const LPARAM destroy = SharedProcedure(tool, "user32.dll", "DestroyWindow");
    ASSERT_NE(0, destroy) << "user32 lies elsewhere in the tool's process";
    std::mt19937 random(1084);
    bool slow = false;
    for (int i = 0; i < 1000; ++i) {
        int id = random() % 2 ? knownIds[random() % std::size(knownIds)] : (int)(random() & 0xFFFF);
        if (id == ID_EXIT || id == ID_ABOUT) id = ID_CLOSE_MENU;
        PostMessageA(tool.Main(), WM_COMMAND, MAKEWPARAM(id, random() & 0xFFFF), (LPARAM)random());
        PostMessageA(tool.Main(), WM_TIMER, random(), random() % 2 ? destroy : 0);
        if (i % 100 == 99) {
            ASSERT_NO_FATAL_FAILURE(Drain(&slow));
        }
    }
    ASSERT_TRUE(Answers(tool.Main(), 2000));

    for (int id : {ID_MAIN_SHOW, ID_MODE_FOLLOW, ID_ZORDER_NORMAL, ID_BORDER_2, ID_INTERVAL_250})
        tool.Command(id);
    MoveCursor(333, 600);
    ASSERT_TRUE(tool.WaitTick());
    EXPECT_EQ(StatusTextAt({333, 600}), tool.StatusText());
    EXPECT_TRUE(IsWindowVisible(tool.Main()));
    EXPECT_NE(nullptr, tool.Overlay());
    EXPECT_EQ(0, GetWindowLongA(tool.Main(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_FALSE(tool.Rows().empty());
    ExpectCleanExit();
}

} // namespace
