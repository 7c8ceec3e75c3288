// Inside the test process, with the real main window and its overlay: the
// panes after the monitors change, and the frame's and the ring's sizes on
// monitors of different DPIs, through a stand-in for the platform's monitors
// (Wine gives every monitor the system DPI and tells a running program of no
// change). Checked by the panes' places and window regions, and on the screen
// for the primary's pane (user32 regions, gdi32).
#include "driver.h"
#include "in_process.h"

#include "core/dpi.h"
#include "inspect/overlay.h"
#include "platform/window_system.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {


// Created once; they go with the process (see dpi_inproc_test).
class MainWindowEnvironment : public testing::Environment {
  public:
    void SetUp() override
    {
        StartShownInProcessMainWindow();
        PumpPending();
    }
};

testing::Environment* const mainWindowEnvironment =
    testing::AddGlobalTestEnvironment(new MainWindowEnvironment);

// The stand-in's monitors, the primary first.
std::vector<ws::Monitor> fakeMonitors;

size_t FakeMonitors(ws::Monitor* monitors, size_t max)
{
    const size_t count = std::min(max, fakeMonitors.size());
    std::copy(fakeMonitors.begin(), fakeMonitors.begin() + count, monitors);
    return count;
}

constexpr RECT PRIMARY = {0, 0, 1024, 768};
constexpr RECT RIGHT   = {1024, 0, 2048, 768};
constexpr RECT ABOVE   = {0, -600, 800, 0};
constexpr RECT LEFT    = {-800, 0, 0, 600};

// The overlay's panes: the layered windows of this process.
std::vector<HWND> Panes()
{
    return drv::ToolWindows(GetCurrentProcessId(), {nullptr, false, drv::WindowFilter::LAYERED});
}

RECT RectOf(HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    return r;
}

// The monitors change as the platform tells every top-level window: the
// overlay's panes get WM_DISPLAYCHANGE (or, for a change of scale, WM_DPICHANGED).
void UseMonitors(std::vector<ws::Monitor> monitors, UINT message = WM_DISPLAYCHANGE)
{
    fakeMonitors      = monitors;
    ws::monitorSource = FakeMonitors;
    const RECT area   = monitors[0].area;
    const WPARAM dpi  = MAKEWPARAM(monitors[0].dpi, monitors[0].dpi);
    for (HWND pane : Panes())
        SendMessageA(pane, message, message == WM_DPICHANGED ? dpi : 24,
                     message == WM_DPICHANGED ? (LPARAM)&area : MAKELPARAM(1024, 768));
    PumpPending();
}

void Repaint()
{
    RepaintOverlay(RDW_INVALIDATE | RDW_UPDATENOW);
    PumpPending();
}

// The pane over a point, and that point in its coordinates.
HWND PaneAt(POINT p, POINT* inPane)
{
    for (HWND pane : Panes()) {
        const RECT r = RectOf(pane);
        if (PtInRect(&r, p)) {
            *inPane = {p.x - r.left, p.y - r.top};
            return pane;
        }
    }
    return nullptr;
}

// Whether the pane over the point holds it in its window region: what it draws.
bool Drawn(POINT p)
{
    POINT inPane;
    HWND pane = PaneAt(p, &inPane);
    if (!pane) return false;
    HRGN region   = CreateRectRgn(0, 0, 0, 0);
    const bool in = GetWindowRgn(pane, region) != ERROR && PtInRegion(region, inPane.x, inPane.y);
    DeleteObject(region);
    return in;
}

// How many pixels in a row are drawn from `from` on in the direction given.
int DrawnRun(POINT from, int dx, int dy)
{
    int n = 0;
    while (n < 40 && Drawn({from.x + n * dx, from.y + n * dy})) ++n;
    return n;
}

class Monitors : public testing::Test {
  protected:
    void SetUp() override
    {
        saved              = ws::monitorSource;
        app.pickMode     = ID_MODE_FOLLOW;
        app.borderChoice = ID_BORDER_2;
        SetRectEmpty(&app.targetRect);
    }
    void TearDown() override
    {
        UseMonitors({{PRIMARY, 96}});
        ws::monitorSource = saved;
        UseMonitors(fakeMonitors);
    }
    ws::MonitorSource saved = nullptr;
};

// Added, moved and removed monitors: one pane on each, covering it exactly,
// the primary's first; a monitor that is gone keeps no pane, so nothing is
// drawn there.
TEST_F(Monitors, PanesFollowTheMonitorsAsTheyChange)
{
    struct Layout {
        const char* name;
        std::vector<ws::Monitor> monitors;
    };
    const Layout layouts[] = {
        {"one", {{PRIMARY, 96}}},
        {"a second on the right", {{PRIMARY, 96}, {RIGHT, 96}}},
        {"three around", {{PRIMARY, 96}, {ABOVE, 96}, {LEFT, 96}}},
        {"the right one moved", {{PRIMARY, 96}, {{1024, 100, 1824, 700}, 96}}},
        {"back to one", {{PRIMARY, 96}}},
    };
    app.targetRect = {900, 300, 1100, 400}; // across the primary's right edge
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        UseMonitors(layout.monitors);
        Repaint();
        std::vector<std::string> covered, expected;
        for (HWND pane : Panes()) covered.push_back(drv::RectText(RectOf(pane)));
        for (const ws::Monitor& m : layout.monitors) expected.push_back(drv::RectText(m.area));
        std::sort(covered.begin(), covered.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, covered);
        EXPECT_EQ(drv::RectText(PRIMARY), drv::RectText(RectOf(app.overlayWindow)));
        EXPECT_TRUE(IsOverlayPane(app.overlayWindow));
        const bool rightShown = layout.monitors.size() == 2;
        EXPECT_EQ(2, DrawnRun({900, 350}, 1, 0)) << "the frame's left side on the primary";
        EXPECT_EQ(rightShown ? 2 : 0, DrawnRun({1099, 350}, -1, 0)) << "its right side";
    }
}

// The frame takes the DPI of the monitor that holds most of it, the ring that
// of the monitor of its point; at 96 DPI they are as they always were.
TEST_F(Monitors, FrameAndRingFollowTheDpiOfTheirMonitor)
{
    UseMonitors({{PRIMARY, 96}, {RIGHT, 144}, {LEFT, 192}});
    struct FrameCase {
        const char* name;
        RECT frame;
        int border;
        int width; // in pixels, on every side
    };
    static const FrameCase frames[] = {
        {"on the primary", {300, 300, 600, 500}, ID_BORDER_2, 2},
        {"on the primary, 1 px", {300, 300, 600, 500}, ID_BORDER_1, 1},
        {"on the right, 144 DPI", {1200, 300, 1500, 500}, ID_BORDER_2, 3},
        {"on the right, 1 px", {1200, 300, 1500, 500}, ID_BORDER_1, 2},
        {"on the left, 192 DPI", {-600, 100, -300, 400}, ID_BORDER_2, 4},
        {"mostly on the right", {1000, 300, 1300, 500}, ID_BORDER_2, 3},
        {"mostly on the primary", {800, 300, 1100, 500}, ID_BORDER_2, 2},
    };
    for (const FrameCase& c : frames) {
        SCOPED_TRACE(c.name);
        app.borderChoice = c.border;
        app.targetRect   = c.frame;
        Repaint();
        const RECT& f  = c.frame;
        const int midY = (f.top + f.bottom) / 2, midX = (f.left + f.right) / 2;
        EXPECT_EQ(c.width, DrawnRun({f.left, midY}, 1, 0)) << "left";
        EXPECT_EQ(c.width, DrawnRun({f.right - 1, midY}, -1, 0)) << "right";
        EXPECT_EQ(c.width, DrawnRun({midX, f.top}, 0, 1)) << "top";
        EXPECT_EQ(c.width, DrawnRun({midX, f.bottom - 1}, 0, -1)) << "bottom";
    }

    struct RingCase {
        const char* name;
        POINT point;
        int reach; // the ring's radius: the drawn pixels right of the point end there
    };
    static const RingCase rings[] = {
        {"on the primary", {400, 400}, 5},
        {"on the right, 144 DPI", {1300, 400}, 8},
        {"on the left, 192 DPI", {-400, 300}, 10},
    };
    SetRectEmpty(&app.targetRect);
    app.borderChoice = ID_BORDER_2;
    app.pickMode     = ID_MODE_FIXED;
    for (const RingCase& c : rings) {
        SCOPED_TRACE(c.name);
        app.point = c.point;
        Repaint();
        EXPECT_FALSE(Drawn(c.point)) << "the point itself is covered";
        int reach = 0;
        for (int k = 1; k <= 20; ++k)
            if (Drawn({c.point.x + k, c.point.y})) reach = k;
        EXPECT_EQ(c.reach, reach);
    }
}

// On the screen: at the primary's DPI of 144 the frame is three pixels wide,
// exactly, and a frame on another monitor leaves no pixel on the primary.
TEST_F(Monitors, PrimarysPaneDrawsTheFrameAtItsDpi)
{
    UseMonitors({{PRIMARY, 144}, {RIGHT, 96}}, WM_DPICHANGED);
    const RECT frame = {300, 300, 600, 500};
    app.targetRect = frame;
    Repaint();
    std::string wrong;
    drv::WaitFor([&] { return (wrong = drv::FrameMismatch(&frame, 3)).empty(); }, 2000);
    EXPECT_EQ("", wrong);
    app.targetRect = {1200, 300, 1500, 500};
    Repaint();
    drv::WaitFor([&] { return (wrong = drv::FrameMismatch(nullptr, 0)).empty(); }, 2000);
    EXPECT_EQ("", wrong);
}

} // namespace
