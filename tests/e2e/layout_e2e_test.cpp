// The real Tolvane.exe's main window seen from a separate driver process:
// class, styles and size, the control strip, the list view, the status bar,
// the radio-button tooltips, the minimum size, unknown commands and how the
// process ends. Reads the tool through window queries, messages the platform
// marshals, and remote memory (VirtualAllocEx) for those it does not.
#include "driver.h"

#include <gtest/gtest.h>
#include <commctrl.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int STRIP_HEIGHT   = 26;
constexpr int DROPPED_HEIGHT = 6 * STRIP_HEIGHT;

struct StripControl {
    int id;
    const char* className;
    const char* caption;
    DWORD style; // as created, besides WS_CHILD | WS_VISIBLE
    int width650;
    int width640;
};

static const StripControl stripControls[] = {
    // id  class       caption    style       650  640
    {1056, "Button",   "Send",    0x00020C09, 50,  49 },
    {1057, "Button",   "Post",    0x00000C09, 50,  49 },
    {1089, "Static",   "Lresult", 0x00000200, 50,  49 },
    {1152, "Edit",     "",        0x00000080, 50,  49 },
    {1090, "Static",   "Msg",     0x00000200, 50,  49 },
    {1136, "ComboBox", "",        0x00210143, 200, 196},
    {1091, "Static",   "wParam",  0x00000200, 50,  49 },
    {1154, "Edit",     "",        0x00010080, 50,  49 },
    {1092, "Static",   "lParam",  0x00000200, 50,  49 },
    {1155, "Edit",     "",        0x00010080, 50,  49 },
};

struct ListColumn {
    const char* header;
    int width; // 0: half of what the fixed columns and a scroll bar leave
};

static const ListColumn listColumns[] = {
    {"[?]クラス名",  0 },
    {"HWND",         80},
    {"ウィンドウ名", 0 },
    {"Index",        60},
};

using drv::ClientSize;
using drv::HexText;
using drv::PlaceIn;
using drv::RectText;
using drv::RemoteBuffer;
using drv::Send;
using drv::UnderWine;
using drv::WindowSize;

// What the caption, borders and edges add to the client size.
SIZE FrameOf(HWND window)
{
    SIZE w = WindowSize(window), c = ClientSize(window);
    return {w.cx - c.cx, w.cy - c.cy};
}

void ResizeWindow(const drv::Tolvane& tool, int width, int height)
{
    SetWindowPos(tool.Main(), nullptr, 0, 0, width, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    tool.Sync();
}

void ResizeClient(const drv::Tolvane& tool, int width, int height)
{
    SIZE frame = FrameOf(tool.Main());
    ResizeWindow(tool, width + frame.cx, height + frame.cy);
}

struct Tool {
    TOOLINFOA info;
    std::string text;
};

std::vector<Tool> ToolsOf(const drv::Tolvane& tool, HWND tooltip)
{
    std::vector<Tool> tools;
    const SIZE_T textAt = sizeof(TOOLINFOA), textSize = 256;
    RemoteBuffer remote(tool.Process(), textAt + textSize);
    if (!remote) return tools;
    const int count = (int)Send(tooltip, TTM_GETTOOLCOUNT);
    for (int i = 0; i < count; ++i) {
        TOOLINFOA info = {};
        info.cbSize    = sizeof info;
        info.lpszText  = remote.At(textAt);
        const char blank[textSize] = {};
        remote.Write(textAt, blank, textSize);
        remote.Write(0, &info, sizeof info);
        if (!Send(tooltip, TTM_ENUMTOOLSA, i, (LPARAM)remote.At(0))) continue;
        Tool t;
        remote.Read(0, &t.info, sizeof t.info);
        t.text = remote.Text(textAt, textSize - 1);
        tools.push_back(t);
    }
    return tools;
}

// The tooltip control that holds the given tool, among the tool's tooltips.
HWND TooltipHolding(const drv::Tolvane& tool, HWND toolWindow)
{
    for (HWND tip : drv::ToolWindows(tool.ProcessId(), {"tooltips_class32"}))
        for (const Tool& t : ToolsOf(tool, tip))
            if (t.info.uId == (UINT_PTR)toolWindow) return tip;
    return nullptr;
}

bool VisibleTooltipSays(const drv::Tolvane& tool, const std::string& text)
{
    for (HWND tip : drv::ToolWindows(tool.ProcessId(), {"tooltips_class32"}))
        if (IsWindowVisible(tip) && drv::WindowText(tip) == text) return true;
    return false;
}

struct Column {
    int width;
    int format;
    int subItem;
    std::string header;
    bool found;
};

Column ColumnOf(const drv::Tolvane& tool, int index)
{
    const SIZE_T textAt = sizeof(LVCOLUMNA), textSize = 64;
    RemoteBuffer remote(tool.Process(), textAt + textSize);
    LVCOLUMNA column  = {};
    column.mask       = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.pszText    = remote.At(textAt);
    column.cchTextMax = (int)textSize;
    remote.Write(0, &column, sizeof column);
    Column c = {};
    c.found  = Send(tool.List(), LVM_GETCOLUMNA, index, (LPARAM)remote.At(0)) != 0;
    remote.Read(0, &column, sizeof column);
    c.width   = column.cx;
    c.format  = column.fmt;
    c.subItem = column.iSubItem;
    c.header  = remote.Text(textAt, textSize - 1);
    return c;
}

// The list fills the client area between the strip and the status bar, and
// the status bar keeps the height it had at start at the bottom.
void ExpectBandsBelowTheStrip(const drv::Tolvane& tool, int statusBarHeight)
{
    HWND main = tool.Main();
    SIZE client = ClientSize(main);
    EXPECT_EQ(RectText({0, STRIP_HEIGHT, client.cx, client.cy - statusBarHeight}),
              RectText(PlaceIn(main, tool.List())));
    EXPECT_EQ(RectText({0, client.cy - statusBarHeight, client.cx, client.cy}),
              RectText(PlaceIn(main, tool.StatusBar())));
}

class MainWindowLayout : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tool.Start()) << "Tolvane.exe did not start"; }
    void TearDown() override
    {
        if (tool.Running()) {
            EXPECT_EQ(0, tool.Close());
        }
    }
    drv::Tolvane tool;
};

} // namespace

TEST_F(MainWindowLayout, StartsAsTolvaneOverlappedWindow640x200WithSendChecked)
{
    HWND main = tool.Main();
    EXPECT_EQ("Tolvane", drv::ClassOf(main));
    EXPECT_EQ("Tolvane", drv::WindowText(main));
    // The system adds WS_CLIPSIBLINGS and WS_EX_WINDOWEDGE to every such
    // top-level window; anything else (topmost, popup) would be the tool's.
    EXPECT_EQ(HexText(WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPSIBLINGS),
              HexText(GetWindowLongA(main, GWL_STYLE)));
    EXPECT_EQ(HexText(WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE),
              HexText(GetWindowLongA(main, GWL_EXSTYLE)));
    EXPECT_EQ(640, WindowSize(main).cx);
    EXPECT_EQ(200, WindowSize(main).cy);

    EXPECT_EQ(BST_CHECKED, Send(tool.Control(1056), BM_GETCHECK));
    EXPECT_EQ(BST_UNCHECKED, Send(tool.Control(1057), BM_GETCHECK));
}

TEST_F(MainWindowLayout, StripControlsShareTheClientWidthByWeight)
{
    HWND main = tool.Main();
    for (int width : {650, 640}) {
        ResizeClient(tool, width, 200);
        ASSERT_EQ(width, ClientSize(main).cx);
        int left = 0;
        for (const StripControl& c : stripControls) {
            SCOPED_TRACE(testing::Message() << "client width " << width << ", control " << c.id);
            HWND control = tool.Control(c.id);
            ASSERT_NE(nullptr, control);
            const bool combo = strcmp(c.className, "ComboBox") == 0;
            EXPECT_EQ(c.className, drv::ClassOf(control));
            EXPECT_EQ(c.caption, drv::WindowText(control));
            // A combo box hands WS_VSCROLL to its drop-down list and draws its
            // own edge instead of the client edge; the checked radio button
            // of a group takes WS_TABSTOP.
            DWORD shown = combo ? c.style & ~WS_VSCROLL : c.style;
            if (c.id == 1056) shown |= WS_TABSTOP;
            EXPECT_EQ(HexText(WS_CHILD | WS_VISIBLE | shown),
                      HexText(GetWindowLongA(control, GWL_STYLE)));
            EXPECT_EQ(HexText(combo ? 0 : WS_EX_CLIENTEDGE),
                      HexText(GetWindowLongA(control, GWL_EXSTYLE)));
            const int cellWidth = width == 650 ? c.width650 : c.width640;
            RECT place = PlaceIn(main, control);
            if (combo) {
                // Its own window is only as tall as its selection field.
                EXPECT_EQ(RectText({left, 0, left + cellWidth, place.bottom}), RectText(place));
                EXPECT_GT(place.bottom, 0);
                EXPECT_LT(place.bottom, DROPPED_HEIGHT);
            } else {
                EXPECT_EQ(RectText({left, 0, left + cellWidth, STRIP_HEIGHT}), RectText(place));
            }
            left += cellWidth;
        }
        EXPECT_EQ(width == 650 ? 0 : 3, width - left) << "pixels left empty at the right";
    }
}

TEST_F(MainWindowLayout, MessageComboDropsDownToSixStripHeights)
{
    HWND combo = tool.Control(1136);
    RECT field;
    GetWindowRect(combo, &field);
    const int fieldHeight = field.bottom - field.top;

    // The platform marshals this RECT itself, so a local one is passed. Wine 8
    // measures the dropped rectangle's height from the bottom of the field,
    // not from its top, so it reports the field's height less (and answers
    // CB_OKAY, zero, rather than nonzero).
    RECT dropped = {};
    Send(combo, CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)&dropped);
    const int reported = DROPPED_HEIGHT - (UnderWine() ? fieldHeight : 0);
    EXPECT_EQ(RectText({field.left, field.top, field.right, field.top + reported}), RectText(dropped));

    // Dropped down, the list hangs below the field and ends at six strip
    // heights from the field's top, less what does not fill a whole item.
    Send(combo, CB_SHOWDROPDOWN, TRUE);
    tool.Sync();
    HWND list = nullptr;
    ASSERT_TRUE(drv::WaitFor([&] {
        for (HWND w : drv::ToolWindows(tool.ProcessId(), {"ComboLBox"}))
            if (IsWindowVisible(w)) list = w;
        return list != nullptr;
    })) << "the message list did not drop down";
    RECT shown;
    GetWindowRect(list, &shown);
    const int itemHeight = (int)Send(combo, CB_GETITEMHEIGHT, 0);
    EXPECT_EQ(field.left, shown.left);
    EXPECT_EQ(field.right, shown.right);
    EXPECT_EQ(field.bottom, shown.top);
    EXPECT_LE(shown.bottom, field.top + DROPPED_HEIGHT);
    EXPECT_GT(shown.bottom, field.top + DROPPED_HEIGHT - itemHeight);
    EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL) << "the list scrolls the 215 names";

    Send(combo, CB_SHOWDROPDOWN, FALSE);
    EXPECT_TRUE(drv::WaitFor([&] { return !IsWindowVisible(list); }));
}

TEST_F(MainWindowLayout, ListAndStatusBarFillTheClientBelowTheStrip)
{
    HWND main = tool.Main(), list = tool.List(), bar = tool.StatusBar();
    ASSERT_NE(nullptr, list);
    ASSERT_NE(nullptr, bar);

    EXPECT_EQ("SysListView32", drv::ClassOf(list));
    EXPECT_EQ(0, GetDlgCtrlID(list));
    EXPECT_EQ("", drv::WindowText(list));
    // WS_VSCROLL stays in the style only while the rows overflow the list.
    EXPECT_EQ(HexText(0x5020000D), HexText(GetWindowLongA(list, GWL_STYLE) | WS_VSCROLL));
    EXPECT_EQ(HexText(WS_EX_CLIENTEDGE), HexText(GetWindowLongA(list, GWL_EXSTYLE)));
    EXPECT_EQ(0x25, Send(list, LVM_GETEXTENDEDLISTVIEWSTYLE) & 0x25);

    EXPECT_EQ(HexText(0x50000103), HexText(GetWindowLongA(bar, GWL_STYLE)));
    EXPECT_EQ(HexText(WS_EX_CLIENTEDGE), HexText(GetWindowLongA(bar, GWL_EXSTYLE)));
    const int statusBarHeight = WindowSize(bar).cy;
    ASSERT_GT(statusBarHeight, 0);

    // The list's client width when it was created: its width inside the
    // client edges, no scroll bar shown yet.
    const int listClient = WindowSize(list).cx - 2 * GetSystemMetrics(SM_CXEDGE);
    const int shared     = (listClient - 60 - 80 - GetSystemMetrics(SM_CXVSCROLL)) / 2;
    auto expectColumns   = [&] {
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(testing::Message() << "column " << i);
            const int width = listColumns[i].width ? listColumns[i].width : shared;
            EXPECT_EQ(width, Send(list, LVM_GETCOLUMNWIDTH, i));
            Column column = ColumnOf(tool, i);
            ASSERT_TRUE(column.found);
            EXPECT_EQ(listColumns[i].header, column.header);
            EXPECT_EQ(width, column.width);
            EXPECT_EQ(LVCFMT_LEFT, column.format & LVCFMT_JUSTIFYMASK);
            EXPECT_EQ(i, column.subItem);
        }
        EXPECT_FALSE(ColumnOf(tool, 4).found) << "four columns only";
    };
    ExpectBandsBelowTheStrip(tool, statusBarHeight);
    expectColumns();

    static const SIZE clientSizes[] = {
        {650, 300},
        {640, 180},
        {900, 500},
        {300, 150},
    };
    for (const SIZE& size : clientSizes) {
        SCOPED_TRACE(testing::Message() << "client " << size.cx << "x" << size.cy);
        ResizeClient(tool, size.cx, size.cy);
        ASSERT_EQ(size.cx, ClientSize(main).cx);
        ASSERT_EQ(size.cy, ClientSize(main).cy);
        ExpectBandsBelowTheStrip(tool, statusBarHeight);
        EXPECT_EQ(statusBarHeight, WindowSize(bar).cy);
        expectColumns(); // set once at creation, not on resize
    }
}

TEST_F(MainWindowLayout, MinimumTrackingSizeIsTheFrameAndStatusBarPlus104)
{
    HWND main = tool.Main();
    const SIZE frame          = FrameOf(main);
    const int statusBarHeight = WindowSize(tool.StatusBar()).cy;
    const int minHeight       = frame.cy + statusBarHeight + 104;

    // The platform marshals MINMAXINFO across processes; the tool writes
    // the minimum tracking size and nothing else.
    MINMAXINFO info;
    memset(&info, 0x5A, sizeof info);
    MINMAXINFO before = info;
    EXPECT_EQ(0, Send(main, WM_GETMINMAXINFO, 0, (LPARAM)&info));
    EXPECT_EQ(frame.cx, info.ptMinTrackSize.x);
    EXPECT_EQ(minHeight, info.ptMinTrackSize.y);
    info.ptMinTrackSize = before.ptMinTrackSize;
    EXPECT_EQ(0, memcmp(&before, &info, sizeof info)) << "other MINMAXINFO fields changed";

    // Sizing clamps to the minimum height; the width may shrink to the frame
    // alone, far below the system's default minimum. Wine 8 keeps one pixel
    // of client width when it narrows a window by more than one pixel down
    // to the frame (640 or 58 wide asked for 8 ends 9 wide; 9 wide ends 8).
    const int slack = UnderWine() ? 1 : 0;
    struct Clamp {
        const char* what;
        int askWidth, askHeight;
        int width, height;
        int widthSlack;
    };
    const Clamp clamps[] = {
        {"far below both",      1,             1,             frame.cx,      minHeight,     slack},
        {"one client pixel",    frame.cx + 1,  minHeight - 1, frame.cx + 1,  minHeight,     0    },
        {"the frame alone",     frame.cx,      minHeight,     frame.cx,      minHeight,     slack},
        {"one pixel too low",   frame.cx + 50, minHeight - 1, frame.cx + 50, minHeight,     0    },
        {"exactly the minimum", frame.cx + 50, minHeight,     frame.cx + 50, minHeight,     0    },
        {"one pixel above",     frame.cx + 50, minHeight + 1, frame.cx + 50, minHeight + 1, 0    },
    };
    for (const Clamp& c : clamps) {
        SCOPED_TRACE(c.what);
        ResizeWindow(tool, c.askWidth, c.askHeight);
        EXPECT_GE(WindowSize(main).cx, c.width);
        EXPECT_LE(WindowSize(main).cx, c.width + c.widthSlack);
        EXPECT_EQ(c.height, WindowSize(main).cy);
        ExpectBandsBelowTheStrip(tool, statusBarHeight);
    }
    ResizeWindow(tool, frame.cx + 50, 1);
    EXPECT_EQ(statusBarHeight + 104, ClientSize(main).cy);
    EXPECT_EQ(104 - STRIP_HEIGHT, WindowSize(tool.List()).cy);
}

TEST_F(MainWindowLayout, RadioButtonsCarryTooltipsWithTheirCaptions)
{
    HWND main = tool.Main(), send = tool.Control(1056), post = tool.Control(1057);
    HWND tooltip = TooltipHolding(tool, send);
    ASSERT_NE(nullptr, tooltip);
    EXPECT_EQ(main, GetWindow(tooltip, GW_OWNER));
    EXPECT_TRUE(GetWindowLongA(tooltip, GWL_STYLE) & TTS_ALWAYSTIP);

    RECT client;
    GetClientRect(main, &client);
    std::vector<Tool> tools = ToolsOf(tool, tooltip);
    ASSERT_EQ(2u, tools.size()) << "only the two radio buttons have tips";
    const HWND buttons[]      = {send, post};
    const char* const texts[] = {"Send", "Post"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(texts[i]);
        EXPECT_EQ((UINT_PTR)buttons[i], tools[i].info.uId);
        EXPECT_EQ(main, tools[i].info.hwnd);
        EXPECT_EQ(HexText(TTF_IDISHWND | TTF_SUBCLASS), HexText(tools[i].info.uFlags));
        EXPECT_EQ(RectText(client), RectText(tools[i].info.rect));
        EXPECT_EQ(texts[i], tools[i].text);
    }

    // Wine's own tray window covers the screen's top-left corner, where the
    // main window starts; hover where nothing lies over the buttons.
    SetWindowPos(main, nullptr, 200, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    tool.Sync();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(texts[i]);
        POINT centre = drv::CentreOf(buttons[i]);
        drv::MoveCursor(centre.x, centre.y);
        drv::MoveCursor(centre.x + 1, centre.y);
        EXPECT_TRUE(drv::WaitFor([&] { return VisibleTooltipSays(tool, texts[i]); }, 5000))
            << "no tooltip shown while the cursor rests on the button";
    }
}

TEST_F(MainWindowLayout, UnknownCommandsReturnZeroAndChangeNothing)
{
    HWND main = tool.Main();
    tool.SetField(1152, "unchanged");
    RECT before;
    GetWindowRect(main, &before);
    const LONG exStyle = GetWindowLongA(main, GWL_EXSTYLE);

    // Unused ids between and beyond the commands, and strip notifications,
    // which arrive as their control ids.
    static const WPARAM commands[] = {
        4242,
        1037,
        1029,
        MAKEWPARAM(1056, BN_CLICKED),
        MAKEWPARAM(1136, CBN_SELCHANGE),
    };
    for (WPARAM command : commands) {
        SCOPED_TRACE(testing::Message() << "WM_COMMAND " << HexText(command));
        DWORD_PTR result = 99;
        ASSERT_TRUE(SendMessageTimeoutA(main, WM_COMMAND, command, 0, SMTO_ABORTIFHUNG, 2000,
                                        &result));
        EXPECT_EQ(0u, result);
        EXPECT_TRUE(tool.Running());
        EXPECT_TRUE(IsWindowVisible(main));
        RECT now;
        GetWindowRect(main, &now);
        EXPECT_EQ(RectText(before), RectText(now));
        EXPECT_EQ(exStyle, GetWindowLongA(main, GWL_EXSTYLE));
        EXPECT_EQ("unchanged", tool.Text(1152));
        EXPECT_EQ(BST_CHECKED, Send(tool.Control(1056), BM_GETCHECK));
        EXPECT_TRUE(tool.WaitTick()) << "the list stopped refreshing";
    }
}

TEST(MainWindowLifecycle, CloseBoxAndWmCloseEndTheProcessWithCodeZero)
{
    struct CloseWay {
        const char* what;
        UINT message;
        WPARAM wParam;
    };
    static const CloseWay ways[] = {
        {"WM_CLOSE",                 WM_CLOSE,      0       },
        {"close box (SC_CLOSE)",     WM_SYSCOMMAND, SC_CLOSE},
    };
    for (const CloseWay& way : ways) {
        SCOPED_TRACE(way.what);
        drv::Tolvane tool;
        ASSERT_TRUE(tool.Start());
        HWND main = tool.Main();
        PostMessageA(main, way.message, way.wParam, 0);
        EXPECT_EQ(0, tool.WaitExit());
        EXPECT_FALSE(IsWindow(main));
    }
}
