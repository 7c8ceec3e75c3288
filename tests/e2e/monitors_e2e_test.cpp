// The frame and the ring on every monitor, as a user sees them: the real
// Tolvane.exe on a desktop of several monitors (left of, above and beside the
// primary, of other sizes), captioned fixture windows of this process on each,
// the whole virtual screen read back pixel by pixel, real clicks and a real
// pick (EnumDisplayMonitors, SendInput over the virtual desktop, screen capture).
#include "driver.h"

#include "core/app_state.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

using namespace drv;

namespace {

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, RECT*, LPARAM data)
{
    MONITORINFO info = {};
    info.cbSize      = sizeof info;
    GetMonitorInfoA(monitor, &info);
    std::vector<RECT>* monitors = (std::vector<RECT>*)data;
    if (info.dwFlags & MONITORINFOF_PRIMARY)
        monitors->insert(monitors->begin(), info.rcMonitor);
    else
        monitors->push_back(info.rcMonitor);
    return TRUE;
}

// The primary first.
std::vector<RECT> Monitors()
{
    std::vector<RECT> monitors;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, (LPARAM)&monitors);
    return monitors;
}

RECT RectOf(HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    return r;
}

// Below the tool's main window on the primary, which starts at its origin.
RECT PlaceOn(const RECT& monitor)
{
    return {monitor.left + 100, monitor.top + 260, monitor.left + 400, monitor.top + 460};
}

// A window that lies across the edge the monitor shares with the primary,
// half on each.
RECT Across(const RECT& primary, const RECT& m)
{
    if (m.left == primary.right || m.right == primary.left) {
        const int x = m.left == primary.right ? m.left : m.right;
        const int y = std::max(m.top, primary.top) + 260;
        return {x - 150, y, x + 150, y + 200};
    }
    const int y = m.top == primary.bottom ? m.top : m.bottom;
    const int x = std::max(m.left, primary.left) + 100;
    return {x, y - 100, x + 300, y + 100};
}

class EveryMonitor : public testing::Test {
  protected:
    void SetUp() override
    {
        monitors = Monitors();
        ASSERT_LE(2u, monitors.size()) << "this desktop has one monitor";
        ASSERT_TRUE(tool.Start()) << "Tolvane.exe did not start";
    }

    void TearDown() override
    {
        if (tool.Running()) {
            EXPECT_EQ(0, tool.Close());
        }
    }

    // A captioned window, which the window manager manages, so that the
    // overlay lies above it; placed once it is shown, as the window manager
    // places a window created across a monitor's edge onto one monitor.
    RecordingWindow* Window(const char* title, const RECT& place)
    {
        RecordingWindow* window =
            fixtures.CreateRecording(title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, place.left, place.top,
                                     place.right - place.left, place.bottom - place.top);
        EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(window->hwnd) != FALSE; }, 3000));
        Pump(200);
        MoveTo(window, place);
        return window;
    }

    void MoveTo(RecordingWindow* window, const RECT& place)
    {
        fixtures.Run([&] {
            SetWindowPos(window->hwnd, nullptr, place.left, place.top, place.right - place.left,
                         place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
        });
        EXPECT_TRUE(
            WaitFor([&] { return RectText(RectOf(window->hwnd)) == RectText(place); }, 3000))
            << "placed at " << RectText(RectOf(window->hwnd)) << ", not " << RectText(place);
    }

    // The cursor on the window's body, and the list naming it.
    void Hover(HWND window, POINT at) const
    {
        MoveCursor(at.x, at.y);
        EXPECT_TRUE(WaitFor(
            [&] {
                const std::vector<ListRow> rows = tool.Rows();
                return !rows.empty() && rows[0].handle == HandleText(window);
            },
            3000))
            << "the list does not show the window at " << at.x << "," << at.y;
    }
    void Hover(HWND window) const { Hover(window, CentreOf(window)); }

    // The status bar names the cursor's position, signed.
    void ExpectStatusAt(POINT at) const
    {
        const std::string expected =
            "CursorPos X=" + std::to_string(at.x) + ",Y=" + std::to_string(at.y) + " ";
        std::string seen;
        WaitFor([&] { return (seen = tool.StatusText()).rfind(expected, 0) == 0; }, 2000);
        EXPECT_EQ(0u, seen.rfind(expected, 0)) << seen;
    }

    // Exactly the frame on the whole virtual screen, and still so a little later.
    void ExpectFrame(const RECT& frame, int width) const
    {
        std::string wrong;
        WaitFor([&] { return (wrong = FrameMismatch(&frame, width)).empty(); }, 3000);
        EXPECT_EQ("", wrong) << "framing " << RectText(frame);
        for (int shot = 1; shot <= 2 && wrong.empty(); ++shot) {
            Pump(100);
            wrong = FrameMismatch(&frame, width);
            EXPECT_EQ("", wrong) << "in shot " << shot << " after the frame was right";
        }
    }

    // The monitors the overlay's panes cover, sorted, against the desktop's.
    void ExpectPanesOnEveryMonitor() const
    {
        std::vector<std::string> covered, expected;
        for (HWND pane : tool.Overlays()) covered.push_back(RectText(RectOf(pane)));
        for (const RECT& m : monitors) expected.push_back(RectText(m));
        std::sort(covered.begin(), covered.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, covered);
        EXPECT_EQ(RectText(monitors[0]), RectText(RectOf(tool.Overlay())));
    }

    std::vector<RECT> monitors;
    FixtureThread fixtures;
    Tolvane tool;
};

TEST_F(EveryMonitor, OnePaneCoversEachMonitorExactly) { ExpectPanesOnEveryMonitor(); }

// Every pane takes WM_CLOSE from the tool only; hiding the main window closes
// them all and showing it opens one on each monitor again.
TEST_F(EveryMonitor, PanesCloseAndOpenTogetherAndOnlyAsTheToolSays)
{
    for (HWND pane : tool.Overlays()) {
        PostMessageA(pane, WM_CLOSE, 0, 0);
        Send(pane, WM_CLOSE);
    }
    ASSERT_TRUE(tool.Sync());
    ExpectPanesOnEveryMonitor();
    tool.Command(ID_MAIN_HIDE);
    EXPECT_TRUE(WaitFor([&] { return tool.Overlays().empty(); }, 5000)) << "a pane stayed";
    tool.Command(ID_MAIN_SHOW);
    EXPECT_TRUE(WaitFor([&] { return tool.Overlays().size() == monitors.size(); }, 5000));
    ExpectPanesOnEveryMonitor();
}

// On each monitor at both widths, the frame is exact and clicks off its red
// pixels reach the window below, while clicks on them do not.
TEST_F(EveryMonitor, FrameOnAWindowOfEachMonitorIsExactAndLetsClicksThrough)
{
    struct Width {
        int command, pixels;
    };
    static const Width widths[] = {{ID_BORDER_2, 2}, {ID_BORDER_1, 1}};
    // The window manager's frame around the client takes no clicks itself.
    struct Click {
        const char* name;
        bool fromClient; // else from the frame's left edge
        int dx;
        bool reaches;
    };
    static const Click clicks[] = {
        {"on the outer line", false, 0, false},
        {"on the client's left edge", true, 0, true},
        {"on the body", true, 100, true},
    };
    for (size_t i = 0; i < monitors.size(); ++i) {
        RecordingWindow* window = Window("On a monitor", PlaceOn(monitors[i]));
        const RECT frame        = RectOf(window->hwnd);
        POINT client            = {0, 0};
        ClientToScreen(window->hwnd, &client);
        for (const Width& width : widths) {
            SCOPED_TRACE("monitor " + RectText(monitors[i]) + ", " + std::to_string(width.pixels) +
                         " px");
            tool.Command(width.command);
            Hover(window->hwnd);
            ExpectStatusAt(CentreOf(window->hwnd));
            ExpectFrame(frame, width.pixels);
            for (const Click& click : clicks) {
                SCOPED_TRACE(click.name);
                window->Clear();
                LeftClick((click.fromClient ? client.x : frame.left) + click.dx,
                          CentreOf(window->hwnd).y);
                const bool reached = WaitFor(
                    [&] { return window->Got(WM_LBUTTONUP) || window->Got(WM_NCLBUTTONUP); },
                    click.reaches ? 2000 : 300);
                EXPECT_EQ(click.reaches, reached);
                Hover(window->hwnd);
            }
        }
        fixtures.Destroy(window->hwnd);
    }
}

TEST_F(EveryMonitor, WindowAcrossTwoMonitorsIsFramedOnAllFourSides)
{
    for (size_t i = 1; i < monitors.size(); ++i) {
        const RECT place = Across(monitors[0], monitors[i]);
        SCOPED_TRACE("across " + RectText(place));
        RecordingWindow* window = Window("Across", place);
        Hover(window->hwnd, {place.left + 20, (place.top + place.bottom) / 2});
        ExpectFrame(place, 2);
        fixtures.Destroy(window->hwnd);
    }
}

// From monitor to monitor and back to the primary: nothing of the frame
// before stays anywhere.
TEST_F(EveryMonitor, FrameLeavesNoTrailWhenTheWindowMovesToAnotherMonitor)
{
    RecordingWindow* window = Window("Moving", PlaceOn(monitors[0]));
    std::vector<RECT> path(monitors.begin() + 1, monitors.end());
    path.push_back(monitors[0]);
    Hover(window->hwnd);
    ExpectFrame(PlaceOn(monitors[0]), 2);
    for (const RECT& m : path) {
        SCOPED_TRACE("onto " + RectText(m));
        MoveTo(window, PlaceOn(m));
        Hover(window->hwnd);
        ExpectFrame(PlaceOn(m), 2);
    }
}

TEST_F(EveryMonitor, RingOnAFixedPointOfEachMonitor)
{
    for (size_t i = 1; i < monitors.size(); ++i) {
        SCOPED_TRACE("monitor " + RectText(monitors[i]));
        RecordingWindow* window = Window("Ringed", PlaceOn(monitors[i]));
        const POINT fixed       = CentreOf(window->hwnd);
        Hover(window->hwnd);
        tool.Command(ID_MODE_FIXED);
        EXPECT_TRUE(WaitFor([&] { return RingAt(fixed); }, 3000)) << "no ring";
        EXPECT_EQ(window->hwnd, WindowFromPoint(fixed)) << "the ring's centre is covered";
        tool.Command(ID_MODE_FOLLOW);
        EXPECT_TRUE(WaitFor([&] { return !RedWithin(ScreenShot(), fixed, 6); }, 3000))
            << "the ring stayed";
        fixtures.Destroy(window->hwnd);
    }
}

// A real pick: armed by a click in the list, ringed on the way, released on
// a window of each other monitor, which gets the message.
TEST_F(EveryMonitor, PickReleasedOnAnotherMonitorDeliversThere)
{
    tool.SelectMessage("WM_APP");
    tool.SetField(IDC_WPARAM, "7");
    tool.SetField(IDC_LPARAM, "8");
    for (size_t i = 1; i < monitors.size(); ++i) {
        SCOPED_TRACE("monitor " + RectText(monitors[i]));
        RecordingWindow* window = Window("Pick Target", PlaceOn(monitors[i]));
        ASSERT_TRUE(ArmPick(tool)) << "no pick armed";
        window->Clear();
        const POINT at = CentreOf(window->hwnd);
        MoveCursor(at.x, at.y);
        EXPECT_TRUE(WaitFor([&] { return RingAt(at); }, 3000)) << "no ring at the pick point";
        LeftDown();
        LeftUp();
        EXPECT_TRUE(WaitFor([&] { return window->Got(WM_APP); }, 3000)) << "nothing delivered";
        for (const Received& r : window->Log())
            if (r.code == WM_APP) {
                EXPECT_EQ(7u, r.wParam);
                EXPECT_EQ(8, r.lParam);
            }
        EXPECT_TRUE(WaitFor([&] { return CaptureOf(tool) == nullptr; }, 3000));
        fixtures.Destroy(window->hwnd);
    }
}

// The main window on another monitor inspects and frames as on the primary:
// a window on its monitor, and one on the primary.
TEST_F(EveryMonitor, MainWindowOnAnotherMonitorStillInspectsAndFrames)
{
    for (size_t i = 1; i < monitors.size(); ++i) {
        SCOPED_TRACE("main window on " + RectText(monitors[i]));
        const RECT& m = monitors[i];
        SetWindowPos(tool.Main(), nullptr, m.left + 20, m.top + 20, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_TRUE(WaitFor(
            [&] {
                return MonitorFromWindow(tool.Main(), MONITOR_DEFAULTTONULL) ==
                       MonitorFromRect(&m, MONITOR_DEFAULTTONULL);
            },
            3000));
        for (const RECT& on : {monitors[i], monitors[0]}) {
            SCOPED_TRACE("target on " + RectText(on));
            RecordingWindow* window = Window("Inspected", PlaceOn(on));
            Hover(window->hwnd);
            ExpectFrame(RectOf(window->hwnd), 2);
            fixtures.Destroy(window->hwnd);
        }
    }
}

} // namespace
