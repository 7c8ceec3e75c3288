// The platform's move loop in the real Tolvane.exe, on a desktop without a
// window manager, where Wine runs that loop in the tool's thread: the ticks
// pause while it runs, whatever another program sends or posts meanwhile, and
// go on when it ends.
#include "driver.h"

#include <gtest/gtest.h>

using namespace drv;

namespace {

bool InMoveSizeLoop(const Tolvane& tool)
{
    GUITHREADINFO info = {};
    info.cbSize        = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(tool.Main(), nullptr), &info) &&
           (info.flags & GUI_INMOVESIZE);
}

TEST(MoveLoop, PausesTheTicksWhateverIsSentMeanwhile)
{
    Tolvane tool;
    ASSERT_TRUE(tool.Start());
    const POINT bar = CentreOf(tool.StatusBar());
    LeftClick(bar.x, bar.y);
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == tool.Main(); }, 3000));
    MoveCursor(700, 600);
    ASSERT_TRUE(tool.WaitTick());

    // As Alt+Space, then "Move": the keyboard's move loop, ended by Enter.
    PostMessageA(tool.Main(), WM_SYSCOMMAND, SC_MOVE, 0);
    ASSERT_TRUE(WaitFor([&] { return InMoveSizeLoop(tool); }, 3000)) << "no move loop began";
    PostMessageA(tool.Main(), WM_EXITSIZEMOVE, 0, 0);
    Send(tool.Main(), WM_EXITSIZEMOVE);
    Send(tool.StatusBar(), WM_SETTEXT, 0, (LPARAM) "");
    Pump(1000); // four intervals
    EXPECT_EQ("", tool.StatusText()) << "a tick ran during the move loop";
    ASSERT_TRUE(InMoveSizeLoop(tool));

    PressKey(VK_RETURN);
    ASSERT_TRUE(WaitFor([&] { return !InMoveSizeLoop(tool); }, 3000)) << "the move loop goes on";
    EXPECT_TRUE(tool.WaitTick()) << "no tick after the move loop";
    EXPECT_EQ(0, tool.Close());
}

} // namespace
