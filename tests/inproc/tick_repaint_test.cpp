// Inside the test process, with the real main window and its overlay: what a
// tick redraws while the cursor rests on a fixture window and when it moves
// to another (the overlay, the status bar and the list subclassed to count
// their paints and writes; user32, gdi32 regions, comctl32 list view).
#include "in_process.h"

#include "app/layout.h"
#include "app/menu_tray.h"
#include "inspect/hierarchy.h"
#include "inspect/tick.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <set>

namespace {

AppState state;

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
    WNDCLASSA fixtureClass     = {};
    fixtureClass.lpfnWndProc   = DefWindowProcA;
    fixtureClass.hInstance     = GetModuleHandleA(nullptr);
    fixtureClass.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    fixtureClass.lpszClassName = "TolvaneRepaintFixture";
    RegisterClassA(&fixtureClass);
    return CreateWindowExA(WS_EX_TOPMOST, fixtureClass.lpszClassName, "fixture",
                           WS_POPUP | WS_VISIBLE | WS_BORDER, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, nullptr, nullptr, fixtureClass.hInstance, nullptr);
}

// One tick at the cursor, as the timer would run it, and what it caused.
void TickAt(int x, int y)
{
    SetCursorPos(x, y);
    overlayPaints = statusWrites = 0;
    listWrites                   = {};
    OnTrackTick();
    listWrites.invalid = GetUpdateRect(listView, nullptr, FALSE) != 0;
    KillTimer(state.mainWindow, TIMER_TRACK);
    PumpPending();
}

int ListCount() { return (int)SendMessageA(listView, LVM_GETITEMCOUNT, 0, 0); }

class TickRepaint : public testing::Test {
  protected:
    void SetUp() override
    {
        HWND main = StartInProcessMainWindow(&state);
        ShowWindow(main, SW_SHOWNORMAL);
        ShowWindow(state.overlayWindow, SW_SHOWNORMAL);
        left  = Fixture(leftRect);
        right = Fixture(rightRect);
        PumpPending();
        paintedArea = CreateRectRgn(0, 0, 0, 0);
        overlayProc = (WNDPROC)SetWindowLongPtrA(state.overlayWindow, GWLP_WNDPROC,
                                                 (LONG_PTR)CountingOverlayProc);
        statusProc =
            (WNDPROC)SetWindowLongPtrA(statusBar, GWLP_WNDPROC, (LONG_PTR)CountingStatusProc);
        listProc = (WNDPROC)SetWindowLongPtrA(listView, GWLP_WNDPROC, (LONG_PTR)CountingListProc);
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
    SetWindowTextA(statusBar, "");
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
