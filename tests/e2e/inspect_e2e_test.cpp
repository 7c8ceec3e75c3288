// Live inspection as a user sees it: the real Tolvane.exe follows the real
// cursor over fixture windows of this process, and the test reads its list and
// status bar across the process boundary and the red frame and ring off the
// screen (SetCursorPos/SendInput, remote list-view reads, screen capture).
#include "driver.h"

#include "core/app_state.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace {

enum Win { NONE, BACKDROP, TOP, EDIT, PUSH, GROUP, CHECK, WIN_COUNT };

struct FixtureWindow {
    Win id;
    Win parent;
    const char* className;
    const char* text;
    DWORD style;
    int x, y, w, h; // screen for top-level windows, parent client otherwise
};

// Created in this order, so each child lies below the ones before it in Z
// order: the group box covers the check box.
static const FixtureWindow fixtureWindows[] = {
    {BACKDROP, NONE, "TolvaneFixture", "Backdrop",        WS_POPUP | WS_VISIBLE,                   240, 260, 600, 440},
    {TOP,      NONE, "TolvaneFixture", "Inspect Fixture", WS_POPUP | WS_VISIBLE,                   320, 320, 400, 300},
    {EDIT,     TOP,  "Edit",           "edit text",       WS_CHILD | WS_VISIBLE | WS_BORDER,       0,   40,  160, 24 },
    {PUSH,     TOP,  "Button",         "Push",            WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,   20,  100, 100, 30 },
    {GROUP,    TOP,  "Button",         "Group",           WS_CHILD | WS_VISIBLE | BS_GROUPBOX,     200, 20,  180, 140},
    {CHECK,    TOP,  "Button",         "Check",           WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 220, 60,  120, 24 },
};

struct ExpectedRow {
    Win window;
    const char* index;
    int check; // 2 checked, 1 unchecked
};

struct PointCase {
    const char* name;
    Win at;
    int dx, dy; // from the window's top-left corner
    Win frame;
    ExpectedRow rows[2];
};

// This thread has no active window while the tool is in front, so the
// top-level window of each hit carries the check mark.
static const PointCase pointCases[] = {
    // name               at        dx   dy   frame     rows, top first
    {"top-level body",   TOP,      300, 250, TOP,      {{TOP, "0", 2}}                 },
    {"push button",      PUSH,     50,  15,  PUSH,     {{PUSH, "1", 1}, {TOP, "0", 2}} },
    {"edit",             EDIT,     80,  12,  EDIT,     {{EDIT, "1", 1}, {TOP, "0", 2}} },
    {"group over check", CHECK,    60,  12,  CHECK,    {{CHECK, "3", 1}, {TOP, "0", 2}}},
    {"group box alone",  GROUP,    90,  110, GROUP,    {{GROUP, "2", 1}, {TOP, "0", 2}}},
    {"backdrop",         BACKDROP, 30,  30,  BACKDROP, {{BACKDROP, "0", 2}}            },
};

static const FixtureWindow& FixtureOf(Win id)
{
    for (const FixtureWindow& entry : fixtureWindows)
        if (entry.id == id) return entry;
    return fixtureWindows[0];
}

std::string Describe(const drv::ListRow& row)
{
    return row.className + " | " + row.handle + " | " + row.text + " | " + row.index + " | " +
           std::to_string(row.check);
}

std::vector<std::string> Describe(const std::vector<drv::ListRow>& rows)
{
    std::vector<std::string> lines;
    for (const drv::ListRow& row : rows) lines.push_back(Describe(row));
    return lines;
}

// Where the cursor landed: an absolute move may round a pixel off.
POINT MoveTo(POINT p)
{
    drv::MoveCursor(p.x, p.y);
    GetCursorPos(&p);
    return p;
}


class LiveInspection : public testing::Test {
protected:
    void SetUp() override
    {
        for (const FixtureWindow& entry : fixtureWindows) {
            const int x = entry.x, y = entry.y;
            if (entry.parent == NONE) {
                recorders[entry.id] =
                    fixtures.CreateRecording(entry.text, entry.style, x, y, entry.w, entry.h);
                windows[entry.id] = recorders[entry.id]->hwnd;
            } else {
                windows[entry.id] = fixtures.Create(entry.className, entry.text, entry.style, x, y,
                                                   entry.w, entry.h, windows[entry.parent]);
            }
            ASSERT_NE(nullptr, windows[entry.id]) << entry.text;
        }
        ASSERT_EQ(windows[CHECK], GetWindow(windows[GROUP], GW_HWNDNEXT))
            << "the group box lies right above the check box";
        ASSERT_TRUE(tool.Start()) << "Tolvane.exe did not start";
    }

    RECT RectOf(Win id) const
    {
        RECT r;
        GetWindowRect(windows[id], &r);
        return r;
    }

    POINT At(Win id, int dx, int dy) const
    {
        RECT r = RectOf(id);
        return {r.left + dx, r.top + dy};
    }

    // Rows as the list should show them; without texts for windows that do
    // not answer.
    std::vector<std::string> Expected(const ExpectedRow* rows, size_t count,
                                      bool answering = true) const
    {
        std::vector<std::string> lines;
        for (size_t i = 0; i < count && rows[i].window != NONE; ++i) {
            const FixtureWindow& entry = FixtureOf(rows[i].window);
            drv::ListRow row       = {entry.className, drv::HandleText(windows[rows[i].window]),
                                      answering ? entry.text : "", rows[i].index, rows[i].check};
            lines.push_back(Describe(row));
        }
        return lines;
    }

    std::vector<std::string> Expected(const PointCase& c, bool answering = true) const
    {
        return Expected(c.rows, std::size(c.rows), answering);
    }

    // Waits up to two seconds (eight ticks) for the list to show `expected`.
    void ExpectRows(const std::vector<std::string>& expected) const
    {
        std::vector<std::string> seen;
        drv::WaitFor([&] { return (seen = Describe(tool.Rows())) == expected; }, 2000);
        EXPECT_EQ(expected, seen);
    }

    void ExpectStatus(const std::string& expected) const
    {
        std::string seen;
        drv::WaitFor([&] { return (seen = tool.StatusText()) == expected; }, 2000);
        EXPECT_EQ(expected, seen);
    }

    // Waits for the screen to show exactly `frame`, then checks that it stays
    // so: under Wine a stray pixel outside the overlay's region flickers.
    void ExpectFrame(const RECT* frame, int width) const
    {
        std::string wrong;
        drv::WaitFor([&] { return (wrong = drv::FrameMismatch(frame, width)).empty(); }, 2000);
        EXPECT_EQ("", wrong);
        for (int shot = 1; shot <= 3 && wrong.empty(); ++shot) {
            drv::Pump(100);
            wrong = drv::FrameMismatch(frame, width);
            EXPECT_EQ("", wrong) << "in shot " << shot << " after the frame was right";
        }
    }

    POINT Hover(const PointCase& c) const { return MoveTo(At(c.at, c.dx, c.dy)); }

    drv::FixtureThread fixtures;
    drv::Tolvane tool;
    HWND windows[WIN_COUNT]                   = {};
    drv::RecordingWindow* recorders[WIN_COUNT] = {};
};

const PointCase& CaseNamed(const char* name)
{
    for (const PointCase& c : pointCases)
        if (std::string(c.name) == name) return c;
    return pointCases[0];
}

TEST_F(LiveInspection, ListAndStatusFollowTheCursor)
{
    for (const PointCase& c : pointCases) {
        SCOPED_TRACE(c.name);
        const POINT cursor = Hover(c);
        ExpectRows(Expected(c));
        ExpectStatus(drv::StatusTextAt(cursor));
    }
}

TEST_F(LiveInspection, FocusMarkFollowsTheFixtureThread)
{
    const PointCase& edit = CaseNamed("edit");
    const PointCase& push = CaseNamed("push button");
    GUITHREADINFO info = {};
    info.cbSize        = sizeof info;
    ASSERT_TRUE(GetGUIThreadInfo(fixtures.ThreadId(), &info));
    ASSERT_EQ(nullptr, info.hwndActive) << "the tool took the foreground";
    Hover(edit);
    ExpectRows(Expected(edit));

    fixtures.Run([&] {
        SetForegroundWindow(windows[TOP]);
        SetFocus(windows[EDIT]);
    });
    ASSERT_TRUE(GetGUIThreadInfo(fixtures.ThreadId(), &info));
    ASSERT_EQ(windows[TOP], info.hwndActive);
    ASSERT_EQ(windows[EDIT], info.hwndFocus);

    static const ExpectedRow focusedEdit[] = {{EDIT, "1", 2}, {TOP, "0", 1}};
    static const ExpectedRow elsewhere[]   = {{PUSH, "1", 1}, {TOP, "0", 1}};
    Hover(edit);
    ExpectRows(Expected(focusedEdit, std::size(focusedEdit)));
    Hover(push);
    ExpectRows(Expected(elsewhere, std::size(elsewhere)));
}

TEST_F(LiveInspection, RedFrameOutlinesTheWindowUnderTheCursor)
{
    struct Width {
        int command;
        int pixels;
    };
    static const Width widths[] = {
        {ID_BORDER_2, 2},
        {ID_BORDER_1, 1},
    };
    for (const Width& width : widths) {
        tool.Command(width.command);
        for (const PointCase& c : pointCases) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(width.pixels) + " px");
            Hover(c);
            ExpectRows(Expected(c));
            const RECT frame = RectOf(c.frame);
            ExpectFrame(&frame, width.pixels);
        }
    }
}

TEST_F(LiveInspection, CursorOnTheRedFrameLeavesListAndStatus)
{
    const PointCase& body = CaseNamed("top-level body");
    Hover(body);
    ExpectRows(Expected(body));
    const RECT frame = RectOf(TOP);
    ExpectFrame(&frame, 2);
    const std::string status = tool.StatusText();

    // Both red columns run over the edit, which lies flush with the left edge.
    const POINT edit = drv::CentreOf(windows[EDIT]);
    for (int x = frame.left; x < frame.left + 2; ++x) {
        SCOPED_TRACE(x - frame.left);
        const POINT red = MoveTo({x, edit.y});
        ASSERT_EQ(x, red.x);
        EXPECT_EQ(tool.Overlay(), WindowFromPoint(red));
        drv::Pump(600);
        EXPECT_EQ(Expected(body), Describe(tool.Rows()));
        EXPECT_EQ(status, tool.StatusText());
    }

    // Cleared, the status stays empty: the ticks on the frame do not write it.
    SendMessageA(tool.StatusBar(), WM_SETTEXT, 0, (LPARAM) "");
    drv::Pump(1000);
    EXPECT_EQ("", tool.StatusText());
    EXPECT_EQ(Expected(body), Describe(tool.Rows()));

    const PointCase& editCase = CaseNamed("edit");
    const POINT cursor        = Hover(editCase);
    ExpectRows(Expected(editCase));
    ExpectStatus(drv::StatusTextAt(cursor));
}

// A Ctrl or Shift held down keeps the list, the status, the frame and the
// focus mark while the cursor goes over other windows, and the ticks read
// none of their texts; once the key is up, the next tick follows the cursor.
TEST_F(LiveInspection, HeldCtrlOrShiftKeepsWhatIsShownUntilItIsUp)
{
    struct HeldCase {
        const char* name;
        WORD key;
    };
    static const HeldCase heldCases[] = {
        {"Ctrl",  VK_CONTROL},
        {"Shift", VK_SHIFT  },
    };
    const PointCase& edit     = CaseNamed("edit");
    const PointCase& backdrop = CaseNamed("backdrop");
    for (const HeldCase& held : heldCases) {
        SCOPED_TRACE(held.name);
        const POINT start = Hover(edit);
        ExpectRows(Expected(edit));
        ExpectStatus(drv::StatusTextAt(start));
        const RECT frame = RectOf(EDIT);
        ExpectFrame(&frame, 2);

        drv::HeldKey key(held.key);
        ASSERT_TRUE(key.Down());
        recorders[TOP]->Clear();
        recorders[BACKDROP]->Clear();
        for (const char* other : {"push button", "group box alone", "backdrop"}) {
            SCOPED_TRACE(other);
            Hover(CaseNamed(other));
            drv::Pump(1000);
            EXPECT_EQ(Expected(edit), Describe(tool.Rows()));
            EXPECT_EQ(drv::StatusTextAt(start), tool.StatusText());
        }
        ExpectFrame(&frame, 2);
        EXPECT_TRUE(key.Down()) << "the key was let go while the cursor moved";
        EXPECT_FALSE(recorders[TOP]->Got(WM_GETTEXT)) << "a held tick read a text";
        EXPECT_FALSE(recorders[BACKDROP]->Got(WM_GETTEXT)) << "a held tick read a text";

        key.Release();
        POINT cursor;
        GetCursorPos(&cursor);
        ExpectRows(Expected(backdrop));
        ExpectStatus(drv::StatusTextAt(cursor));
        const RECT backdropFrame = RectOf(BACKDROP);
        ExpectFrame(&backdropFrame, 2);
    }
}

TEST_F(LiveInspection, ClicksOffTheRedPixelsReachTheWindowsBelow)
{
    struct ClickCase {
        const char* name;
        int dx; // from the top-level fixture's left edge, at the body's height
        Win receiver;
    };
    static const ClickCase clicks[] = {
        {"inside the frame",        300, TOP     },
        {"next to the inner line",  2,   TOP     },
        {"next to the outer line",  -1,  BACKDROP},
        {"on the outer line",       0,   NONE    },
        {"on the inner line",       1,   NONE    },
    };
    const PointCase& body = CaseNamed("top-level body");
    const RECT frame      = RectOf(TOP);
    const int y           = At(TOP, 0, body.dy).y;
    for (const ClickCase& click : clicks) {
        SCOPED_TRACE(click.name);
        Hover(body);
        ExpectFrame(&frame, 2);
        recorders[TOP]->Clear();
        recorders[BACKDROP]->Clear();
        drv::LeftClick(frame.left + click.dx, y);
        if (click.receiver == NONE) {
            drv::Pump(300);
        } else {
            const drv::RecordingWindow* receiver = recorders[click.receiver];
            EXPECT_TRUE(drv::WaitFor([&] { return receiver->Got(WM_LBUTTONUP); }, 2000));
            EXPECT_TRUE(receiver->Got(WM_LBUTTONDOWN));
        }
        for (Win other : {TOP, BACKDROP}) {
            if (other == click.receiver) continue;
            EXPECT_FALSE(recorders[other]->Got(WM_LBUTTONDOWN)) << FixtureOf(other).text;
            EXPECT_FALSE(recorders[other]->Got(WM_LBUTTONUP)) << FixtureOf(other).text;
        }
    }
}

// The texts read last stay for some seconds (the tool keeps them for 32
// refreshes, 8 s at the default interval),
// then the rows show none.
TEST_F(LiveInspection, HungWindowKeepsItsLastTextAWhileThenShowsNoneAndTheToolTicks)
{
    const PointCase& edit = CaseNamed("edit");
    Hover(edit);
    ExpectRows(Expected(edit));

    fixtures.Hang();
    EXPECT_TRUE(tool.WaitTick(2000));
    EXPECT_EQ(Expected(edit), Describe(tool.Rows())) << "the texts read before the hang are gone";
    const std::vector<std::string> silent = Expected(edit, false);
    std::vector<std::string> seen;
    drv::WaitFor([&] { return (seen = Describe(tool.Rows())) == silent; }, 15000);
    EXPECT_EQ(silent, seen);
    for (int tick = 0; tick < 4; ++tick) EXPECT_TRUE(tool.WaitTick(2000)) << "tick " << tick;
    for (int step = 1; step <= 3; ++step) {
        const POINT cursor = MoveTo(At(edit.at, edit.dx + step * 5, edit.dy));
        ExpectStatus(drv::StatusTextAt(cursor));
    }
    EXPECT_EQ(silent, Describe(tool.Rows()));

    fixtures.Resume();
    ExpectRows(Expected(edit));
}

TEST_F(LiveInspection, FixedModeRingsThePointAndHoldsTheList)
{
    const PointCase& push = CaseNamed("push button");
    const PointCase& edit = CaseNamed("edit");
    const POINT fixed     = Hover(push);
    ExpectRows(Expected(push));

    tool.Command(ID_MODE_FIXED);
    EXPECT_TRUE(drv::WaitFor([&] { return drv::RingAt(fixed); }, 2000));
    EXPECT_EQ(windows[PUSH], WindowFromPoint(fixed)) << "the ring's centre is not covered";

    Hover(edit);
    for (int tick = 0; tick < 3; ++tick) EXPECT_TRUE(tool.WaitTick(2000)) << "tick " << tick;
    EXPECT_EQ(Expected(push), Describe(tool.Rows()));
    EXPECT_EQ(drv::StatusTextAt(fixed), tool.StatusText());
    EXPECT_TRUE(drv::RingAt(fixed));

    tool.Command(ID_MODE_FOLLOW);
    ExpectRows(Expected(edit));
    EXPECT_TRUE(drv::WaitFor([&] { return !drv::RedWithin(drv::ScreenShot(), fixed, 6); }, 2000));
    const RECT frame = RectOf(EDIT);
    ExpectFrame(&frame, 2);
}

TEST_F(LiveInspection, BareDesktopGivesOneRowAndNoFrame)
{
    const PointCase& body = CaseNamed("top-level body");
    Hover(body);
    const RECT frame = RectOf(TOP);
    ExpectFrame(&frame, 2);

    const POINT bare = MoveTo({930, 130});
    ASSERT_EQ(GetDesktopWindow(), WindowFromPoint(bare));
    ExpectStatus(drv::StatusTextAt(bare));
    const std::vector<drv::ListRow> rows = tool.Rows();
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ("#32769", rows[0].className);
    EXPECT_EQ(drv::HandleText(GetDesktopWindow()), rows[0].handle);
    EXPECT_EQ("0", rows[0].index);
    ExpectFrame(nullptr, 0);
}

// --- a busy program --------------------------------------------------------

// Twenty nested windows of a thread that gets to WM_GETTEXT only after 90 ms,
// each within the text timeout: a busy program that still pumps.
constexpr int slowLevels     = 20;
constexpr DWORD slowAnswerMs = 90;
const char slowClass[]       = "TolvaneSlowText";

// Each refresh reads one text of the chain: its thread is slow for the rest.
volatile LONG slowReads;

LRESULT CALLBACK SlowTextProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_GETTEXT) {
        InterlockedIncrement(&slowReads);
        Sleep(slowAnswerMs);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// How long posted input waits: a caret posted to the field, taken once
// EM_GETSEL, sent and so answered even while a tick waits for a text, shows it.
DWORD PostedInputWait(HWND field, int caret)
{
    const DWORD posted = GetTickCount();
    PostMessageA(field, EM_SETSEL, caret, caret);
    drv::WaitFor([&] { return (int)LOWORD(drv::Send(field, EM_GETSEL)) == caret; }, 10000);
    return GetTickCount() - posted;
}

// The chain hovered by the real tool, listed in full: the rows top first,
// from the innermost window to the top-level one.
class SlowTexts : public testing::Test {
protected:
    void SetUp() override
    {
        drv::RegisterFixtureClass(slowClass, SlowTextProc);
        chain = {fixtures.Create(slowClass, "slow 0", WS_POPUP | WS_VISIBLE | WS_BORDER, 320, 320,
                                 400, 300)};
        for (int level = 1; level < slowLevels; ++level) {
            RECT client;
            GetClientRect(chain.back(), &client);
            const std::string text = "slow " + std::to_string(level);
            chain.push_back(fixtures.Create(slowClass, text.c_str(),
                                            WS_CHILD | WS_VISIBLE | WS_BORDER, 4, 4,
                                            client.right - 8, client.bottom - 8, chain.back()));
            ASSERT_NE(nullptr, chain.back()) << level;
        }
        ASSERT_TRUE(tool.Start()) << "Tolvane.exe did not start";
        const POINT inner = drv::CentreOf(chain.back());
        drv::MoveCursor(inner.x, inner.y);
        ASSERT_EQ(chain.back(), WindowFromPoint(inner));

        for (int level = slowLevels - 1; level >= 0; --level) {
            handles.push_back(drv::HandleText(chain[level]));
            texts.push_back("slow " + std::to_string(level));
            indices.push_back(std::to_string(level));
        }
        ASSERT_TRUE(drv::WaitFor([&] { return Listed(tool.Rows()) == handles; }, 10000));
    }

    static std::vector<std::string> Listed(const std::vector<drv::ListRow>& rows)
    {
        std::vector<std::string> shown;
        for (const drv::ListRow& row : rows) shown.push_back(row.handle);
        return shown;
    }

    // The rows that show a text, each checked to be its own window's.
    size_t TextsShown(const std::vector<drv::ListRow>& rows) const
    {
        size_t shown = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(slowClass, rows[i].className);
            EXPECT_EQ(indices[i], rows[i].index);
            if (rows[i].text.empty()) continue;
            EXPECT_EQ(texts[i], rows[i].text);
            shown += 1;
        }
        return shown;
    }

    drv::FixtureThread fixtures;
    std::vector<HWND> chain;
    drv::Tolvane tool;
    std::vector<std::string> handles, texts, indices;
};

// Every read of the list, whenever it comes, finds the twenty rows of a
// complete tick, each with its own window's text or none; input posted to the
// tool waits for the texts of at most one tick's budget (100 ms), where it
// once waited for all twenty (1.8 s); each tick reads one of the slow texts and
// the rows keep the texts read in the ticks before, so most rows show theirs.
TEST_F(SlowTexts, ChainOfABusyProgramLeavesInputPromptAndShowsTheTextsAsTheBudgetAllows)
{
    HWND field = tool.Control(IDC_WPARAM);
    tool.SetField(IDC_WPARAM, "xxxxxxxxxx");
    size_t mostTexts  = 0;
    DWORD slowest     = 0;
    int posts         = 0;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 30000 && (posts < 30 || mostTexts < slowLevels / 2)) {
        const std::vector<drv::ListRow> rows = tool.Rows();
        ASSERT_EQ(handles, Listed(rows)) << "read " << posts << " found the list incomplete";
        mostTexts = std::max(mostTexts, TextsShown(rows));
        slowest   = std::max(slowest, PostedInputWait(field, 1 + posts % 9));
        posts += 1;
    }
    printf("[ measured ] slow chain: %d posts, the slowest taken after %lu ms; at most %u of %d "
           "texts shown at once\n",
           posts, slowest, (unsigned)mostTexts, slowLevels);
    EXPECT_LT(slowest, 1000u) << "posted input waited for the slow texts";
    EXPECT_GE(mostTexts, (size_t)slowLevels / 2) << "the texts read in earlier ticks were not kept";
    EXPECT_EQ(0, tool.Close());
}

// One slow text is read a refresh, so the texts go round in twenty refreshes,
// however far apart the ticks are; once every row has shown its text, none
// goes blank again.
TEST_F(SlowTexts, EveryTextOfTheChainStaysOnceItWasRead)
{
    struct IntervalCase {
        const char* name;
        int command;
        DWORD periodMs; // at most, with the slow text's read
    };
    static const IntervalCase intervalCases[] = {
        {"0.25 s", ID_INTERVAL_250,  400 },
        {"1 s",    ID_INTERVAL_1000, 1150},
    };
    for (const IntervalCase& c : intervalCases) {
        SCOPED_TRACE(c.name);
        tool.Command(c.command);
        std::vector<drv::ListRow> rows;
        drv::WaitFor(
            [&] {
                rows = tool.Rows();
                return TextsShown(rows) == (size_t)slowLevels;
            },
            c.periodMs * slowLevels * 3 / 2);
        ASSERT_EQ((size_t)slowLevels, TextsShown(rows)) << "the texts never all showed at once";
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < c.periodMs * slowLevels / 2) {
            rows = tool.Rows();
            ASSERT_EQ(handles, Listed(rows));
            ASSERT_EQ((size_t)slowLevels, TextsShown(rows)) << "a text went blank";
            drv::Pump(50);
        }
    }
    EXPECT_EQ(0, tool.Close());
}

// Another program's WM_TIMER (lParam 0, as the platform's own), a hundred a
// second, from a thread of this process that posts or sends it.
struct TimerStorm {
    HWND main;
    bool send;
    volatile LONG stop;
    LONG messages;
};

DWORD WINAPI StormTimers(void* param)
{
    TimerStorm* storm = (TimerStorm*)param;
    while (!storm->stop) {
        if (storm->send) {
            DWORD_PTR ignored = 0;
            SendMessageTimeoutA(storm->main, WM_TIMER, TIMER_TRACK, 0, SMTO_NORMAL, 1000, &ignored);
        } else {
            PostMessageA(storm->main, WM_TIMER, TIMER_TRACK, 0);
        }
        storm->messages += 1;
        Sleep(10);
    }
    return 0;
}

double CpuSeconds(HANDLE process)
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(process, &created, &exited, &kernel, &user);
    ULARGE_INTEGER k = {{kernel.dwLowDateTime, kernel.dwHighDateTime}};
    ULARGE_INTEGER u = {{user.dwLowDateTime, user.dwHighDateTime}};
    return (double)(k.QuadPart + u.QuadPart) / 1e7;
}

// A storm of WM_TIMER from outside makes no tick come before it is due, and
// none is lost: the tool refreshes at its period, and input posted to it
// waits for at most one refresh, where every posted timer message ran a
// refresh of its own and the queue grew without end.
TEST_F(SlowTexts, StormOfTimerMessagesKeepsThePeriodAndInputPrompt)
{
    struct StormCase {
        const char* name;
        bool send;
    };
    static const StormCase stormCases[] = {
        {"posted", false},
        {"sent",   true },
    };
    constexpr DWORD stormMs = 5000;
    HWND field              = tool.Control(IDC_WPARAM);
    tool.SetField(IDC_WPARAM, "xxxxxxxxxx");
    for (const StormCase& c : stormCases) {
        SCOPED_TRACE(c.name);
        TimerStorm storm   = {tool.Main(), c.send, 0, 0};
        const LONG before  = slowReads;
        const double cpu   = CpuSeconds(tool.Process());
        const DWORD start  = GetTickCount();
        HANDLE stormThread = CreateThread(nullptr, 0, StormTimers, &storm, 0, nullptr);
        DWORD slowest      = 0;
        for (int posts = 0; GetTickCount() - start < stormMs; ++posts) {
            slowest = std::max(slowest, PostedInputWait(field, 1 + posts % 9));
            drv::Pump(50);
        }
        const LONG ticks   = slowReads - before;
        const DWORD length = GetTickCount() - start;
        const double used  = (CpuSeconds(tool.Process()) - cpu) * 100000 / length;
        storm.stop         = 1;
        WaitForSingleObject(stormThread, 5000);
        CloseHandle(stormThread);
        printf("[ measured ] %s WM_TIMER storm: %ld messages in %lu ms, %ld refreshes, posted input "
               "taken within %lu ms, the tool used %.0f %% of a core\n",
               c.name, storm.messages, length, ticks, slowest, used);
        EXPECT_LE(ticks, (LONG)(length / 250) + 2) << "ticks came before they were due";
        EXPECT_GE(ticks, (LONG)(length / 1000)) << "the real ticks were lost";
        EXPECT_LT(slowest, 1000u) << "posted input waited behind the timer messages";
    }
    EXPECT_EQ(0, tool.Close());
}

} // namespace
