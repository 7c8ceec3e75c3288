// Inside the test process, with the real main window and its overlay: what a
// tick redraws while the cursor rests on a fixture window and when it moves to
// another (paints and writes counted by subclassing), and when the timer brings
// the next tick after a fast or slow refresh (user32, gdi32, comctl32).
#include "driver.h"
#include "in_process.h"

#include "app/layout.h"
#include "app/menu_tray.h"
#include "inspect/hierarchy.h"
#include "inspect/tick.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <vector>

namespace {


WNDPROC overlayProc, statusProc, listProc;
int overlayPaints, statusWrites;
HRGN paintedArea; // the overlay's update region at its last paint

// What a tick did to the list: rows inserted and deleted, the rows whose
// cells or states it wrote, other writes (emptying it, redraw switched), and
// whether it left any of the list to repaint.
struct ListWrites {
    int inserted, deleted, other;
    std::set<int> written;
    bool invalid;
};
ListWrites listWrites;

LRESULT CALLBACK CountingOverlayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        ++overlayPaints;
        GetUpdateRgn(window, paintedArea, FALSE);
    }
    return CallWindowProcA(overlayProc, window, message, wParam, lParam);
}

LRESULT CALLBACK CountingStatusProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETTEXT) ++statusWrites;
    return CallWindowProcA(statusProc, window, message, wParam, lParam);
}

LRESULT CALLBACK CountingListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case LVM_INSERTITEMA:
    case LVM_INSERTITEMW: ++listWrites.inserted; break;
    case LVM_DELETEITEM: ++listWrites.deleted; break;
    case LVM_SETITEMA:
    case LVM_SETITEMW: listWrites.written.insert(((const LVITEMW*)lParam)->iItem); break;
    case LVM_SETITEMTEXTA:
    case LVM_SETITEMTEXTW:
    case LVM_SETITEMSTATE: listWrites.written.insert((int)wParam); break;
    case LVM_DELETEALLITEMS:
    case WM_SETREDRAW: ++listWrites.other; break;
    }
    return CallWindowProcA(listProc, window, message, wParam, lParam);
}

// Two fixture windows side by side, below where the main window lies.
constexpr RECT leftRect  = {100, 300, 300, 450};
constexpr RECT rightRect = {400, 300, 600, 450};

HWND Fixture(const RECT& r)
{
    drv::RegisterFixtureClass("TolvaneRepaintFixture");
    return CreateWindowExA(WS_EX_TOPMOST, "TolvaneRepaintFixture", "fixture",
                           WS_POPUP | WS_VISIBLE | WS_BORDER, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// One tick at the cursor, as the timer would run it, and what it caused.
void TickAt(int x, int y)
{
    SetCursorPos(x, y);
    overlayPaints = statusWrites = 0;
    listWrites                   = {};
    OnTrackTick();
    listWrites.invalid = GetUpdateRect(app.listView, nullptr, FALSE) != 0;
    KillTimer(app.mainWindow, TIMER_TRACK);
    PumpPending();
}

int ListCount() { return (int)SendMessageA(app.listView, LVM_GETITEMCOUNT, 0, 0); }

class TickRepaint : public testing::Test {
  protected:
    void SetUp() override
    {
        StartShownInProcessMainWindow();
        left  = Fixture(leftRect);
        right = Fixture(rightRect);
        PumpPending();
        paintedArea = CreateRectRgn(0, 0, 0, 0);
        overlayProc = (WNDPROC)SetWindowLongPtrA(app.overlayWindow, GWLP_WNDPROC,
                                                 (LONG_PTR)CountingOverlayProc);
        statusProc =
            (WNDPROC)SetWindowLongPtrA(app.statusBar, GWLP_WNDPROC, (LONG_PTR)CountingStatusProc);
        listProc = (WNDPROC)SetWindowLongPtrA(app.listView, GWLP_WNDPROC, (LONG_PTR)CountingListProc);
    }

    void TearDown() override { RemoveTrayIcon(); }

    HWND left = nullptr, right = nullptr;
};

TEST_F(TickRepaint, RestingCursorRedrawsNothingAndAMoveOnlyTheOldAndNewFrame)
{
    ASSERT_EQ(left, WindowFromPoint({200, 375}));
    TickAt(200, 375);
    ASSERT_EQ(1, overlayPaints) << "the first frame was not painted";
    ASSERT_EQ(1, statusWrites);

    for (int tick = 1; tick <= 3; ++tick) {
        TickAt(200, 375);
        EXPECT_EQ(0, overlayPaints) << "tick " << tick << " repainted with nothing moved";
        EXPECT_EQ(0, statusWrites) << "tick " << tick << " wrote the same status text again";
    }

    // Another point in the same window: a new text, the same frame.
    TickAt(201, 375);
    EXPECT_EQ(0, overlayPaints);
    EXPECT_EQ(1, statusWrites);

    // A status text changed by someone else is written again.
    SetWindowTextA(app.statusBar, "");
    TickAt(201, 375);
    EXPECT_EQ(1, statusWrites);

    ASSERT_EQ(right, WindowFromPoint({500, 375}));
    TickAt(500, 375);
    EXPECT_EQ(1, overlayPaints);
    EXPECT_EQ(1, statusWrites);
    // The paint reached both outlines, and neither window's inside nor the
    // rest of the screen.
    EXPECT_TRUE(PtInRegion(paintedArea, leftRect.left, 375));
    EXPECT_TRUE(PtInRegion(paintedArea, rightRect.right - 1, 375));
    EXPECT_FALSE(PtInRegion(paintedArea, 200, 375));
    EXPECT_FALSE(PtInRegion(paintedArea, 500, 375));
    EXPECT_FALSE(PtInRegion(paintedArea, 350, 600));
}

} // namespace

namespace {

// The list keeps the rows a tick finds again: a resting cursor writes nothing
// and leaves nothing to repaint; a child under the cursor is one row inserted
// above its parent's, which stays as it was, and taken away again it is one
// row deleted.
TEST_F(TickRepaint, RestingCursorWritesNothingToTheListAndAChildIsOneRowMore)
{
    HWND child = CreateWindowExA(0, "TolvaneRepaintFixture", "child", WS_CHILD | WS_VISIBLE, 20, 20,
                                 80, 60, right, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, child);
    PumpPending();
    TickAt(550, 420);
    ASSERT_EQ(1, ListCount());

    for (int tick = 1; tick <= 3; ++tick) {
        SCOPED_TRACE(tick);
        TickAt(550, 420);
        EXPECT_EQ(0, listWrites.inserted + listWrites.deleted + listWrites.other);
        EXPECT_TRUE(listWrites.written.empty());
        EXPECT_FALSE(listWrites.invalid) << "a tick with nothing changed left the list to repaint";
    }

    ASSERT_EQ(child, WindowFromPoint({450, 340}));
    TickAt(450, 340);
    ASSERT_EQ(2, ListCount());
    EXPECT_EQ(1, listWrites.inserted);
    EXPECT_EQ(0, listWrites.deleted + listWrites.other);
    EXPECT_EQ(std::set<int>{0}, listWrites.written) << "the parent's row was written again";

    TickAt(550, 420);
    ASSERT_EQ(1, ListCount());
    EXPECT_EQ(1, listWrites.deleted);
    EXPECT_EQ(0, listWrites.inserted + listWrites.other);
    EXPECT_TRUE(listWrites.written.empty());
}

} // namespace

namespace {

// --- the period of the ticks ---------------------------------------------------

double NowMs()
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return (double)now.QuadPart * 1000.0 / (double)frequency.QuadPart;
}

// A window of this thread that answers WM_GETTEXT late, and when each read of
// its text began and ended: the tool's refresh of it lasts as long.
struct TextRead {
    double begin, end;
};
DWORD answerMs;
std::vector<TextRead> reads;

LRESULT CALLBACK LateTextProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_GETTEXT) return DefWindowProcA(window, message, wParam, lParam);
    TextRead read;
    read.begin = NowMs();
    Sleep(answerMs);
    const LRESULT answer = DefWindowProcA(window, message, wParam, lParam);
    read.end             = NowMs();
    reads.push_back(read);
    return answer;
}

// The tool's own loop, on the armed timer, until the window's text has been
// read `count` times in all or ten seconds have passed.
void TickUntilRead(size_t count)
{
    const double start = NowMs();
    while (reads.size() < count && NowMs() - start < 10000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

class TickPeriod : public testing::Test {
  protected:
    void SetUp() override
    {
        StartInProcessMainWindow();
        late = drv::CreateInProcessTarget("TolvaneLateText", LateTextProc);
        SetWindowPos(late, HWND_TOPMOST, rightRect.left, rightRect.top,
                     rightRect.right - rightRect.left, rightRect.bottom - rightRect.top,
                     SWP_SHOWWINDOW | SWP_NOACTIVATE);
        PumpPending();
        SetCursorPos(500, 375);
    }

    void TearDown() override { RemoveTrayIcon(); }

    void Choose(int interval) const { SendMessageA(app.mainWindow, WM_COMMAND, interval, 0); }

    HWND late = nullptr;
};

// From the end of one refresh to the start of the next: the interval, or
// three times the refresh when that is longer than a third of the interval;
// a new interval counts from when it is chosen. The window's read is all but
// the whole refresh, which is a little longer.
TEST_F(TickPeriod, NextTickComesAfterTheIntervalOrThreeTimesASlowRefresh)
{
    struct PeriodCase {
        const char* name;
        DWORD answerMs;
        int interval; // chosen first
        int changeTo; // chosen right after a refresh; 0: none
    };
    // clang-format off
    static const PeriodCase cases[] = {
        // name                                   answerMs  interval          changeTo
        {"slow refresh at 0.25 s",                150,      ID_INTERVAL_250,  0               },
        {"fast refresh at 0.25 s",                0,        ID_INTERVAL_250,  0               },
        {"slow refresh, a third of 1 s or less",  150,      ID_INTERVAL_1000, 0               },
        {"slow refresh, 1 s changed to 0.25 s",   150,      ID_INTERVAL_1000, ID_INTERVAL_250 },
        {"fast refresh, 0.25 s changed to 1 s",   0,        ID_INTERVAL_250,  ID_INTERVAL_1000},
    };
    // clang-format on
    ASSERT_EQ(late, WindowFromPoint({500, 375}));
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(c.name);
        answerMs = c.answerMs;
        reads.clear();
        Choose(c.interval);
        TickUntilRead(2);
        ASSERT_EQ(2u, reads.size()) << "the ticks stopped";
        double from = reads[1].end;
        int chosen  = c.interval;
        if (c.changeTo) {
            Choose(c.changeTo);
            from   = NowMs();
            chosen = c.changeTo;
        }
        TickUntilRead(3);
        ASSERT_EQ(3u, reads.size()) << "the ticks stopped";
        const double intervalMs = chosen == ID_INTERVAL_250 ? 250 : 1000;
        const double spacedMs   = 3.0 * (reads[1].end - reads[1].begin);
        const double expected   = spacedMs > intervalMs ? spacedMs : intervalMs;
        const double gap        = reads[2].begin - from;
        printf("[ measured ] %s: refresh read %.0f ms, next tick after %.0f ms\n", c.name,
               reads[1].end - reads[1].begin, gap);
        EXPECT_GE(gap, expected - 15);
        EXPECT_LE(gap, expected + 150);
    }
    KillTimer(app.mainWindow, TIMER_TRACK);
}

} // namespace
