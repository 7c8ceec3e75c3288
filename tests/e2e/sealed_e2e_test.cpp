// Messages from another program to the real Tolvane.exe. The ones it takes
// only from the platform, sent and posted from this process to its main
// window, list, overlay and a strip field, also while a menu or a message box
// runs a loop of its own, change nothing: its state is read back after each,
// since Wine swallows a fault inside a sent message. The ones users and
// scripts send from outside still act.
#include "driver.h"

#include "core/app_state.h"
#include "core/dpi.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

using namespace drv;

namespace {

// Fixtures lie below and right of the tool's main window (0..650 x 0..210).
constexpr RECT homeRect  = {300, 300, 540, 460};
constexpr RECT awayRect  = {640, 300, 880, 460};
constexpr LRESULT ANSWER = 4321;

bool Answers(HWND window, DWORD timeoutMs)
{
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &result) != 0;
}

// The outline of the overlay's region: the frame it draws, or nothing.
std::string FrameOf(HWND overlay)
{
    HRGN region    = CreateRectRgn(0, 0, 0, 0);
    RECT box       = {};
    const int type = GetWindowRgn(overlay, region);
    if (type != ERROR) GetRgnBox(region, &box);
    DeleteObject(region);
    return type == ERROR ? "no region" : RectText(box);
}

// A visible window of that class of the tool's that is not layered (the
// overlay is a dialog too, but a layered one).
HWND ShownWindowOf(const Tolvane& tool, const char* className)
{
    return ToolWindow(tool.ProcessId(), {className, true, WindowFilter::NOT_LAYERED});
}

// The message field's drop-down list: a top-level window of the tool's thread,
// created with the field and shown only while it is dropped down.
HWND DropDownOf(const Tolvane& tool) { return ToolWindow(tool.ProcessId(), {"ComboLBox"}); }

enum Target { MAIN, LIST, OVERLAY, FIELD, DROP_DOWN };
const char* const targetNames[] = {"main window", "list", "overlay", "lParam field",
                                   "message drop-down"};

class Sealed : public testing::Test {
protected:
    void SetUp() override
    {
        home = fixtures.CreateRecording("Home", WS_POPUP | WS_VISIBLE, homeRect.left, homeRect.top,
                                        homeRect.right - homeRect.left,
                                        homeRect.bottom - homeRect.top);
        away = fixtures.CreateRecording("Away", WS_POPUP | WS_VISIBLE, awayRect.left, awayRect.top,
                                        awayRect.right - awayRect.left,
                                        awayRect.bottom - awayRect.top);
        home->Answer(WM_APP, ANSWER);
        traysBefore = TrayIconCount();
        ASSERT_TRUE(tool.Start());
        tool.SelectMessage("WM_APP");
        tool.SetField(IDC_WPARAM, "7");
        tool.SetField(IDC_LPARAM, "8");
        ASSERT_NO_FATAL_FAILURE(RestOn(home->hwnd, homeRect));
    }

    void TearDown() override
    {
        if (tool.Running()) {
            EXPECT_EQ(0, tool.Close());
        }
    }

    HWND WindowOf(Target target) const
    {
        switch (target) {
        case MAIN: return tool.Main();
        case LIST: return tool.List();
        case OVERLAY: return tool.Overlay();
        case FIELD: return tool.Control(IDC_LPARAM);
        case DROP_DOWN: return DropDownOf(tool);
        }
        return nullptr;
    }

    // The cursor on the fixture, the list showing it, the status bar the
    // cursor's position (written anew) and the overlay framing it.
    void RestOn(HWND fixture, const RECT& rect) const
    {
        const POINT centre = Centre(rect);
        MoveCursor(centre.x, centre.y);
        ASSERT_TRUE(WaitFor(
            [&] {
                const std::vector<ListRow> rows = tool.Rows();
                return rows.size() == 1 && rows[0].handle == HandleText(fixture) &&
                       StatusPointIn(rect) && FrameOf(tool.Overlay()) == RectText(rect);
            },
            5000))
            << "the list, status or frame does not follow the cursor to " << HandleText(fixture)
            << ":\n"
            << Describe();
        ASSERT_TRUE(tool.WaitTick()) << "no tick shows where the cursor rests";
    }

    // Input may land the cursor a pixel off the point it aims at.
    bool StatusPointIn(const RECT& rect) const
    {
        POINT shown = {};
        return sscanf(tool.StatusText().c_str(), "CursorPos X=%ld,Y=%ld", &shown.x, &shown.y) ==
                   2 &&
               PtInRect(&rect, shown);
    }

    // Everything a forged message could break, as text: the rows, columns,
    // status, strip, overlay, tray icon, the main window's title and place.
    std::string Describe() const
    {
        std::string text = "rows:";
        for (const ListRow& row : tool.Rows())
            text += " " + row.className + "|" + row.handle + "|" + row.text + "|" + row.index;
        text += "\ncolumns:";
        HWND list = tool.List();
        for (int i = 0; i < 4; ++i)
            text += " " + std::to_string((int)Send(list, LVM_GETCOLUMNWIDTH, i));
        text +=
            " of " + std::to_string((int)Send((HWND)Send(list, LVM_GETHEADER), HDM_GETITEMCOUNT));
        text += "\nstatus: " + tool.StatusText();
        text += "\nstrip:";
        for (int id : {IDC_SEND, IDC_POST, IDC_RESULT_LABEL, IDC_MSG_LABEL, IDC_MSG,
                       IDC_WPARAM_LABEL, IDC_WPARAM, IDC_LPARAM_LABEL, IDC_LPARAM})
            text += " [" + tool.Text(id) + "]";
        text += " send checked " + std::to_string((int)Send(tool.Control(IDC_SEND), BM_GETCHECK));
        text += " messages " + std::to_string((int)Send(tool.Control(IDC_MSG), CB_GETCOUNT)) +
                " in the drop-down " + std::to_string((int)Send(DropDownOf(tool), LB_GETCOUNT));
        HWND overlay = tool.Overlay();
        text += "\noverlay: " + std::string(overlay && IsWindowVisible(overlay) ? "shown" : "none");
        text += " framing " + FrameOf(overlay);
        text += "\ntray icons: " + std::to_string(TrayIconCount());
        RECT main;
        GetWindowRect(tool.Main(), &main);
        text += "\nmain: [" + WindowText(tool.Main()) + "] " + RectText(main) +
                (IsWindowVisible(tool.Main()) ? " shown" : " hidden");
        return text;
    }

    // The tool answers within a second, has handled what was posted, ticks,
    // is as it was, follows the cursor to another window and back, and a real
    // pick delivers the chosen message.
    void ExpectUnchanged(const std::string& before) const
    {
        ASSERT_TRUE(tool.Running()) << "the tool ended";
        ASSERT_TRUE(Answers(tool.Main(), 1000)) << "the tool does not answer";
        ASSERT_TRUE(tool.Sync());
        ASSERT_TRUE(tool.WaitTick(3000)) << "the tool stopped ticking";
        EXPECT_EQ(before, Describe());
        ASSERT_NO_FATAL_FAILURE(RestOn(away->hwnd, awayRect));
        const std::vector<COLORREF> awayShown = ListOnScreen();
        ASSERT_NO_FATAL_FAILURE(RestOn(home->hwnd, homeRect));
        EXPECT_TRUE(WaitFor([&] { return ListOnScreen() != awayShown; }, 3000))
            << "the list on screen does not show the rows it holds";
        ASSERT_NO_FATAL_FAILURE(Pick());
    }

    // The list's pixels as the screen shows them.
    std::vector<COLORREF> ListOnScreen() const
    {
        RECT list;
        GetWindowRect(tool.List(), &list);
        const ScreenShot shot;
        std::vector<COLORREF> pixels;
        for (int y = list.top; y < list.bottom; ++y)
            for (int x = list.left; x < list.right; ++x) pixels.push_back(shot.At(x, y));
        return pixels;
    }

    void Pick() const
    {
        ASSERT_NO_FATAL_FAILURE(Arm());
        ASSERT_NO_FATAL_FAILURE(ReleaseOnHome());
    }

    void Arm() const
    {
        tool.SetField(IDC_RESULT, "");
        home->Clear();
        ASSERT_TRUE(ArmPick(tool)) << "a click in the list arms no pick";
    }

    // Ends an armed pick on the home fixture, which answers it.
    void ReleaseOnHome() const
    {
        const POINT at = Centre(homeRect);
        MoveCursor(at.x, at.y);
        LeftDown();
        LeftUp();
        ASSERT_TRUE(WaitFor([&] { return tool.Text(IDC_RESULT) == std::to_string(ANSWER); }, 5000))
            << "the pick shows [" << tool.Text(IDC_RESULT) << "]";
        bool delivered = false;
        for (const Received& r : home->Log())
            delivered = delivered || (r.code == WM_APP && r.wParam == 7 && r.lParam == 8);
        EXPECT_TRUE(delivered) << "the pick did not deliver WM_APP 7, 8";
        ASSERT_NO_FATAL_FAILURE(RestOn(home->hwnd, homeRect));
    }

    FixtureThread fixtures;
    RecordingWindow* home = nullptr;
    RecordingWindow* away = nullptr;
    Tolvane tool;
    int traysBefore = 0;
};

enum Way { SENT = 1, POSTED = 2, BOTH = 3 };

// What lParam carries when sent: a number, or a record that the platform
// copies into the tool. Posted, a record arrives as the number alone.
enum Payload { NUMBER, CREATE_RECORD, DPI_RECT, DESTROY_PROCEDURE };

struct ForgedCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    Payload payload;
    LPARAM number;
    int ways;
    bool toMain; // to the main window too
};

void PrintTo(const ForgedCase& c, std::ostream* out) { *out << c.name; }

// Each of them broke the tool before it took them only from the platform. A
// timer procedure at 0x41414141 is called as well, but Wine swallows the fault
// and nothing shows; DestroyWindow shows the call. A tick from outside, with
// lParam 0, is harmless and still ticks.
// clang-format off
const ForgedCase forgedCases[] = {
    // name                         message           wParam                payload            number            ways    main
    {"NotifyHeaderAt0x10",          WM_NOTIFY,        0,                    NUMBER,            0x10,             BOTH,   true },
    {"DpiChangedTo0",               WM_DPICHANGED,    0,                    DPI_RECT,          0x10,             BOTH,   true },
    {"DpiChangedTo1",               WM_DPICHANGED,    MAKEWPARAM(1, 1),     DPI_RECT,          0x10,             BOTH,   true },
    {"DpiChangedTo144",             WM_DPICHANGED,    MAKEWPARAM(144, 144), DPI_RECT,          0x10,             BOTH,   true },
    {"DpiChangedTo0x10000",         WM_DPICHANGED,    0x10000,              DPI_RECT,          0x10,             BOTH,   true },
    {"CreateWithState0x10",         WM_CREATE,        0,                    CREATE_RECORD,     0x10,             BOTH,   true },
    {"NcCreateWithState0x10",       WM_NCCREATE,      0,                    CREATE_RECORD,     0x10,             BOTH,   true },
    {"TrackingTimerDestroyWindow",  WM_TIMER,         TIMER_TRACK,          DESTROY_PROCEDURE, 0,                BOTH,   true },
    {"OtherTimerDestroyWindow",     WM_TIMER,         TIMER_TRACK + 1,      DESTROY_PROCEDURE, 0,                BOTH,   true },
    {"EnterSizeMove",               WM_ENTERSIZEMOVE, 0,                    NUMBER,            0,                BOTH,   true },
    {"Destroy",                     WM_DESTROY,       0,                    NUMBER,            0,                BOTH,   true },
    {"NcDestroy",                   WM_NCDESTROY,     0,                    NUMBER,            0,                BOTH,   true },
    {"CloseToAllButTheMainWindow",  WM_CLOSE,         0,                    NUMBER,            0,                BOTH,   false},
    {"HideAsTheParentCloses",       WM_SHOWWINDOW,    FALSE,                NUMBER,            SW_PARENTCLOSING, BOTH,   true },
    {"RedrawOff",                   WM_SETREDRAW,     FALSE,                NUMBER,            0,                BOTH,   true },
    {"Quit",                        WM_QUIT,          5,                    NUMBER,            0,                POSTED, true },
};
// clang-format on

void Deliver(const ForgedCase& c, HWND target, Way way, LPARAM destroyProcedure)
{
    CREATESTRUCTA create  = {};
    create.lpCreateParams = (void*)0x10;
    create.cx             = 200;
    create.cy             = 100;
    create.style          = WS_CHILD | WS_VISIBLE;
    create.lpszName       = "Forged";
    create.lpszClass      = "Forged";
    RECT suggested        = {0, 0, 1200, 800};
    LPARAM lParam         = c.number;
    if (c.payload == DESTROY_PROCEDURE) lParam = destroyProcedure;
    if (way == SENT && c.payload == CREATE_RECORD) lParam = (LPARAM)&create;
    if (way == SENT && c.payload == DPI_RECT) lParam = (LPARAM)&suggested;
    if (way == POSTED) {
        PostMessageA(target, c.message, c.wParam, lParam);
        return;
    }
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(target, c.message, c.wParam, lParam, SMTO_NORMAL, 2000, &ignored);
}

class ForgedMessage : public Sealed, public testing::WithParamInterface<ForgedCase> {};

TEST_P(ForgedMessage, ChangesNothingInAnyWindowOfTheTool)
{
    const ForgedCase& c        = GetParam();
    const LPARAM destroyWindow = SharedProcedure(tool, "user32.dll", "DestroyWindow");
    ASSERT_NE(0, destroyWindow) << "user32 lies elsewhere in the tool's process";
    const std::string before = Describe();
    ASSERT_EQ(traysBefore + 1, TrayIconCount()) << "the tool shows no tray icon";
    for (Target target : {MAIN, LIST, OVERLAY, FIELD, DROP_DOWN}) {
        if (target == MAIN && !c.toMain) continue;
        for (Way way : {SENT, POSTED}) {
            if (!(c.ways & way)) continue;
            SCOPED_TRACE(std::string(way == SENT ? "sent to the " : "posted to the ") +
                         targetNames[target]);
            HWND window = WindowOf(target);
            ASSERT_NE(nullptr, window);
            Deliver(c, window, way, destroyWindow);
            ASSERT_NO_FATAL_FAILURE(ExpectUnchanged(before));
            if (HasFailure()) return; // the next ones would only show the same
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Forged, ForgedMessage, testing::ValuesIn(forgedCases),
                         [](const testing::TestParamInfo<ForgedCase>& info) {
                             return std::string(info.param.name);
                         });

// A code address another program plants in a control is never called: a
// list sorts at once with the comparison it is given, an edit field calls its
// word-break procedure at the user's next double click or Ctrl+arrow there.
// The address is ExitProcess's, which would end the tool: Wine swallows a
// fault inside a sent message, and the call comes in the tool's own input.
struct PlantedCase {
    const char* name;
    Target target;
    UINT message; // wParam 0, the address in lParam
    void (*before)(const Tolvane& tool, HWND inner);
    void (*after)(const Tolvane& tool);
};

// A list of one row has nothing to sort.
void ShowTwoRows(const Tolvane& tool, HWND inner)
{
    const POINT at = CentreOf(inner);
    MoveCursor(at.x, at.y);
    ASSERT_TRUE(WaitFor([&] { return tool.Rows().size() == 2; }, 5000)) << "no second row";
}

void DoubleClickTheField(const Tolvane& tool)
{
    const POINT at = CentreOf(tool.Control(IDC_LPARAM));
    LeftClick(at.x, at.y);
    LeftClick(at.x, at.y);
    tool.Sync();
}

void CtrlLeftInTheField(const Tolvane& tool)
{
    const POINT at = CentreOf(tool.Control(IDC_LPARAM));
    LeftClick(at.x, at.y);
    PressChord(VK_CONTROL, VK_LEFT);
    tool.Sync();
}

// clang-format off
const PlantedCase plantedCases[] = {
    {"word break, double click", FIELD, EM_SETWORDBREAKPROC, nullptr,     DoubleClickTheField},
    {"word break, Ctrl+Left",    FIELD, EM_SETWORDBREAKPROC, nullptr,     CtrlLeftInTheField },
    {"sort",                     LIST,  LVM_SORTITEMS,       ShowTwoRows, nullptr            },
    {"sort by index",            LIST,  LVM_SORTITEMSEX,     ShowTwoRows, nullptr            },
};
// clang-format on

TEST_F(Sealed, CodeAddressesPlantedInTheControlsAreNeverCalled)
{
    const LPARAM exitProcess = SharedProcedure(tool, "kernel32.dll", "ExitProcess");
    ASSERT_NE(0, exitProcess) << "kernel32 lies elsewhere in the tool's process";
    RecordingWindow* inner =
        fixtures.CreateRecording("Inner", WS_CHILD | WS_VISIBLE, 10, 10, 60, 40, home->hwnd);
    const std::string before = Describe();
    for (const PlantedCase& c : plantedCases) {
        for (Way way : {SENT, POSTED}) {
            SCOPED_TRACE(std::string(c.name) + (way == SENT ? ", sent" : ", posted"));
            if (c.before) {
                ASSERT_NO_FATAL_FAILURE(c.before(tool, inner->hwnd));
            }
            if (way == SENT)
                Send(WindowOf(c.target), c.message, 0, exitProcess);
            else
                PostMessageA(WindowOf(c.target), c.message, 0, exitProcess);
            ASSERT_TRUE(tool.Sync());
            if (c.after) c.after(tool);
            ASSERT_NO_FATAL_FAILURE(RestOn(home->hwnd, homeRect));
            ASSERT_NO_FATAL_FAILURE(ExpectUnchanged(before));
        }
    }
}

// The input system queues mouse messages and never sends them: sent from
// another program, they neither arm a pick in the list nor move or end one
// in the main window, whose release would deliver the message to the away
// fixture.
struct SentMouseCase {
    const char* name;
    bool armed; // a real click in the list armed a pick first
    Target target;
    POINT (*at)(const Tolvane& tool);
};

POINT InTheList(const Tolvane& tool) { return CentreOf(tool.List()); }
POINT OnAway(const Tolvane&) { return Centre(awayRect); }

// clang-format off
const SentMouseCase sentMouseCases[] = {
    {"click on the list",                    false, LIST, InTheList},
    {"move and release over another window", true,  MAIN, OnAway   },
};
// clang-format on

TEST_F(Sealed, SentMouseInputArmsMovesAndEndsNoPick)
{
    const std::string before = Describe();
    for (const SentMouseCase& c : sentMouseCases) {
        SCOPED_TRACE(c.name);
        if (c.armed) {
            ASSERT_NO_FATAL_FAILURE(Arm());
        }
        ASSERT_TRUE(tool.WaitTick());
        away->Clear();
        const std::string shown = tool.Rows().at(0).handle;
        HWND window             = WindowOf(c.target);
        POINT at                = c.at(tool);
        ScreenToClient(window, &at);
        const LPARAM position = MAKELPARAM(at.x, at.y);
        Send(window, WM_MOUSEMOVE, MK_LBUTTON, position);
        Send(window, WM_LBUTTONDOWN, MK_LBUTTON, position);
        Send(window, WM_LBUTTONUP, 0, position);
        ASSERT_TRUE(tool.Sync());
        ASSERT_TRUE(tool.WaitTick());
        ASSERT_TRUE(tool.WaitTick());
        EXPECT_EQ(c.armed ? tool.Main() : nullptr, CaptureOf(tool));
        EXPECT_EQ(shown, tool.Rows().at(0).handle) << "the pick point moved";
        EXPECT_FALSE(away->Got(WM_APP)) << "a pick delivered the message";
        EXPECT_EQ("", tool.Text(IDC_RESULT));
        if (HasFailure()) return;
        if (c.armed) {
            ASSERT_NO_FATAL_FAILURE(ReleaseOnHome());
        }
        ASSERT_NO_FATAL_FAILURE(ExpectUnchanged(before));
    }
}

// A menu and a message box take messages from the queue and dispatch them
// themselves, outside the tool's own loop.
struct ModalCase {
    const char* name;
    const char* className;
    void (*open)(const Tolvane& tool);
    void (*close)(HWND shown);
};

const ModalCase modalCases[] = {
    {"about box", "#32770",
     [](const Tolvane& tool) { PostMessageA(tool.Main(), WM_COMMAND, ID_ABOUT, 0); },
     [](HWND box) { PostMessageA(box, WM_COMMAND, IDOK, 0); }},
    {"context menu", "#32768",
     [](const Tolvane& tool) {
         PostMessageA(tool.Main(), WM_CONTEXTMENU, (WPARAM)tool.List(), MAKELPARAM(100, 250));
     },
     [](HWND) { PressKey(VK_ESCAPE); }},
};

TEST_F(Sealed, ForgedPostsChangeNothingWhileAMenuOrMessageBoxIsOpen)
{
    const LPARAM destroyWindow = SharedProcedure(tool, "user32.dll", "DestroyWindow");
    ASSERT_NE(0, destroyWindow) << "user32 lies elsewhere in the tool's process";
    const std::string before = Describe();
    for (const ModalCase& c : modalCases) {
        SCOPED_TRACE(c.name);
        c.open(tool);
        HWND shown = nullptr;
        ASSERT_TRUE(
            WaitFor([&] { return (shown = ShownWindowOf(tool, c.className)) != nullptr; }, 5000))
            << "it did not open";
        PostMessageA(tool.Main(), WM_NOTIFY, 0, 0x10);
        PostMessageA(tool.List(), WM_NOTIFY, 0, 0x10);
        PostMessageA(tool.Main(), WM_TIMER, TIMER_TRACK, destroyWindow);
        PostMessageA(tool.Overlay(), WM_CLOSE, 0, 0);
        PostMessageA(tool.Control(IDC_LPARAM), WM_DESTROY, 0, 0);
        ASSERT_TRUE(tool.Running()) << "the tool ended";
        ASSERT_TRUE(tool.Sync()) << "the tool does not answer";
        ASSERT_EQ(shown, ShownWindowOf(tool, c.className)) << "it closed";
        c.close(shown);
        ASSERT_TRUE(WaitFor([&] { return ShownWindowOf(tool, c.className) == nullptr; }, 5000))
            << "it does not close";
        ASSERT_NO_FATAL_FAILURE(ExpectUnchanged(before));
    }
}

// Sent from another process, these make the tool itself send messages of the
// platform's to its own windows (the overlay's WM_CLOSE and WM_INITDIALOG,
// the main window's WM_DESTROY): those still act. A tick from outside waits
// for the timer.
TEST_F(Sealed, CommandsTicksTrayAndCloseSentFromOutsideStillAct)
{
    ASSERT_EQ(0, Send(tool.Main(), WM_COMMAND, ID_MAIN_HIDE));
    EXPECT_FALSE(IsWindowVisible(tool.Main()));
    EXPECT_EQ(nullptr, tool.Overlay()) << "the overlay stayed";
    ASSERT_EQ(0, Send(tool.Main(), WM_COMMAND, ID_MAIN_SHOW));
    EXPECT_TRUE(IsWindowVisible(tool.Main()));
    ASSERT_NE(nullptr, tool.Overlay()) << "no overlay came back";
    ASSERT_NO_FATAL_FAILURE(RestOn(away->hwnd, awayRect)); // the new overlay frames

    // A tick sent before the timer is due changes nothing, and the one that
    // is due still comes.
    ASSERT_EQ(0, Send(tool.Main(), WM_COMMAND, ID_INTERVAL_1000));
    ASSERT_TRUE(Send(tool.StatusBar(), WM_SETTEXT, 0, (LPARAM) ""));
    Send(tool.Main(), WM_TIMER, TIMER_TRACK, 0);
    EXPECT_EQ("", tool.StatusText()) << "a tick sent before it was due ran";
    EXPECT_TRUE(WaitFor([&] { return tool.StatusText() != ""; }, 3000))
        << "the tick that was due did not come";

    Send(tool.Main(), WM_TRAY_CALLBACK, 0x8001, WM_RBUTTONUP);
    ASSERT_TRUE(WaitFor([&] { return ShownWindowOf(tool, "#32768") != nullptr; }, 5000))
        << "the tray callback opened no menu";
    PressKey(VK_ESCAPE);
    ASSERT_TRUE(WaitFor([&] { return ShownWindowOf(tool, "#32768") == nullptr; }, 5000));

    ASSERT_EQ(1, Send(tool.Main(), WM_CLOSE));
    EXPECT_EQ(0, tool.WaitExit());
    EXPECT_TRUE(WaitFor([&] { return TrayIconCount() == traysBefore; }, 3000))
        << "the tray icon stayed";
}

} // namespace
