// Ctrl+C in the real Tolvane.exe, pressed as real keys (SendInput) while the
// real cursor rests on fixture windows of this process, on Wine's notepad and
// on the tool itself. The clipboard is read as any program reads it and
// compared with the list and with what this process reads of each window.
#include "driver.h"

#include "core/app_state.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace drv;

namespace {

const char HEADER[] =
    "Class\tHWND\tText\tIndex\tFocus\tRect\tStyle\tExStyle\tPID\tTID\tProcess\r\n";
const char SENTINEL[] = "before the copy";

enum Win { NONE, TOP, PANEL, BUTTON, EDGE, OVER_EDGE, WIN_COUNT };

struct FixtureWindow {
    Win id;
    Win parent;
    const char* className;
    const char* text;
    DWORD style, exStyle;
    int x, y, w, h; // screen for top-level windows, parent client otherwise
};

// Below the tool's main window (moved to 200..840 x 0..200) and left of where
// notepad is put. A window manager keeps top-level windows on the screen, but
// not children: one reaches past the screen's left edge.
// clang-format off
static const FixtureWindow fixtureWindows[] = {
    {TOP,       NONE,  "TolvaneFixture", "コピー元の窓",                  WS_POPUP | WS_VISIBLE,                 0,                40,  260, 420, 300},
    {PANEL,     TOP,   "TolvaneFixture", "tab\there\r\nand a line break", WS_CHILD | WS_VISIBLE | WS_BORDER,     WS_EX_CLIENTEDGE, 20,  20,  360, 240},
    {BUTTON,    PANEL, "Button",         "日本語のボタン",                WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0,                40,  60,  200, 60 },
    {EDGE,      NONE,  "TolvaneFixture", "Edge",                          WS_POPUP | WS_VISIBLE,                 WS_EX_TOOLWINDOW, 0,   600, 600, 120},
    {OVER_EDGE, EDGE,  "TolvaneFixture", "Over the edge",                 WS_CHILD | WS_VISIBLE,                 0,                -40, 20,  200, 60 },
};
// clang-format on

constexpr RECT notepadRect = {520, 260, 980, 560};

std::string BaseName(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

std::wstring FromCodePage932(const std::string& text)
{
    std::wstring wide(text.size() + 1, L'\0');
    int n = MultiByteToWideChar(932, 0, text.data(), (int)text.size(), &wide[0], (int)wide.size());
    wide.resize(n > 0 ? n : 0);
    return wide;
}

class Copy : public testing::Test {
protected:
    void SetUp() override
    {
        for (const FixtureWindow& entry : fixtureWindows) {
            HWND parent = entry.parent == NONE ? nullptr : windows[entry.parent];
            if (std::string(entry.className) == "TolvaneFixture") {
                recorders[entry.id] = fixtures.CreateRecording(
                    entry.text, entry.style, entry.x, entry.y, entry.w, entry.h, parent, entry.exStyle);
                windows[entry.id] = recorders[entry.id]->hwnd;
            } else {
                windows[entry.id] = fixtures.Create(entry.className, entry.text, entry.style, entry.x,
                                                    entry.y, entry.w, entry.h, parent, entry.exStyle);
            }
            ASSERT_NE(nullptr, windows[entry.id]) << entry.text;
        }
        ASSERT_TRUE(tool.Start()) << "Tolvane.exe did not start";
        // Above the fixtures, wherever a window manager put it, and clear of
        // the screen's top-left corner, where Wine's stand-alone tray window
        // sits when no taskbar runs and would cover the left end of the strip.
        ASSERT_TRUE(SetWindowPos(tool.Main(), nullptr, 200, 0, 0, 0,
                                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
        char path[MAX_PATH];
        imageNames[GetCurrentProcessId()] =
            BaseName(std::string(path, GetModuleFileNameA(nullptr, path, MAX_PATH)));
        imageNames[tool.ProcessId()] = "Tolvane.exe";
    }

    void TearDown() override
    {
        if (tool.Running()) {
            EXPECT_EQ(0, tool.Close());
        }
    }

    // As a user does it: a click on the status bar brings the tool to the front.
    void Activate()
    {
        ASSERT_TRUE(ActivateByStatusBar(tool)) << "the tool is not the active window";
    }

    // Rests the cursor on the point and waits until the list shows exactly
    // `expected`, top row first.
    void Show(POINT at, const std::vector<HWND>& expected)
    {
        ASSERT_EQ(HandleTexts(expected), HandlesAfterHover(tool, at, expected))
            << "the list does not show the windows under the cursor";
    }

    // Ctrl+C with the sentinel on the clipboard; the clipboard's text once it
    // changed, or the sentinel when it did not within the time.
    std::string CopyWithKeys(DWORD timeoutMs = 5000)
    {
        EXPECT_TRUE(SetClipboardText(SENTINEL));
        const DWORD before = GetClipboardSequenceNumber();
        PressChord(VK_CONTROL, 'C');
        WaitFor([&] { return GetClipboardSequenceNumber() != before; }, timeoutMs);
        return ClipboardText();
    }

    // What the copy should hold for the rows now listed: fields 1-5 from the
    // list, the rest as this process reads the window named by the row.
    std::string Expected(const std::vector<ListRow>& rows) const
    {
        std::string text = HEADER;
        for (const ListRow& row : rows) {
            std::string shown = row.text;
            for (char& c : shown)
                if (c == '\t' || c == '\r' || c == '\n') c = ' ';
            text += row.className + "\t" + row.handle + "\t" + shown + "\t" + row.index + "\t" +
                    (row.check == 2 ? "*" : "") + "\t";
            HWND window = (HWND)(UINT_PTR)strtoul(row.handle.c_str(), nullptr, 16);
            RECT r;
            DWORD pid = 0;
            DWORD tid = GetWindowThreadProcessId(window, &pid);
            if (tid == 0 || !GetWindowRect(window, &r)) {
                text += "\t\t\t\t\t\r\n";
                continue;
            }
            auto name = imageNames.find(pid);
            char line[256];
            snprintf(line, sizeof line, "%ld,%ld,%ld,%ld\t%s\t%s\t%lu\t%lu\t", r.left, r.top,
                     r.right, r.bottom, HexText(GetWindowLongA(window, GWL_STYLE)).c_str(),
                     HexText(GetWindowLongA(window, GWL_EXSTYLE)).c_str(), pid, tid);
            text += line + (name == imageNames.end() ? "?" : name->second) + "\r\n";
        }
        return text;
    }

    // The copy made by `copy` in both formats against the rows the list shows,
    // owned by the tool. A tick may change the rows between the key and the
    // reading (the focus mark follows the platform's own bookkeeping); then
    // the copy is made again. Returns the copied text.
    std::string ExpectRowsCopiedBy(const std::function<std::string()>& copy) const
    {
        std::string copied, listed;
        for (int attempt = 1; attempt <= 3; ++attempt) {
            const std::string before = Expected(tool.Rows());
            copied                   = copy();
            listed                   = Expected(tool.Rows());
            if (listed == before) break;
        }
        EXPECT_EQ(listed, copied);
        EXPECT_EQ(FromCodePage932(listed), ClipboardUnicodeText());
        // A hidden window of the session's own thread owns the copy while
        // that thread lives; once it has ended, the clipboard has no owner.
        HWND owner         = GetClipboardOwner();
        DWORD ownerProcess = 0;
        GetWindowThreadProcessId(owner, &ownerProcess);
        EXPECT_TRUE(!owner || ownerProcess == tool.ProcessId())
            << "the clipboard is owned by process " << ownerProcess;
        return copied;
    }

    std::string ExpectRowsCopiedByKeys()
    {
        return ExpectRowsCopiedBy([&] { return CopyWithKeys(); });
    }

    POINT At(Win id, int dx, int dy) const
    {
        RECT r;
        GetWindowRect(windows[id], &r);
        return {r.left + dx, r.top + dy};
    }

    DWORD_PTR SendToTool(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        DWORD_PTR result = 0;
        EXPECT_TRUE(
            SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, 2000, &result))
            << "message " << message << " not answered";
        return result;
    }

    // With the cursor on the red frame, each tick meets the overlay there and
    // changes nothing; the ticks go on as before once the cursor moves off it.
    // Placed without input, which may land a pixel off.
    void PauseTicks(Win framed) const
    {
        RECT r;
        GetWindowRect(windows[framed], &r);
        const POINT red = {r.left, (r.top + r.bottom) / 2};
        SetCursorPos(red.x, red.y);
        POINT at;
        GetCursorPos(&at);
        ASSERT_TRUE(at.x == red.x && at.y == red.y) << "the cursor is at " << at.x << "," << at.y;
        ASSERT_EQ(tool.Overlay(), WindowFromPoint(red)) << "the cursor is off the frame";
    }

    FixtureThread fixtures;
    Tolvane tool;
    HWND windows[WIN_COUNT]               = {};
    RecordingWindow* recorders[WIN_COUNT] = {};
    std::map<DWORD, std::string> imageNames;
};

} // namespace

TEST_F(Copy, RowsWithRectangleStylesIdsAndProcessOfEveryTree)
{
    Notepad notepad;
    ASSERT_TRUE(notepad.Start(notepadRect)) << "notepad.exe did not start";
    imageNames[notepad.process.dwProcessId] = "notepad.exe";
    ASSERT_NO_FATAL_FAILURE(Activate());

    struct PointCase {
        const char* name;
        POINT at;
        std::vector<HWND> rows;
        const char* shown; // a piece of the copy that shows the case's point
    };
    // clang-format off
    const PointCase cases[] = {
        // name                  point                         rows, top first                                   piece of the copy
        {"Japanese button text", CentreOf(windows[BUTTON]),    {windows[BUTTON], windows[PANEL], windows[TOP]}, "\t日本語のボタン\t1\t\t"            },
        {"tab and line break",   At(PANEL, 300, 200),          {windows[PANEL], windows[TOP]},                  "\ttab here  and a line break\t1\t\t"},
        {"left of the screen",   At(OVER_EDGE, 100, 30),       {windows[OVER_EDGE], windows[EDGE]},             "\t-40,620,160,680\t"                },
        {"another program",      CentreOf(notepad.edit),       {notepad.edit, notepad.main},                    "\tnotepad.exe\r\n"                  },
        {"the tool itself",      CentreOf(tool.StatusBar()),   {tool.StatusBar(), tool.Main()},                 "\tTolvane.exe\r\n"                  },
    };
    // clang-format on
    for (const PointCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Show(c.at, c.rows));
        const std::string copied = ExpectRowsCopiedByKeys();
        EXPECT_NE(std::string::npos, copied.find(c.shown)) << copied;
        EXPECT_NE(std::string::npos, copied.find("\t*\t")) << "no row carries the focus mark";
    }

    ASSERT_NO_FATAL_FAILURE(
        Show(CentreOf(windows[BUTTON]), {windows[BUTTON], windows[PANEL], windows[TOP]}));
    CopyWithKeys();
    EXPECT_NE(std::wstring::npos, ClipboardUnicodeText().find(L"\t日本語のボタン\t"))
        << "the Japanese text is not converted from code page 932";
}

// Held down, Ctrl keeps the rows while the user takes the mouse to the tool,
// brings it to the front with a click and presses C: the copy holds the rows
// of the window pointed at before, not the tool's own.
TEST_F(Copy, CtrlHeldOnTheWayToTheToolCopiesTheRowsThatWereShown)
{
    ASSERT_NO_FATAL_FAILURE(
        Show(CentreOf(windows[BUTTON]), {windows[BUTTON], windows[PANEL], windows[TOP]}));
    const std::vector<ListRow> shown = tool.Rows();
    const std::string expected       = Expected(shown);

    HeldKey ctrl(VK_CONTROL);
    ASSERT_TRUE(ctrl.Down());
    ASSERT_NO_FATAL_FAILURE(Activate());
    Pump(1000);
    ASSERT_TRUE(SetClipboardText(SENTINEL));
    const DWORD before = GetClipboardSequenceNumber();
    PressKey('C');
    WaitFor([&] { return GetClipboardSequenceNumber() != before; }, 5000);
    EXPECT_TRUE(ctrl.Down()) << "Ctrl was let go before C";
    ctrl.Release();
    EXPECT_EQ(expected, ClipboardText());
    EXPECT_EQ(FromCodePage932(expected), ClipboardUnicodeText());
}

TEST_F(Copy, CtrlCReachesTheMainWindowWhicheverControlHasTheFocus)
{
    const int MAIN = 0;
    struct FocusCase {
        const char* name;
        int control;      // MAIN: the main window itself
        const char* text; // put into the edit field first, when not null
        int selStart, selEnd;
        const char* copied; // the edit's selection; null: the rows
    };
    // clang-format off
    static const FocusCase cases[] = {
        // name                    control     text          selection  copied
        {"main window",            MAIN,       nullptr,      0, 0,      nullptr     },
        {"Send button",            IDC_SEND,   nullptr,      0, 0,      nullptr     },
        {"Msg list",               IDC_MSG,    nullptr,      0, 0,      nullptr     },
        {"empty wParam",           IDC_WPARAM, "",           0, 0,      nullptr     },
        {"lParam, caret only",     IDC_LPARAM, "0x1234",     2, 2,      nullptr     },
        {"result, no selection",   IDC_RESULT, "987",        3, 3,      nullptr     },
        {"wParam, all selected",   IDC_WPARAM, "0x1234abcd", 0, -1,     "0x1234abcd"},
        {"lParam, part selected",  IDC_LPARAM, "12345678",   2, 5,      "345"       },
        {"result, selected",       IDC_RESULT, "-5",         0, 2,      "-5"        },
    };
    // clang-format on
    const POINT button = CentreOf(windows[BUTTON]);
    for (const FocusCase& c : cases) {
        SCOPED_TRACE(c.name);
        HWND control = c.control == MAIN ? tool.Main() : tool.Control(c.control);
        if (c.control == MAIN) {
            // Activation puts the focus on the main window itself.
            fixtures.Run([&] { SetForegroundWindow(windows[TOP]); });
            ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() != tool.Main(); }, 3000));
            ASSERT_NO_FATAL_FAILURE(Activate());
        } else {
            // The combo box's window is its field; the list it drops is another.
            RECT r;
            GetWindowRect(control, &r);
            LeftClick((r.left + r.right) / 2, r.top + 10);
            if (c.control == IDC_MSG) PressKey(VK_ESCAPE); // closes the dropped-down list
        }
        ASSERT_TRUE(WaitFor([&] { return FocusOf(tool) == control; }, 3000))
            << "focus on " << ClassOf(FocusOf(tool));
        if (c.text) {
            tool.SetField(c.control, c.text);
            SendToTool(control, EM_SETSEL, c.selStart, c.selEnd);
        }
        ASSERT_EQ(tool.Main(), GetForegroundWindow());

        ASSERT_NO_FATAL_FAILURE(Show(button, {windows[BUTTON], windows[PANEL], windows[TOP]}));
        if (c.copied)
            EXPECT_EQ(c.copied, CopyWithKeys());
        else
            ExpectRowsCopiedByKeys();
        if (c.text) {
            EXPECT_EQ(c.text, tool.Text(c.control)) << "the key changed the field";
        }
        EXPECT_EQ(control, FocusOf(tool));
    }
}

TEST_F(Copy, DuringAnArmedPickCopiesAndLeavesThePickArmed)
{
    tool.SelectMessage("WM_APP");
    tool.SetField(IDC_RESULT, "");
    HCURSOR arrow = nullptr;
    ASSERT_TRUE(ArmPick(tool, &arrow)) << "no pick armed";
    ASSERT_TRUE(WaitFor([&] { return CurrentCursor() != arrow; }, 3000)) << "no cross-hair";
    const HCURSOR crossHair = CurrentCursor();
    ASSERT_EQ(tool.List(), FocusOf(tool));

    // The ticks follow the pick point while the pick is armed.
    ASSERT_NO_FATAL_FAILURE(
        Show(CentreOf(windows[BUTTON]), {windows[BUTTON], windows[PANEL], windows[TOP]}));
    ExpectRowsCopiedByKeys();
    Pump(300);
    EXPECT_EQ(tool.Main(), CaptureOf(tool)) << "the copy ended the pick";
    EXPECT_EQ(crossHair, CurrentCursor());
    EXPECT_EQ("", tool.Text(IDC_RESULT)) << "the copy delivered the message";
    EXPECT_FALSE(recorders[PANEL]->Got(WM_APP));

    const POINT panel = At(PANEL, 300, 200);
    ASSERT_NO_FATAL_FAILURE(Show(panel, {windows[PANEL], windows[TOP]}));
    LeftDown();
    LeftUp();
    EXPECT_TRUE(WaitFor([&] { return recorders[PANEL]->Got(WM_APP); }, 5000))
        << "the release after the copy did not deliver the message";
    EXPECT_TRUE(WaitFor([&] { return tool.Text(IDC_RESULT) == "0"; }, 5000));
    EXPECT_TRUE(WaitFor([&] { return CaptureOf(tool) == nullptr; }, 3000));

    // The list keeps the focus after the pick; the key still copies.
    EXPECT_EQ(tool.List(), FocusOf(tool));
    ExpectRowsCopiedByKeys();
}

TEST_F(Copy, ClipboardHeldOpenElsewhereGivesUpSoonAndTheNextCopyWorks)
{
    ASSERT_NO_FATAL_FAILURE(
        Show(CentreOf(windows[BUTTON]), {windows[BUTTON], windows[PANEL], windows[TOP]}));
    ASSERT_TRUE(SetClipboardText(SENTINEL));
    ASSERT_TRUE(OpenClipboard(nullptr));
    PressChord(VK_CONTROL, 'C');
    // The tool answers throughout; its longest wait is the copy giving up.
    DWORD slowest     = 0;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 1500) {
        const DWORD sent = GetTickCount();
        DWORD_PTR result = 0;
        ASSERT_TRUE(SendMessageTimeoutA(tool.Main(), WM_NULL, 0, 0, SMTO_NORMAL, 2000, &result))
            << "the tool stopped answering while the clipboard was held";
        if (GetTickCount() - sent > slowest) slowest = GetTickCount() - sent;
        Pump(20);
    }
    printf("longest answer of the tool while the clipboard was held: %lu ms\n", slowest);
    HANDLE held = GetClipboardData(CF_TEXT);
    ASSERT_NE(nullptr, held);
    EXPECT_STREQ(SENTINEL, (const char*)GlobalLock(held));
    GlobalUnlock(held);
    CloseClipboard();

    Pump(500);
    EXPECT_EQ(SENTINEL, ClipboardText()) << "the given-up copy arrived later";
    ExpectRowsCopiedByKeys();

    // Held for a moment only: the copy waits for it. The key is read within
    // the hold or after it, and the tool keeps trying longer than the hold.
    ExpectRowsCopiedBy([&] {
        EXPECT_TRUE(SetClipboardText(SENTINEL));
        const DWORD before = GetClipboardSequenceNumber();
        EXPECT_TRUE(OpenClipboard(nullptr));
        PressChord(VK_CONTROL, 'C');
        Sleep(20);
        CloseClipboard();
        EXPECT_TRUE(WaitFor([&] { return GetClipboardSequenceNumber() != before; }, 5000));
        return ClipboardText();
    });
}

TEST_F(Copy, EmptyListLeavesTheClipboardAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(
        Show(CentreOf(windows[BUTTON]), {windows[BUTTON], windows[PANEL], windows[TOP]}));
    ASSERT_NO_FATAL_FAILURE(PauseTicks(BUTTON));
    SendToTool(tool.List(), LVM_DELETEALLITEMS);
    Pump(600);
    ASSERT_TRUE(tool.Rows().empty()) << "a tick refilled the list";

    EXPECT_EQ(SENTINEL, CopyWithKeys(1500));
    EXPECT_TRUE(tool.Rows().empty());

    ASSERT_NO_FATAL_FAILURE(
        Show(CentreOf(windows[BUTTON]), {windows[BUTTON], windows[PANEL], windows[TOP]}));
    ExpectRowsCopiedByKeys();
}

TEST_F(Copy, RowOfAWindowDestroyedAfterTheTickKeepsOnlyItsListedFields)
{
    ASSERT_NO_FATAL_FAILURE(
        Show(CentreOf(windows[BUTTON]), {windows[BUTTON], windows[PANEL], windows[TOP]}));
    ASSERT_NO_FATAL_FAILURE(PauseTicks(BUTTON));
    const std::vector<ListRow> listed = tool.Rows();
    fixtures.Destroy(windows[BUTTON]);
    ASSERT_FALSE(IsWindow(windows[BUTTON]));

    const std::string copied = ExpectRowsCopiedByKeys();
    EXPECT_EQ(listed.size(), tool.Rows().size()) << "a tick refreshed the list";
    const std::string gone =
        "Button\t" + HandleText(windows[BUTTON]) + "\t日本語のボタン\t1\t\t\t\t\t\t\t\r\n";
    EXPECT_EQ(sizeof HEADER - 1, copied.find(gone)) << copied;
}

namespace {

// Makes the window the clipboard's owner, holding `text`.
bool OwnClipboard(FixtureThread& fixtures, HWND owner, const char* text)
{
    bool put = false;
    fixtures.Run([&] {
        if (!OpenClipboard(owner)) return;
        EmptyClipboard();
        const size_t size = strlen(text) + 1;
        HGLOBAL block     = GlobalAlloc(GMEM_MOVEABLE, size);
        memcpy(GlobalLock(block), text, size);
        GlobalUnlock(block);
        put = SetClipboardData(CF_TEXT, block) != nullptr;
        CloseClipboard();
    });
    return put && GetClipboardOwner() == owner;
}

// Clicks the wParam field, which brings the tool to the front with the cursor
// resting on the tool itself, whose ticks never wait on another program; the
// field is left empty for the keys typed next.
void FocusWParamField(const Tolvane& tool)
{
    HWND field          = tool.Control(IDC_WPARAM);
    const POINT inField = CentreOf(field);
    LeftClick(inField.x, inField.y);
    ASSERT_TRUE(WaitFor([&] { return FocusOf(tool) == field; }, 3000));
    ASSERT_EQ(tool.Main(), GetForegroundWindow());
    tool.SetField(IDC_WPARAM, "");
    ASSERT_TRUE(WaitFor([&] { return !tool.Rows().empty(); }, 3000));
}

} // namespace

// A program whose window owns the clipboard and then stops answering:
// emptying the clipboard would wait for it (five seconds under Wine). Ctrl+C
// is over within its bound, so the key typed after it reaches the wParam
// field soon; the clipboard keeps the old text or takes the new one, never
// nothing; once the program answers again, the copy works.
TEST_F(Copy, HungClipboardOwnerHoldsCtrlCUpOnlyWithinItsBound)
{
    static const char OLD[] = "owned by a program that hangs";
    ASSERT_TRUE(OwnClipboard(fixtures, windows[TOP], OLD));
    ASSERT_NO_FATAL_FAILURE(FocusWParamField(tool));

    fixtures.Hang();
    const DWORD pressed = GetTickCount();
    PressChord(VK_CONTROL, 'C');
    PressKey('X');
    ASSERT_TRUE(WaitFor([&] { return tool.Text(IDC_WPARAM) == "x"; }, 10000));
    const DWORD took = GetTickCount() - pressed;
    printf("[ measured ] hung clipboard owner: the key after Ctrl+C taken after %lu ms\n", took);
    EXPECT_LT(took, 1000u) << "Ctrl+C waited for the hung owner";
    const std::string held = ClipboardText();
    EXPECT_TRUE(held == OLD || held.rfind(HEADER, 0) == 0)
        << "the clipboard holds \"" << held << "\"";

    fixtures.Resume();
    ExpectRowsCopiedByKeys();
}

namespace {

constexpr DWORD letGoMs = 1000;

// Answers at once, but takes a second to let go of its clipboard content.
LRESULT CALLBACK SlowToLetGoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROYCLIPBOARD) Sleep(letGoMs);
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

// The owner answers when asked, so the copy empties the clipboard, which
// waits for the owner to let go of its content; Ctrl+C gives up at its bound
// meanwhile and beeps, and the given-up copy never lands later. A second
// Ctrl+C while the first still waits does not compete with it for the
// clipboard. The clipboard ends up empty; once the owner is done, the copy
// works.
TEST_F(Copy, OwnerSlowToLetGoOfItsContentNeverGetsAGivenUpCopyLater)
{
    RegisterFixtureClass("TolvaneSlowToLetGo", SlowToLetGoProc);
    HWND owner = fixtures.Create("TolvaneSlowToLetGo", "", WS_POPUP, 0, 0, 10, 10);
    ASSERT_NE(nullptr, owner);
    ASSERT_TRUE(OwnClipboard(fixtures, owner, "owned by a program slow to let go"));
    ASSERT_NO_FATAL_FAILURE(FocusWParamField(tool));

    const DWORD pressed = GetTickCount();
    struct Typed {
        WORD key;
        const char* field;
    };
    for (const Typed typed : {Typed{'X', "x"}, Typed{'Y', "xy"}}) {
        PressChord(VK_CONTROL, 'C');
        PressKey(typed.key);
        ASSERT_TRUE(WaitFor([&] { return tool.Text(IDC_WPARAM) == typed.field; }, 10000));
    }
    const DWORD took = GetTickCount() - pressed;
    printf("[ measured ] owner slow to let go: two Ctrl+C and their keys taken after %lu ms\n",
           took);
    EXPECT_LT(took, letGoMs) << "Ctrl+C waited for the owner";
    ASSERT_TRUE(WaitFor([&] { return GetClipboardOwner() != owner; }, 5000));
    Pump(500);
    EXPECT_EQ("", ClipboardText()) << "a given-up copy replaced the clipboard";
    EXPECT_EQ(L"", ClipboardUnicodeText());

    ExpectRowsCopiedByKeys();
}
