// Inside the test process, with the real main window: which rectangle the red
// frame takes for a window (through a stand-in for the desktop window
// manager's bounds, which Wine reports as the window rectangle), the
// re-layout when the window is told that its DPI changed, and the overlay
// after a change of the screen (user32, comctl32).
#include "driver.h"
#include "in_process.h"

#include "core/dpi.h"
#include "app/layout.h"
#include "app/main_window.h"
#include "app/menu_tray.h"
#include "inspect/hierarchy.h"
#include "inspect/tick.h"
#include "platform/window_system.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {


std::string Text(const RECT& r)
{
    char text[80];
    snprintf(text, sizeof text, "(%ld,%ld)-(%ld,%ld)", r.left, r.top, r.right, r.bottom);
    return text;
}

RECT WindowRect(HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    return r;
}

RECT Grown(RECT r, int left, int top, int right, int bottom)
{
    return {r.left - left, r.top - top, r.right + right, r.bottom + bottom};
}

// The real main window and its overlay, created once, the tracking timer
// stopped so that only the tests tick. They go with the process: under Wine
// without a window manager, destroying a shown top-level window costs seconds.
// The window has the exe's font, which a DPI change replaces.
class MainWindowEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        StartInProcessMainWindow();
        PumpPending();
    }
    void TearDown() override { RemoveTrayIcon(); }
};

testing::Environment* const mainWindowEnvironment =
    testing::AddGlobalTestEnvironment(new MainWindowEnvironment);

// A stand-in for the desktop window manager: reports the bounds it is given,
// or none, and remembers which windows it was asked about.
struct FakeBounds {
    bool answers;
    RECT bounds;
    int asked;
    HWND last;
};
FakeBounds fake;

bool FakeFrameBounds(HWND window, RECT* bounds)
{
    fake.asked += 1;
    fake.last = window;
    if (!fake.answers) return false;
    *bounds = fake.bounds;
    return true;
}

// Not "Static": static controls are transparent to hit tests.
constexpr char FIXTURE_CLASS[] = "TolvaneFrameFixture";

enum Source { FAKE_ANSWERS, FAKE_FAILS, NO_SOURCE };
enum Kind { TOP_LEVEL, CHILD };

class VisibleFrame : public testing::Test {
protected:
    void SetUp() override
    {
        drv::RegisterFixtureClass(FIXTURE_CLASS);
        top = CreateWindowExA(0, FIXTURE_CLASS, "Visible Frame", WS_OVERLAPPEDWINDOW, 200, 150, 400,
                              300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        child = CreateWindowExA(0, FIXTURE_CLASS, "child", WS_CHILD | WS_VISIBLE, 20, 30, 120, 40,
                                top, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, child);
        saved = ws::frameBoundsSource;
        fake  = {};
    }
    void TearDown() override
    {
        ws::frameBoundsSource = saved;
        DestroyWindow(top);
        PumpPending();
    }

    void Use(Source source, RECT bounds)
    {
        fake.answers          = source == FAKE_ANSWERS;
        fake.bounds           = bounds;
        ws::frameBoundsSource = source == NO_SOURCE ? nullptr : FakeFrameBounds;
    }

    HWND top = nullptr, child = nullptr;
    ws::FrameBoundsSource saved = nullptr;
};

} // namespace

// Windows 10 and later report a top-level window's bounds without the
// invisible borders of 7 pixels left, right and below.
TEST_F(VisibleFrame, TopLevelWindowsTakeTheReportedBoundsChildrenTheirRectangle)
{
    struct Case {
        const char* name;
        Kind kind;
        Source source;
        bool expectReported; // else the window rectangle
        bool expectAsked;
    };
    // clang-format off
    static const Case cases[] = {
        // name                                 kind       source        reported asked
        {"top-level window, bounds reported",   TOP_LEVEL, FAKE_ANSWERS, true,    true },
        {"top-level window, no bounds for it",  TOP_LEVEL, FAKE_FAILS,   false,   true },
        {"top-level window, no bounds source",  TOP_LEVEL, NO_SOURCE,    false,   false},
        {"child window, bounds reported",       CHILD,     FAKE_ANSWERS, false,   false},
        {"child window, no bounds for it",      CHILD,     FAKE_FAILS,   false,   false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND window       = c.kind == CHILD ? child : top;
        const RECT rect   = WindowRect(window);
        const RECT inside = Grown(rect, -7, 0, -7, -7);
        Use(c.source, inside);
        fake.asked = 0;
        RECT seen  = {};
        EXPECT_TRUE(ws::GetVisibleRect(window, &seen));
        EXPECT_EQ(Text(c.expectReported ? inside : rect), Text(seen));
        EXPECT_EQ(c.expectAsked ? 1 : 0, fake.asked);
        if (c.expectAsked) {
            EXPECT_EQ(window, fake.last);
        }
    }
}

// A maximised window reaches past its screen by its borders on every side;
// its frame lies on the screen's edges, whether the bounds came from the
// source or from the window rectangle. Without a window manager Wine leaves a
// maximised window where it was, so it is marked and placed here as Windows
// places it.
TEST_F(VisibleFrame, MaximisedWindowIsFramedOnTheScreensEdges)
{
    SetWindowLongA(top, GWL_STYLE, GetWindowLongA(top, GWL_STYLE) | WS_MAXIMIZE);
    const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const RECT asked  = Grown(screen, 8, 8, 8, 8);
    SetWindowPos(top, nullptr, asked.left, asked.top, asked.right - asked.left,
                 asked.bottom - asked.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    PumpPending();
    ASSERT_TRUE(IsZoomed(top));
    // The platform's maximum size may keep it a few pixels smaller.
    const RECT past = WindowRect(top);
    ASSERT_TRUE(past.left < 0 && past.top < 0 && past.right > screen.right &&
                past.bottom > screen.bottom)
        << Text(past);
    for (Source source : {FAKE_ANSWERS, FAKE_FAILS}) {
        SCOPED_TRACE(source == FAKE_ANSWERS ? "bounds reported past the screen" : "no bounds");
        Use(source, past);
        RECT seen = {};
        EXPECT_TRUE(ws::GetVisibleRect(top, &seen));
        EXPECT_EQ(Text(screen), Text(seen));
    }
    // Not maximised, the same window keeps bounds that leave the screen.
    SetWindowLongA(top, GWL_STYLE, GetWindowLongA(top, GWL_STYLE) & ~WS_MAXIMIZE);
    const RECT leaving = {-30, -20, 300, 200};
    Use(FAKE_ANSWERS, leaving);
    RECT seen = {};
    EXPECT_TRUE(ws::GetVisibleRect(top, &seen));
    EXPECT_EQ(Text(leaving), Text(seen));
}

// The tick frames what the source reports for the top-level window under the
// point, and a child under it by its window rectangle.
TEST_F(VisibleFrame, TickFramesTheTopLevelWindowByItsReportedBounds)
{
    ShowWindow(top, SW_SHOWNOACTIVATE);
    PumpPending();
    const RECT rect   = WindowRect(top);
    const RECT inside = Grown(rect, -7, 0, -7, -7);
    RECT client;
    GetClientRect(top, &client);
    MapWindowPoints(top, nullptr, (POINT*)&client, 2);
    struct Case {
        const char* name;
        POINT point;
        HWND framed;
        bool reported;
    };
    // clang-format off
    const Case cases[] = {
        {"top-level body", {client.right - 20, client.bottom - 20}, top,   true },
        {"child",          {client.left + 30, client.top + 40},     child, false},
    };
    // clang-format on
    const AppState saved = app;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.framed, WindowFromPoint(c.point));
        Use(FAKE_ANSWERS, inside);
        app.pickMode = ID_MODE_FIXED;
        app.point    = c.point;
        OnTrackTick();
        KillTimer(app.mainWindow, TIMER_TRACK);
        EXPECT_EQ(Text(c.reported ? inside : WindowRect(c.framed)), Text(app.targetRect));
        EXPECT_EQ(top, fake.last);
    }
    app.pickMode = saved.pickMode;
    app.point    = saved.point;
}

namespace {

bool UnderWine() { return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version"); }

struct Layout {
    RECT window;
    int stripBottom, comboDropped, listTop, barHeight;
    int columns[LIST_COLUMN_COUNT];
    POINT minimum;
    LONG fontHeight;
};

Layout Measure()
{
    Layout l      = {};
    HWND main     = app.mainWindow;
    l.window      = WindowRect(main);
    auto bottomOf = [&](HWND child) {
        RECT r = WindowRect(child);
        MapWindowPoints(nullptr, main, (POINT*)&r, 2);
        return r;
    };
    l.stripBottom = bottomOf(GetDlgItem(main, IDC_SEND)).bottom;
    RECT dropped  = {};
    SendMessageA(GetDlgItem(main, IDC_MSG), CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)&dropped);
    RECT field = WindowRect(GetDlgItem(main, IDC_MSG));
    // Wine reports the dropped height less the field's own.
    l.comboDropped = dropped.bottom - field.top + (UnderWine() ? field.bottom - field.top : 0);
    l.listTop      = bottomOf(app.listView).top;
    l.barHeight    = WindowRect(app.statusBar).bottom - WindowRect(app.statusBar).top;
    for (int i = 0; i < LIST_COLUMN_COUNT; ++i)
        l.columns[i] = (int)SendMessageA(app.listView, LVM_GETCOLUMNWIDTH, i, 0);
    MINMAXINFO info = {};
    SendMessageA(main, WM_GETMINMAXINFO, 0, (LPARAM)&info);
    l.minimum     = info.ptMinTrackSize;
    LOGFONTA font = {};
    GetObjectA(app.uiFont, sizeof font, &font);
    l.fontHeight = font.lfHeight;
    return l;
}

LONG MessageFontHeightAt(int dpi)
{
    typedef BOOL(WINAPI * ForDpi)(UINT, UINT, void*, UINT, UINT);
    ForDpi forDpi             = (ForDpi)(void (*)())GetProcAddress(GetModuleHandleA("user32.dll"),
                                                                   "SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize            = sizeof metrics;
    if (!forDpi || !forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) return 0;
    return metrics.lfMessageFont.lfHeight;
}

} // namespace

// Told that its DPI went from 96 to 144, the window takes the suggested
// rectangle and lays itself out as a 144-DPI start would, in the font for that
// DPI; told that it went back, it is as it was.
TEST(DpiChange, RelaysOutAtTheNewDpiAndBack)
{
    ASSERT_EQ(BASE_DPI, ws::SystemDpi()) << "this test starts from 96 DPI";
    HWND main          = app.mainWindow;
    const Layout start = Measure();
    const HFONT first  = app.uiFont;

    RECT suggested = {start.window.left + 10, start.window.top + 5, start.window.left + 10 + 960,
                      start.window.top + 5 + 300};
    SendMessageA(main, WM_DPICHANGED, MAKEWPARAM(144, 144), (LPARAM)&suggested);
    PumpPending();
    const Layout scaled = Measure();
    EXPECT_EQ(Text(suggested), Text(scaled.window));
    EXPECT_EQ(39, scaled.stripBottom);
    EXPECT_EQ(39, scaled.listTop);
    EXPECT_EQ(234, scaled.comboDropped);
    for (int i = 0; i < LIST_COLUMN_COUNT; ++i)
        EXPECT_EQ(MulDiv(start.columns[i], 144, 96), scaled.columns[i]) << "column " << i;
    EXPECT_GT(scaled.barHeight, start.barHeight) << "the status bar measured in the larger font";
    RECT window = WindowRect(main), client;
    GetClientRect(main, &client);
    EXPECT_EQ(window.right - window.left - client.right, scaled.minimum.x);
    EXPECT_EQ(window.bottom - window.top - client.bottom + scaled.barHeight + 156,
              scaled.minimum.y);
    EXPECT_NE(first, app.uiFont);
    EXPECT_EQ(MessageFontHeightAt(144), scaled.fontHeight);
    EXPECT_EQ(0u, GetObjectType(first)) << "the font for 96 DPI was deleted";
    for (HWND control : app.controls)
        EXPECT_EQ((WPARAM)app.uiFont, (WPARAM)SendMessageA(control, WM_GETFONT, 0, 0));

    SendMessageA(main, WM_DPICHANGED, MAKEWPARAM(96, 96), (LPARAM)&start.window);
    PumpPending();
    const Layout back = Measure();
    EXPECT_EQ(Text(start.window), Text(back.window));
    EXPECT_EQ(start.stripBottom, back.stripBottom);
    EXPECT_EQ(156, back.comboDropped);
    EXPECT_EQ(start.listTop, back.listTop);
    EXPECT_EQ(start.barHeight, back.barHeight);
    for (int i = 0; i < LIST_COLUMN_COUNT; ++i)
        EXPECT_EQ(start.columns[i], back.columns[i]) << "column " << i;
    EXPECT_EQ(start.minimum.x, back.minimum.x);
    EXPECT_EQ(start.minimum.y, back.minimum.y);
    EXPECT_EQ(start.fontHeight, back.fontHeight);
}

// What a change of DPI may leave different: the window, the strip, the list,
// the columns, the status bar, the minimum size and the font.
static std::string Text(const Layout& l)
{
    std::string text = Text(l.window) + " strip " + std::to_string(l.stripBottom) + " list " +
                       std::to_string(l.listTop) + " bar " + std::to_string(l.barHeight) +
                       " columns";
    for (int width : l.columns) text += " " + std::to_string(width);
    return text + " minimum " + std::to_string(l.minimum.x) + "x" + std::to_string(l.minimum.y) +
           " font " + std::to_string(l.fontHeight);
}

// A DPI no display has, or the one the window is at, changes nothing; nor
// does a change without a rectangle.
TEST(DpiChange, OutOfRangeOrUnchangedDpiChangesNothing)
{
    ASSERT_EQ(BASE_DPI, ws::SystemDpi()) << "this test starts from 96 DPI";
    HWND main          = app.mainWindow;
    const Layout start = Measure();
    RECT suggested     = {start.window.left + 10, start.window.top + 5,
                          start.window.left + 10 + 960, start.window.top + 5 + 300};
    for (WPARAM dpi : {(WPARAM)0, MAKEWPARAM(1, 1), MAKEWPARAM(47, 47), MAKEWPARAM(961, 961),
                       (WPARAM)0x10000, MAKEWPARAM(96, 96)}) {
        SCOPED_TRACE(dpi);
        SendMessageA(main, WM_DPICHANGED, dpi, (LPARAM)&suggested);
        PumpPending();
        EXPECT_EQ(Text(start), Text(Measure()));
    }
    SendMessageA(main, WM_DPICHANGED, MAKEWPARAM(144, 144), 0);
    PumpPending();
    EXPECT_EQ(Text(start), Text(Measure()));
}

// Widths come from their 96-DPI sizes at every change, with the user's
// dragging taken in proportion: no sequence of changes leaves a column
// without width, and back at 96 DPI every column is as it was left there.
TEST(DpiChange, NoSequenceOfChangesLeavesAColumnWithoutWidth)
{
    ASSERT_EQ(BASE_DPI, ws::SystemDpi()) << "this test starts from 96 DPI";
    HWND main          = app.mainWindow;
    const Layout start = Measure();
    auto changeTo      = [&](int dpi) {
        RECT window = WindowRect(main);
        SendMessageA(main, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), (LPARAM)&window);
        PumpPending();
        ASSERT_EQ(dpi, LayoutDpi());
    };
    changeTo(960);
    SendMessageA(app.listView, LVM_SETCOLUMNWIDTH, 1, 1); // as the user may drag it
    int expected[LIST_COLUMN_COUNT] = {start.columns[0], 1, start.columns[2], start.columns[3]};
    for (int dpi : {48, 960, 49, 48, 96, 144, 96}) {
        SCOPED_TRACE(dpi);
        ASSERT_NO_FATAL_FAILURE(changeTo(dpi));
        for (int i = 0; i < LIST_COLUMN_COUNT; ++i)
            EXPECT_LT(0, (int)SendMessageA(app.listView, LVM_GETCOLUMNWIDTH, i, 0)) << "column " << i;
    }
    for (int i = 0; i < LIST_COLUMN_COUNT; ++i)
        EXPECT_EQ(expected[i], (int)SendMessageA(app.listView, LVM_GETCOLUMNWIDTH, i, 0))
            << "column " << i;

    // Dragged at 144 DPI to 30 pixels, a column is 20 wide at 96.
    ASSERT_NO_FATAL_FAILURE(changeTo(144));
    SendMessageA(app.listView, LVM_SETCOLUMNWIDTH, 3, 30);
    ASSERT_NO_FATAL_FAILURE(changeTo(96));
    expected[3] = 20;
    for (int i = 0; i < LIST_COLUMN_COUNT; ++i)
        EXPECT_EQ(expected[i], (int)SendMessageA(app.listView, LVM_GETCOLUMNWIDTH, i, 0))
            << "column " << i;
}

// Told that the screen changed, its DPI (whatever scaled rectangle it was
// given, as the dialog manager of Windows gives a dialog) or its resolution,
// the overlay covers the primary screen again: a DPI change leaves the
// screen's size in pixels as it is. The place is read before this thread
// takes any message: under Wine the X server's and the window manager's
// answers to a move come back later and are taken as the window's place, so
// the answer to the test's own move, arriving after the change, would undo it.
struct ScreenChange {
    const char* name;
    UINT message;
    WPARAM wParam;
    bool scaledRect; // lParam: the suggested rectangle, else the new resolution
};

// clang-format off
const ScreenChange screenChanges[] = {
    {"WM_DPICHANGED",    WM_DPICHANGED,    MAKEWPARAM(144, 144), true},
    {"WM_DISPLAYCHANGE", WM_DISPLAYCHANGE, 24,                   false},
};
// clang-format on

TEST(ScreenChange, OverlayCoversThePrimaryScreenAgain)
{
    ASSERT_NE(nullptr, app.overlayWindow);
    const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    const RECT screen = {0, 0, cx, cy};
    RECT scaled       = {0, 0, cx * 2 / 3, cy * 2 / 3};
    for (const ScreenChange& change : screenChanges) {
        SCOPED_TRACE(change.name);
        SetWindowPos(app.overlayWindow, nullptr, 0, 0, scaled.right, scaled.bottom,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        ASSERT_EQ(Text(scaled), Text(WindowRect(app.overlayWindow)));
        SendMessageA(app.overlayWindow, change.message, change.wParam,
                     change.scaledRect ? (LPARAM)&scaled : MAKELPARAM(cx, cy));
        EXPECT_EQ(Text(screen), Text(WindowRect(app.overlayWindow)));
    }
}
