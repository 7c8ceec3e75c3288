// The real Tolvane.exe at the system DPIs 96, 120 and 144, each set in the Wine
// prefix's registry before the tool starts (the platform reads it at process
// start) and put back afterwards: its window, strip, list and minimum size are
// the 96-DPI figures scaled, every caption fits, and the red frame and ring on
// screen are as wide as the scale makes them (registry, remote memory, screen).
#include "driver.h"

#include "core/app_state.h"

#include <gtest/gtest.h>
#include <commctrl.h>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The figures at 96 DPI and what MulDiv(x, dpi, 96) makes of them.
struct DpiCase {
    int dpi;
    int width, height;     // the main window at start (640 x 200)
    int strip, dropped;    // strip height (26), combo box dropped down (156)
    int hwndCol, indexCol; // fixed list columns (80, 60)
    int minExtra;          // minimum client height above the status bar (104)
    int frame2, frame1;    // red frame, two and one pixel wide
    int ring;              // ring radius (5)
};

// clang-format off
static const DpiCase dpiCases[] = {
    // dpi  width height strip dropped hwnd index min  frame2 frame1 ring
    {96,    640,  200,   26,   156,    80,  60,   104, 2,     1,     5},
    {120,   800,  250,   33,   195,    100, 75,   130, 3,     1,     6},
    {144,   960,  300,   39,   234,    120, 90,   156, 3,     2,     8},
};
// clang-format on

void PrintTo(const DpiCase& c, std::ostream* out) { *out << c.dpi << " DPI"; }

std::string PrintDpi(const testing::TestParamInfo<DpiCase>& info)
{
    return "Dpi" + std::to_string(info.param.dpi);
}

// Sets the system DPI of programs started from now on in the current Wine
// prefix, and puts the old value back (or removes it) when it goes.
class SystemDpiSetting {
public:
    explicit SystemDpiSetting(int dpi)
    {
        if (RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0,
                            KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_,
                            nullptr) != ERROR_SUCCESS)
            return;
        DWORD size = sizeof old_, type = 0;
        hadOld_ =
            RegQueryValueExA(key_, VALUE, nullptr, &type, (BYTE*)&old_, &size) == ERROR_SUCCESS &&
            type == REG_DWORD;
        const DWORD value = (DWORD)dpi;
        set_ = RegSetValueExA(key_, VALUE, 0, REG_DWORD, (const BYTE*)&value, sizeof value) ==
               ERROR_SUCCESS;
    }
    ~SystemDpiSetting()
    {
        if (!key_) return;
        if (hadOld_)
            RegSetValueExA(key_, VALUE, 0, REG_DWORD, (const BYTE*)&old_, sizeof old_);
        else
            RegDeleteValueA(key_, VALUE);
        RegCloseKey(key_);
    }
    SystemDpiSetting(const SystemDpiSetting&)            = delete;
    SystemDpiSetting& operator=(const SystemDpiSetting&) = delete;
    bool Set() const { return set_; }

private:
    static constexpr const char* VALUE = "LogPixels";
    HKEY key_                          = nullptr;
    DWORD old_                         = 0;
    bool hadOld_                       = false;
    bool set_                          = false;
};

using drv::ClientSize;
using drv::FrameMismatch;
using drv::PlaceIn;
using drv::RectText;
using drv::RemoteBuffer;
using drv::Send;
using drv::UnderWine;
using drv::WindowSize;

// The message font of a program running at the given system DPI, made in
// this process, which runs at another: the font's height is in pixels, so its
// text extents are those the tool measures.
HFONT MessageFontAt(int dpi)
{
    typedef BOOL(WINAPI * ForDpi)(UINT, UINT, void*, UINT, UINT);
    ForDpi forDpi             = (ForDpi)(void (*)())GetProcAddress(GetModuleHandleA("user32.dll"),
                                                                   "SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize            = sizeof metrics;
    if (!forDpi || !forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi))
        return nullptr;
    return CreateFontIndirectW(&metrics.lfMessageFont);
}

struct Extent {
    SIZE text;
    int height; // the font's full line height
};

Extent ExtentIn(HFONT font, const std::string& text)
{
    HDC dc      = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    Extent e    = {};
    TEXTMETRICA metric;
    GetTextMetricsA(dc, &metric);
    e.height = metric.tmHeight;
    GetTextExtentPoint32A(dc, text.c_str(), (int)text.size(), &e.text);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return e;
}


// The ring around c of the given radius and line width. Along each axis its
// nested outlines lie 0 to width - 1 pixels inside the radius (one pixel less
// on the right and bottom sides, whose edges the drawing excludes): red there,
// and nowhere else from the centre out to beyond the ring.
std::string RingMismatch(POINT c, int radius, int width)
{
    drv::ScreenShot shot;
    static const POINT rays[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    std::string wrong;
    for (const POINT& ray : rays) {
        const int outer = ray.x + ray.y < 0 ? radius : radius - 1;
        for (int r = 0; r <= radius + 3; ++r) {
            const bool expected = r <= outer && r > outer - width;
            if (shot.IsRed(c.x + ray.x * r, c.y + ray.y * r) == expected) continue;
            char text[80];
            snprintf(text, sizeof text, "%s at %d px along (%ld,%ld); ",
                     expected ? "not red" : "red", r, ray.x, ray.y);
            wrong += text;
        }
    }
    return wrong;
}

class ScaledTool : public testing::TestWithParam<DpiCase> {
protected:
    void SetUp() override
    {
        const DpiCase& c = GetParam();
        fixture = fixtures.CreateRecording("Dpi Fixture", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300,
                                           400, 420, 300);
        ASSERT_NE(nullptr, fixture);
        SystemDpiSetting setting(c.dpi);
        ASSERT_TRUE(setting.Set()) << "LogPixels not written";
        ASSERT_TRUE(tool.Start()) << "Tolvane.exe did not start";
    }
    void TearDown() override
    {
        if (tool.Running()) {
            EXPECT_EQ(0, tool.Close());
        }
    }

    drv::FixtureThread fixtures;
    drv::RecordingWindow* fixture = nullptr;
    drv::Tolvane tool;
};

} // namespace

// The tool runs at the DPI the prefix names: its window starts at the scaled
// 640 x 200, and the rest of the layout follows from that one scale.
TEST_P(ScaledTool, LayoutIsThe96DpiLayoutScaled)
{
    const DpiCase& c = GetParam();
    HWND main        = tool.Main();
    EXPECT_EQ(c.width, WindowSize(main).cx);
    EXPECT_EQ(c.height, WindowSize(main).cy);
    const SIZE client = ClientSize(main);

    static const int stripIds[] = {1056, 1057, 1089, 1152, 1090, 1091, 1154, 1092, 1155};
    for (int id : stripIds) {
        SCOPED_TRACE(id);
        RECT place = PlaceIn(main, tool.Control(id));
        EXPECT_EQ(0, place.top);
        EXPECT_EQ(c.strip, place.bottom);
    }
    RECT field;
    GetWindowRect(tool.Control(1136), &field);
    RECT dropped = {};
    Send(tool.Control(1136), CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)&dropped);
    // Wine measures the dropped height from the bottom of the field.
    const int reported = c.dropped - (UnderWine() ? field.bottom - field.top : 0);
    EXPECT_EQ(field.top + reported, dropped.bottom);

    HWND list = tool.List(), bar = tool.StatusBar();
    const int barHeight = WindowSize(bar).cy;
    EXPECT_EQ(RectText({0, c.strip, client.cx, client.cy - barHeight}), RectText(PlaceIn(main, list)));
    EXPECT_EQ(RectText({0, client.cy - barHeight, client.cx, client.cy}), RectText(PlaceIn(main, bar)));

    // The shared columns split what the fixed ones and a scroll bar at the
    // tool's DPI leave of the list's width inside its client edges.
    typedef int(WINAPI * MetricsForDpi)(int, UINT);
    MetricsForDpi metric = (MetricsForDpi)(void (*)())GetProcAddress(GetModuleHandleA("user32.dll"),
                                                                     "GetSystemMetricsForDpi");
    ASSERT_NE(nullptr, metric);
    const int listClient = WindowSize(list).cx - 2 * metric(SM_CXEDGE, c.dpi);
    const int shared     = (listClient - c.hwndCol - c.indexCol - metric(SM_CXVSCROLL, c.dpi)) / 2;
    const int columns[]  = {shared, c.hwndCol, shared, c.indexCol};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(columns[i], Send(list, LVM_GETCOLUMNWIDTH, i)) << "column " << i;

    MINMAXINFO info = {};
    Send(main, WM_GETMINMAXINFO, 0, (LPARAM)&info);
    const SIZE window = WindowSize(main);
    EXPECT_EQ(window.cx - client.cx, info.ptMinTrackSize.x);
    EXPECT_EQ(window.cy - client.cy + barHeight + c.minExtra, info.ptMinTrackSize.y);

    RECT overlay;
    GetWindowRect(tool.Overlay(), &overlay);
    EXPECT_EQ(RectText({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}),
              RectText(overlay));

    RecordProperty("dpi", c.dpi);
    printf("[ figures  ] %d DPI: window %ldx%ld, strip %d, columns %d/%d/%d/%d, status bar %d, "
           "minimum %ldx%ld\n",
           c.dpi, window.cx, window.cy, c.strip, columns[0], columns[1], columns[2], columns[3],
           barHeight, info.ptMinTrackSize.x, info.ptMinTrackSize.y);
}

// Each caption's extent in the message font of the tool's DPI fits inside
// its control (a radio button's beside its round box), and the HWND column is
// as wide as a handle's text in the list's own font.
TEST_P(ScaledTool, CaptionsAndHandlesFitTheirPlaces)
{
    const DpiCase& c = GetParam();
    HFONT font       = MessageFontAt(c.dpi);
    ASSERT_NE(nullptr, font);
    // The combo box's items are one line of the tool's font: the same font.
    EXPECT_EQ(ExtentIn(font, "M").height, Send(tool.Control(1136), CB_GETITEMHEIGHT, 0));

    struct Captioned {
        int id;
        bool radio;
    };
    static const Captioned captioned[] = {
        {1056, true}, {1057, true}, {1089, false}, {1090, false}, {1091, false}, {1092, false},
    };
    for (const Captioned& control : captioned) {
        HWND window            = tool.Control(control.id);
        const std::string text = drv::WindowText(window);
        const Extent extent    = ExtentIn(font, text);
        const int box          = control.radio ? extent.height : 0;
        const SIZE clientSize  = ClientSize(window);
        SCOPED_TRACE(text);
        EXPECT_LE(box + extent.text.cx, clientSize.cx);
        EXPECT_LE(extent.text.cy, clientSize.cy);
    }
    DeleteObject(font);

    const std::string handle = drv::HandleText(tool.Main());
    RemoteBuffer remote(tool.Process(), handle.size() + 1);
    ASSERT_TRUE(remote);
    remote.Write(0, handle.c_str(), handle.size() + 1);
    const int handleWidth = (int)Send(tool.List(), LVM_GETSTRINGWIDTHA, 0, (LPARAM)remote.At(0));
    EXPECT_GT(handleWidth, 0);
    EXPECT_LE(handleWidth, Send(tool.List(), LVM_GETCOLUMNWIDTH, 1)) << handle;
}

TEST_P(ScaledTool, FrameRingAndStatusAreInScreenPixels)
{
    const DpiCase& c = GetParam();
    // Above the fixture, wherever a window manager placed it.
    SetWindowPos(tool.Main(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    tool.Sync();
    RECT frame;
    GetWindowRect(fixture->hwnd, &frame);
    const POINT inside = {frame.left + 200, frame.top + 150};
    drv::MoveCursor(inside.x, inside.y);
    POINT cursor;
    GetCursorPos(&cursor);

    const std::string status = drv::StatusTextAt(cursor);
    std::string seen;
    drv::WaitFor([&] { return (seen = tool.StatusText()) == status; }, 2000);
    EXPECT_EQ(status, seen);

    struct Width {
        int command;
        int pixels;
    };
    const Width widths[] = {{ID_BORDER_2, c.frame2}, {ID_BORDER_1, c.frame1}};
    for (const Width& width : widths) {
        SCOPED_TRACE(width.pixels);
        tool.Command(width.command);
        std::string wrong;
        drv::WaitFor([&] { return (wrong = FrameMismatch(&frame, width.pixels)).empty(); }, 2000);
        EXPECT_EQ("", wrong);

        tool.Command(ID_MODE_FIXED);
        drv::WaitFor([&] { return (wrong = RingMismatch(cursor, c.ring, width.pixels)).empty(); },
                     2000);
        EXPECT_EQ("", wrong);
        EXPECT_EQ(fixture->hwnd, WindowFromPoint(cursor)) << "the ring's centre is not covered";
        tool.Command(ID_MODE_FOLLOW);
    }
}

INSTANTIATE_TEST_SUITE_P(SystemDpi, ScaledTool, testing::ValuesIn(dpiCases), PrintDpi);
