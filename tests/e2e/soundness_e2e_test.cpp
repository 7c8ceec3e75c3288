// Sends that fail, typed numbers that must not become addresses, a tick that
// arrives inside a tick, the keyboard menu and the masked minimise, driven
// from outside the real Tolvane.exe.
#include "driver.h"

#include "core/app_state.h"
#include "core/text.h"
#include "app/menu_tray.h"
#include "dispatch/catalog.h"
#include "dispatch/pick_send.h"
#include "platform/window_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace drv;

namespace {

const std::string refusedText = "送信エラー 487"; // ERROR_INVALID_ADDRESS

bool Answers(HWND window)
{
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &result) != 0;
}

bool IsNumber(const std::string& text)
{
    if (text.empty()) return false;
    const size_t start = text[0] == '-' ? 1 : 0;
    return start < text.size() && text.find_first_not_of("0123456789", start) == std::string::npos;
}

int Count(const RecordingWindow* window, UINT code)
{
    const std::vector<Received> log = window->Log();
    return (int)std::count_if(log.begin(), log.end(),
                              [code](const Received& r) { return r.code == code; });
}

// Fixtures lie below and right of the tool's main window (0..650 x 0..210).
constexpr RECT targetRect = {300, 300, 540, 460};

class Soundness : public testing::Test {
protected:
    void SetUp() override
    {
        // Created first, so that it lies below the target in Z order.
        beneath = fixtures.CreateRecording(
            "Soundness Beneath", WS_POPUP | WS_VISIBLE, targetRect.left, targetRect.top,
            targetRect.right - targetRect.left, targetRect.bottom - targetRect.top);
        target = fixtures.CreateRecording(
            "Soundness Target", WS_POPUP | WS_VISIBLE, targetRect.left, targetRect.top,
            targetRect.right - targetRect.left, targetRect.bottom - targetRect.top);
        ASSERT_TRUE(tool.Start());
    }

    void TearDown() override
    {
        fixtures.Resume();
        if (tool.Running()) {
            EXPECT_EQ(0, tool.Close());
        }
    }

    // A real click in the list arms the pick; its own release must not end it.
    void Arm() const
    {
        ASSERT_TRUE(ArmPick(tool)) << "the click in the list did not arm a pick";
        Pump(100);
        ASSERT_EQ(tool.Main(), CaptureOf(tool)) << "the arming click's release ended the pick";
    }

    // Arms, moves onto the point, presses, calls `beforeRelease`, releases,
    // and returns what the result field then shows.
    std::string Pick(POINT at, const std::function<void()>& beforeRelease = {}) const
    {
        tool.SetField(IDC_RESULT, "");
        Arm();
        if (testing::Test::HasFatalFailure()) return "";
        MoveCursor(at.x, at.y);
        Pump(150);
        LeftDown();
        if (beforeRelease) beforeRelease();
        LeftUp();
        std::string shown;
        WaitFor(
            [&] {
                shown = tool.Text(IDC_RESULT);
                return !shown.empty();
            },
            10000);
        return shown;
    }

    // A point where the main window itself, not one of its children, is under
    // the cursor: the strip's widths are truncated one by one, so at some
    // client widths a few pixels stay empty at its right end.
    POINT MainWindowPoint() const
    {
        RECT window, client;
        GetWindowRect(tool.Main(), &window);
        GetClientRect(tool.Main(), &client);
        const int frame = (window.right - window.left) - client.right;
        for (int width = 636;; ++width) {
            int used = 0;
            for (int weight : {1, 1, 1, 1, 1, 4, 1, 1, 1, 1}) used += width * weight / 13;
            if (width - used >= 6) {
                SetWindowPos(tool.Main(), nullptr, 0, 0, width + frame, window.bottom - window.top,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                break;
            }
        }
        tool.Sync();
        GetClientRect(tool.Main(), &client);
        POINT point = {client.right - 2, STRIP_HEIGHT / 2};
        ClientToScreen(tool.Main(), &point);
        return point;
    }

    FixtureThread fixtures;
    RecordingWindow* beneath = nullptr;
    RecordingWindow* target  = nullptr;
    Tolvane tool;
};

enum Place { FIXTURE, FIXTURE_GONE, OWN_LIST, OWN_MAIN };

struct FailedSend {
    const char* what;
    Place place;
    bool post;
    const char* name;
    const char* wText;
    const char* lText;
    UINT code;
};

// clang-format off
static const FailedSend failedSends[] = {
    {"address to another process",            FIXTURE,      false, "WM_SETTEXT",       "0",   "5",          WM_SETTEXT},
    {"address in hex to another process",     FIXTURE,      false, "WM_COPYDATA",      "0",   "0x00401000", WM_COPYDATA},
    {"address posted to another process",     FIXTURE,      true,  "WM_GETMINMAXINFO", "0",   "-8",         WM_GETMINMAXINFO},
    {"address to a window gone before",       FIXTURE_GONE, false, "WM_SETTEXT",       "0",   "0x20000",    WM_SETTEXT},
    {"address to the own list",               OWN_LIST,     false, "WM_SETTEXT",       "0",   "4096",       WM_SETTEXT},
    {"NULL buffer to the own list",           OWN_LIST,     false, "WM_GETTEXT",       "260", "0",          WM_GETTEXT},
    {"address to the own main window",        OWN_MAIN,     false, "WM_GETMINMAXINFO", "0",   "1",          WM_GETMINMAXINFO},
    {"NULL header to the own main window",    OWN_MAIN,     false, "WM_NOTIFY",        "0",   "0",          WM_NOTIFY},
    {"NULL record to the own main window",    OWN_MAIN,     true,  "WM_CREATE",        "0",   "0",          WM_CREATE},
};
// clang-format on

} // namespace

// Nothing is delivered, the field shows the error text with the code, and the
// tool goes on answering and ticking.
TEST_F(Soundness, RefusedSendsShowTheErrorAndDeliverNothing)
{
    for (const FailedSend& c : failedSends) {
        SCOPED_TRACE(c.what);
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(tool.Control(c.post ? IDC_POST : IDC_SEND), BM_CLICK, 0, 0,
                            SMTO_ABORTIFHUNG, 2000, &ignored);
        tool.SelectMessage(c.name);
        ASSERT_EQ(c.name, tool.Text(IDC_MSG));
        tool.SetField(IDC_WPARAM, c.wText);
        tool.SetField(IDC_LPARAM, c.lText);
        target->Clear();
        beneath->Clear();
        const std::string listText = WindowText(tool.List());

        std::string shown;
        switch (c.place) {
        case FIXTURE: shown = Pick(Centre(targetRect)); break;
        case FIXTURE_GONE:
            shown = Pick(Centre(targetRect), [&] { fixtures.Destroy(target->hwnd); });
            break;
        case OWN_LIST: {
            POINT inList = CentreOf(tool.List());
            shown        = Pick({inList.x + 40, inList.y + 10});
            break;
        }
        case OWN_MAIN: shown = Pick(MainWindowPoint()); break;
        }
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(refusedText, shown);
        EXPECT_EQ(0, Count(target, c.code));
        EXPECT_EQ(0, Count(beneath, c.code));
        EXPECT_EQ(listText, WindowText(tool.List()));

        ASSERT_TRUE(tool.Running());
        EXPECT_TRUE(Answers(tool.Main()));
        EXPECT_TRUE(tool.WaitTick(3000)) << "no tick after the refused send";
    }
}

// A typed 0 goes out as typed. Wine cannot copy a NULL text or record into
// another process and delivers nothing; the field then says so instead of
// showing a number as if the target had answered.
TEST_F(Soundness, NullAddressToAnotherProcessIsShownAsAnswerOnlyWhenDelivered)
{
    for (const char* name : {"WM_SETTEXT", "WM_GETMINMAXINFO", "WM_WINDOWPOSCHANGING"}) {
        SCOPED_TRACE(name);
        tool.SelectMessage(name);
        tool.SetField(IDC_WPARAM, "0");
        tool.SetField(IDC_LPARAM, "0");
        uint32_t code = 0;
        ASSERT_TRUE(LookupMessage(name, &code));
        target->Answer(code, 0); // the default procedure would follow the NULL
        target->Clear();

        const std::string shown = Pick(Centre(targetRect));
        ASSERT_FALSE(HasFatalFailure());
        printf("[ measured ] %s with lParam 0 to another process: \"%s\"\n", name, shown.c_str());
        if (Count(target, code) > 0)
            EXPECT_TRUE(IsNumber(shown)) << shown;
        else
            EXPECT_EQ(0u, shown.rfind("送信エラー ", 0)) << shown;
        EXPECT_TRUE(Answers(tool.Main()));
    }
}

namespace {

// A window whose WM_GETTEXT handler sends the tool a tick and an interval
// command while the tool's refresh waits for the text.
HWND reentryTool;
LONG reentrySends;

LRESULT CALLBACK ReentryProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    static bool inside;
    if (message == WM_GETTEXT && reentryTool && !inside) {
        inside           = true;
        DWORD_PTR result = 0;
        if (SendMessageTimeoutA(reentryTool, WM_TIMER, TIMER_TRACK, 0, SMTO_NORMAL, 2000, &result))
            InterlockedIncrement(&reentrySends);
        SendMessageTimeoutA(reentryTool, WM_COMMAND, ID_INTERVAL_250, 0, SMTO_NORMAL, 2000,
                            &result);
        inside = false;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

TEST(Reentry, TickSentBackDuringTheTextReadListsEachRowOnce)
{
    RegisterFixtureClass("TolvaneReentry", ReentryProc);
    FixtureThread fixtures;
    HWND parent = fixtures.Create("TolvaneReentry", "Reentry parent", WS_POPUP | WS_VISIBLE, 300,
                                  300, 300, 200);
    HWND child  = fixtures.Create("TolvaneReentry", "Reentry child", WS_CHILD | WS_VISIBLE, 50, 50,
                                  150, 100, parent);
    ASSERT_NE(nullptr, child);
    Tolvane tool;
    ASSERT_TRUE(tool.Start());
    reentryTool = tool.Main();
    MoveCursor(300 + 100, 300 + 100);

    const std::vector<std::string> expected = {HandleText(child), HandleText(parent)};

    auto handles = [&] {
        std::vector<std::string> shown;
        for (const ListRow& row : tool.Rows()) shown.push_back(row.handle);
        return shown;
    };
    ASSERT_TRUE(WaitFor([&] { return handles() == expected; }, 5000));
    // A read that spans a refresh meets rows not there yet, and the reader's
    // buffer then still holds an earlier column's text; only rows whose every
    // column fits the window count. None may be listed twice, and the list
    // never holds more rows than the window tree has.
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 3000) {
        const std::vector<ListRow> rows = tool.Rows();
        ASSERT_LE(rows.size(), expected.size());
        std::vector<std::string> whole;
        for (const ListRow& row : rows) {
            const bool isChild  = row.handle == expected[0] && row.text == "Reentry child";
            const bool isParent = row.handle == expected[1] && row.text == "Reentry parent";
            if (row.className == "TolvaneReentry" && (isChild || isParent))
                whole.push_back(row.handle);
        }
        for (const std::string& handle : expected)
            ASSERT_LE(std::count(whole.begin(), whole.end(), handle), 1) << handle << " twice";
        Pump(20);
    }
    EXPECT_GT(reentrySends, 4) << "the fixture's ticks did not reach the tool";
    EXPECT_TRUE(WaitFor([&] { return handles() == expected; }, 5000));
    EXPECT_TRUE(Answers(tool.Main()));
    EXPECT_TRUE(tool.WaitTick());
    reentryTool = nullptr;
    EXPECT_EQ(0, tool.Close());
}

namespace {

HWND ShownMenuOf(const Tolvane& tool) { return ToolWindow(tool.ProcessId(), {"#32768", true}); }

HWND WaitMenuOf(const Tolvane& tool)
{
    HWND menu = nullptr;
    WaitFor([&] { return (menu = ShownMenuOf(tool)) != nullptr; }, 3000);
    return menu;
}

} // namespace

// The right click puts the focus into the list; Shift+F10 then asks for the
// menu without a position.
TEST(KeyboardMenu, ShiftF10InTheListOpensTheMenuAtTheListsCorner)
{
    Tolvane tool;
    ASSERT_TRUE(tool.Start());
    const POINT inList = CentreOf(tool.List());
    RightClick(inList.x, inList.y);
    ASSERT_NE(nullptr, WaitMenuOf(tool)) << "no menu after a right click in the list";
    PressKey(VK_ESCAPE);
    ASSERT_TRUE(WaitFor([&] { return ShownMenuOf(tool) == nullptr; }, 3000));
    MoveCursor(900, 700);

    PressChord(VK_SHIFT, VK_F10);
    HWND menu = WaitMenuOf(tool);
    ASSERT_NE(nullptr, menu) << "no menu after Shift+F10";
    RECT list, shown;
    GetWindowRect(tool.List(), &list);
    GetWindowRect(menu, &shown);
    EXPECT_EQ(list.left, shown.left);
    EXPECT_EQ(list.top, shown.top);
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(WaitFor([&] { return ShownMenuOf(tool) == nullptr; }, 3000));
    EXPECT_EQ(0, tool.Close());
}

// The low four bits of a system command are the platform's own.
TEST(SystemCommand, MinimiseWithLowBitsSetHidesToTheTray)
{
    Tolvane tool;
    ASSERT_TRUE(tool.Start());
    for (WPARAM command : {(WPARAM)SC_MINIMIZE | 2, (WPARAM)SC_MINIMIZE | 0xF}) {
        SCOPED_TRACE(command);
        DWORD_PTR result = 0;
        ASSERT_TRUE(SendMessageTimeoutA(tool.Main(), WM_SYSCOMMAND, command, 0, SMTO_NORMAL, 15000,
                                        &result));
        EXPECT_EQ(1u, result);
        EXPECT_FALSE(IsWindowVisible(tool.Main()));
        EXPECT_FALSE(IsIconic(tool.Main()));
        EXPECT_EQ(nullptr, tool.Overlay());

        tool.Command(ID_MAIN_SHOW);
        EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(tool.Main()); }, 5000));
        EXPECT_NE(nullptr, tool.Overlay());
    }
    EXPECT_EQ(0, tool.Close());
}
