// Inside the test process, with the real main window and its overlay: what a
// tick redraws while the cursor rests on a fixture window and when it moves
// to another (the overlay and the status bar subclassed to count their paints
// and writes; user32, gdi32 regions).
#include "in_process.h"

#include "app/layout.h"
#include "app/menu_tray.h"
#include "inspect/tick.h"

#include <gtest/gtest.h>

namespace {

AppState state;

void PumpPending()
{
    MSG msg;
    for (int i = 0; i < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

WNDPROC overlayProc, statusProc;
int overlayPaints, statusWrites;
HRGN paintedArea; // the overlay's update region at its last paint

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
    OnTrackTick();
    KillTimer(state.mainWindow, TIMER_TRACK);
    PumpPending();
}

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
