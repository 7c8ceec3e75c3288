// Pick and send through the real Tolvane.exe: a real click in its list arms
// the pick, the real cursor moves onto a fixture window of this process and
// presses and releases there. Checks what the fixture received, what the
// result field shows, the missing-name message box and the awaited send; and
// texts as parameters, set into and read from windows of this process, of
// notepad and of the tool itself.
#include "driver.h"

#include "core/app_state.h"
#include "core/text.h"
#include "dispatch/catalog.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace drv;

namespace {

// Fixtures lie below and right of the tool's main window (0..650 x 0..210).
constexpr RECT targetRect = {300, 300, 540, 460};
constexpr RECT otherRect  = {640, 480, 840, 600};

// The pick ring: red pixels on a circle of radius about 5 around the point,
// none at the point itself, so the window under it stays the release target.
bool RingAround(POINT at)
{
    ScreenShot shot;
    if (shot.IsRed(at.x, at.y)) return false;
    int red = 0;
    for (int dy = -6; dy <= 6; ++dy)
        for (int dx = -6; dx <= 6; ++dx)
            if (shot.IsRed(at.x + dx, at.y + dy)) ++red;
    return red >= 12;
}

bool NoRedAround(POINT at)
{
    ScreenShot shot;
    for (int dy = -6; dy <= 6; ++dy)
        for (int dx = -6; dx <= 6; ++dx)
            if (shot.IsRed(at.x + dx, at.y + dy)) return false;
    return true;
}

std::vector<Received> ReceivedOf(const RecordingWindow* window, UINT code)
{
    std::vector<Received> found;
    for (const Received& r : window->Log())
        if (r.code == code) found.push_back(r);
    return found;
}

BOOL CALLBACK CollectStaticText(HWND window, LPARAM data)
{
    if (ClassOf(window) == "Static") {
        std::string text = WindowText(window);
        if (!text.empty()) ((std::vector<std::string>*)data)->push_back(text);
    }
    return TRUE;
}

class Dispatch : public testing::Test {
protected:
    void SetUp() override
    {
        target = RecordingAt("Dispatch Target", targetRect);
        other  = RecordingAt("Dispatch Other", otherRect);
        ASSERT_TRUE(tool.Start());
    }

    void TearDown() override
    {
        fixtures.Resume();
        if (tool.Running()) {
            EXPECT_EQ(0, tool.Close());
        }
    }

    RecordingWindow* RecordingAt(const char* title, const RECT& r)
    {
        return fixtures.CreateRecording(title, WS_POPUP | WS_VISIBLE, r.left, r.top,
                                        r.right - r.left, r.bottom - r.top);
    }

    // The strip set for the next pick, and the target told how to answer,
    // with nothing recorded yet.
    void Prepare(const char* name, const char* wText, const char* lText, UINT code,
                 LRESULT answer)
    {
        ASSERT_NO_FATAL_FAILURE(Choose(name));
        tool.SetField(IDC_WPARAM, wText);
        tool.SetField(IDC_LPARAM, lText);
        target->Answer(code, answer);
        target->Clear();
    }

    POINT ListPoint() const
    {
        RECT client;
        GetClientRect(tool.List(), &client);
        POINT point = {client.right / 2, client.bottom / 2};
        ClientToScreen(tool.List(), &point);
        return point;
    }

    // A real click in the list arms the pick: the main window takes the
    // capture and the cursor changes from the arrow the list shows.
    void Arm()
    {
        ASSERT_TRUE(ArmPick(tool, &listCursor)) << "the click in the list did not arm a pick";
        // The click's own release must not end the pick it armed.
        Pump(100);
        ASSERT_EQ(tool.Main(), CaptureOf(tool)) << "the arming click's release ended the pick";
        ASSERT_EQ("", tool.Text(IDC_RESULT)) << "the arming click's release delivered the message";
        // The tool takes the capture first and sets the cross-hair right after.
        EXPECT_TRUE(WaitFor([&] { return listCursor != CurrentCursor(); }, 3000))
            << "no cross-hair while picking";
    }

    // Moves onto the point, waits for the ring there, then presses and
    // releases; returns the tick count at the release.
    DWORD PressAndRelease(POINT at) const
    {
        MoveCursor(at.x, at.y);
        EXPECT_TRUE(WaitFor([&] { return RingAround(at); }, 3000)) << "no ring at the pick point";
        LeftDown();
        const DWORD released = GetTickCount();
        LeftUp();
        return released;
    }

    // The result field is cleared first, so that WaitResult sees this pick's
    // result and not the one before it.
    void Pick(POINT at)
    {
        tool.SetField(IDC_RESULT, "");
        ASSERT_NO_FATAL_FAILURE(Arm());
        PressAndRelease(at);
    }

    std::string WaitResult(DWORD timeoutMs = 10000) const
    {
        std::string text;
        WaitFor(
            [&] {
                text = tool.Text(IDC_RESULT);
                return !text.empty();
            },
            timeoutMs);
        return text;
    }

    bool Lists(HWND window) const
    {
        std::vector<ListRow> rows = tool.Rows();
        return !rows.empty() && rows[0].handle == HandleText(window);
    }

    // Follow mode: the list goes wherever the cursor goes, and the ring is gone.
    void ExpectFollowsCursor(POINT pickPoint) const
    {
        EXPECT_EQ(nullptr, CaptureOf(tool));
        EXPECT_TRUE(WaitFor([&] { return NoRedAround(pickPoint); }, 3000)) << "the ring stayed";
        const POINT there = Centre(otherRect);
        MoveCursor(there.x, there.y);
        EXPECT_TRUE(WaitFor([&] { return Lists(other->hwnd); }, 5000))
            << "the list does not follow the cursor after the pick";
    }

    void Choose(const char* name) const
    {
        tool.SelectMessage(name);
        ASSERT_EQ(name, tool.Text(IDC_MSG));
    }

    FixtureThread fixtures;
    RecordingWindow* target = nullptr;
    RecordingWindow* other  = nullptr;
    Tolvane tool;
    HCURSOR listCursor = nullptr;
};

// The result field shows the target's answer as signed decimal.
struct SendCase {
    const char* name;
    const char* wText;
    const char* lText;
    int32_t answer;
    uint32_t code;
    uint32_t wParam;
    uint32_t lParam;
};

static const SendCase sendCases[] = {
    // name               wParam        lParam         answer      code    wParam      lParam
    {"WM_APP",           "0x10",       "010",         1234,       0x8000, 16,         8},
    {"WM_GETTEXTLENGTH", "-1",         "0xFFFFFFFF",  -5,         0x000E, 0xFFFFFFFF, 0x7FFFFFFF},
    {"WM_KEYLAST",       "2147483648", "-2147483649", INT32_MIN,  0x0109, 0x7FFFFFFF, 0x80000000},
    {"WM_MOUSELAST",     "0X1f",       "08",          INT32_MAX,  0x020D, 31,         0},
    {"WM_NULL",          "  12xyz",    "",            0,          0x0000, 12,         0},
};

} // namespace

TEST_F(Dispatch, SendDeliversTheTypedNumbersAndShowsTheTargetsResult)
{
    for (const SendCase& c : sendCases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.wText << " " << c.lText);
        ASSERT_NO_FATAL_FAILURE(Prepare(c.name, c.wText, c.lText, c.code, c.answer));

        const POINT at = Centre(targetRect);
        ASSERT_NO_FATAL_FAILURE(Pick(at));
        EXPECT_EQ(std::to_string(c.answer), WaitResult());
        EXPECT_TRUE(WaitFor([&] { return listCursor == CurrentCursor(); }, 3000))
            << "the arrow did not come back";

        std::vector<Received> got = ReceivedOf(target, c.code);
        ASSERT_EQ(1u, got.size());
        EXPECT_EQ(c.wParam, (uint32_t)got[0].wParam);
        EXPECT_EQ(c.lParam, (uint32_t)got[0].lParam);
        ExpectFollowsCursor(at);
    }
}

// WM_GETTEXT carries a pointer, so the platform delivers it only by a
// synchronous send; the tool's own ticks send it too, but with a 260 buffer.
TEST_F(Dispatch, PointerMessageIsSentSynchronouslyToo)
{
    ASSERT_NO_FATAL_FAILURE(Prepare("WM_GETTEXT", "0", "0", WM_GETTEXT, 7));

    const POINT at = Centre(targetRect);
    ASSERT_NO_FATAL_FAILURE(Pick(at));
    EXPECT_EQ("7", WaitResult());
    int userSends = 0;
    for (const Received& r : ReceivedOf(target, WM_GETTEXT))
        if (r.wParam == 0) ++userSends;
    EXPECT_EQ(1, userSends);
    ExpectFollowsCursor(at);
}

// The keys that keep what is shown while the list follows the cursor change
// nothing in a pick: with Shift held, the ticks list the window under the
// ring, and the release delivers to it.
TEST_F(Dispatch, PickWithShiftHeldListsAndDeliversToTheWindowUnderTheRing)
{
    ASSERT_NO_FATAL_FAILURE(Prepare("WM_APP", "1", "2", WM_APP, 42));
    tool.SetField(IDC_RESULT, "");
    ASSERT_NO_FATAL_FAILURE(Arm());
    HeldKey shift(VK_SHIFT);
    ASSERT_TRUE(shift.Down());

    const POINT at = Centre(targetRect);
    MoveCursor(at.x, at.y);
    EXPECT_TRUE(WaitFor([&] { return Lists(target->hwnd); }, 3000))
        << "the ticks of the pick did not inspect the pick point";
    PressAndRelease(at);
    EXPECT_EQ("42", WaitResult());
    EXPECT_TRUE(shift.Down()) << "Shift was let go during the pick";
    shift.Release();
    std::vector<Received> got = ReceivedOf(target, WM_APP);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(1u, got[0].wParam);
    EXPECT_EQ(2, got[0].lParam);
}

TEST_F(Dispatch, PostShowsOneAndTheTargetReceivesThePostedMessage)
{
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(tool.Control(IDC_POST), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
    ASSERT_TRUE(tool.Sync());
    ASSERT_EQ(BST_CHECKED, SendMessageA(tool.Control(IDC_POST), BM_GETCHECK, 0, 0));
    ASSERT_EQ(BST_UNCHECKED, SendMessageA(tool.Control(IDC_SEND), BM_GETCHECK, 0, 0));

    ASSERT_NO_FATAL_FAILURE(Prepare("WM_APP", "5", "-0x10", WM_APP, 99));

    const POINT at = Centre(targetRect);
    ASSERT_NO_FATAL_FAILURE(Pick(at));
    EXPECT_EQ("1", WaitResult());
    ASSERT_TRUE(WaitFor([&] { return target->Got(WM_APP); }, 3000));
    Pump(200);
    std::vector<Received> got = ReceivedOf(target, WM_APP);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(5u, got[0].wParam);
    EXPECT_EQ(-16, got[0].lParam);
    ExpectFollowsCursor(at);
}

TEST_F(Dispatch, NoNameShowsTheMessageBoxDeliversNothingThenFollows)
{
    ASSERT_EQ("", tool.Text(IDC_MSG));
    tool.SetField(IDC_WPARAM, "0x1234567");
    tool.SetField(IDC_LPARAM, "0x7654321");
    target->Clear();

    const POINT at = Centre(targetRect);
    ASSERT_NO_FATAL_FAILURE(Pick(at));
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = MessageBoxOf(tool)) != nullptr; }, 5000));
    EXPECT_EQ(tool.Main(), GetWindow(box, GW_OWNER));
    EXPECT_EQ("メッセージ", WindowText(box));
    std::vector<std::string> texts;
    EnumChildWindows(box, CollectStaticText, (LPARAM)&texts);
    EXPECT_EQ(std::vector<std::string>{"MSGコードエラー"}, texts);
    EXPECT_EQ("", tool.Text(IDC_RESULT));

    PressKey(VK_RETURN);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(box); }, 3000)) << "Enter did not close the box";
    EXPECT_EQ("", tool.Text(IDC_RESULT));
    for (const Received& r : target->Log())
        EXPECT_FALSE(r.wParam == 0x1234567 && r.lParam == 0x7654321) << "code " << r.code;
    ExpectFollowsCursor(at);
}

// The list view answers WM_GETDLGCODE with its own constant, which neither the
// main window (0) nor the strip's edit and combo controls give.
TEST_F(Dispatch, ReleaseOverTheOwnListDeliversToTheListView)
{
    DWORD_PTR listCode = 0, mainCode = 0, editCode = 0;
    SendMessageTimeoutA(tool.List(), WM_GETDLGCODE, 0, 0, SMTO_ABORTIFHUNG, 2000, &listCode);
    SendMessageTimeoutA(tool.Main(), WM_GETDLGCODE, 0, 0, SMTO_ABORTIFHUNG, 2000, &mainCode);
    SendMessageTimeoutA(tool.Control(IDC_WPARAM), WM_GETDLGCODE, 0, 0, SMTO_ABORTIFHUNG, 2000,
                        &editCode);
    ASSERT_NE(0u, listCode);
    ASSERT_NE(listCode, mainCode);
    ASSERT_NE(listCode, editCode);

    ASSERT_NO_FATAL_FAILURE(Choose("WM_GETDLGCODE"));
    ASSERT_NO_FATAL_FAILURE(Arm());
    POINT at = ListPoint();
    at.x += 40;
    at.y += 10;
    PressAndRelease(at);
    EXPECT_EQ(std::to_string((int)listCode), WaitResult());
    ExpectFollowsCursor(at);
}

TEST_F(Dispatch, HungTargetShowsTimeoutAndTheToolStaysResponsive)
{
    ASSERT_NO_FATAL_FAILURE(Choose("WM_NULL"));
    const POINT at = Centre(targetRect);
    ASSERT_NO_FATAL_FAILURE(Arm());
    fixtures.Hang();
    const DWORD released = PressAndRelease(at);
    EXPECT_EQ("タイムアウト", WaitResult(30000));
    printf("[ measured ] hung target: send abandoned after %lu ms\n", GetTickCount() - released);
    EXPECT_TRUE(tool.Sync(2000));
    EXPECT_TRUE(tool.WaitTick(3000));

    // A hung window does not repaint what the ring covered, so the screen is
    // checked only once its thread runs again.
    fixtures.Resume();
    ExpectFollowsCursor(at);
}

namespace {

constexpr DWORD slowMs = 6500;
LONG slowAnswered;

// Answers WM_APP after pumping its messages for slowMs: slow, never hung.
LRESULT CALLBACK SlowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_APP) return DefWindowProcA(window, message, wParam, lParam);
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < slowMs) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    InterlockedExchange(&slowAnswered, 1);
    return 4321;
}

// A window created after the tool would lie above its topmost overlay on the
// X display (Wine leaves a caption-less popup that was never activated to X
// unmanaged, above every window the window manager stacks), hiding the ring.
class SlowTarget : public Dispatch {
protected:
    void SetUp() override
    {
        RegisterFixtureClass("TolvaneSlowFixture", SlowProc);
        slow = fixtures.Create("TolvaneSlowFixture", "Slow", WS_POPUP | WS_VISIBLE, slowRect.left,
                               slowRect.top, slowRect.right - slowRect.left,
                               slowRect.bottom - slowRect.top);
        ASSERT_NE(nullptr, slow);
        Dispatch::SetUp();
    }

    static constexpr RECT slowRect = {300, 480, 540, 600};
    HWND slow = nullptr;
};

} // namespace

TEST_F(SlowTarget, PumpingTargetThatAnswersLateStillDeliversItsResult)
{
    ASSERT_NO_FATAL_FAILURE(Choose("WM_APP"));
    const POINT at = Centre(slowRect);
    ASSERT_NO_FATAL_FAILURE(Arm());
    const DWORD released    = PressAndRelease(at);
    const std::string shown = WaitResult(30000);
    printf("[ measured ] target pumping for %lu ms: result \"%s\" after %lu ms\n", slowMs,
           shown.c_str(), GetTickCount() - released);
    EXPECT_EQ("4321", shown);
    EXPECT_TRUE(WaitFor([] { return slowAnswered != 0; }, 10000));
    ExpectFollowsCursor(at);
}

namespace {

const char modalTitle[] = "Tolvane Modal";
LONG modalAnswered;

// Answers WM_APP, and WM_SETTEXT of the text "modal", only once the message
// box it opens is closed: meanwhile its thread pumps in the box's modal loop,
// so it is never hung.
LRESULT CALLBACK ModalProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool modalText = message == WM_SETTEXT && lParam && strcmp((const char*)lParam, "modal") == 0;
    if (message != WM_APP && !modalText) return DefWindowProcA(window, message, wParam, lParam);
    MessageBoxA(window, "A modal loop", modalTitle, MB_OK);
    InterlockedExchange(&modalAnswered, 1);
    return 4321;
}

// Created before the tool, as the slow target is, so that the ring shows.
class ModalTarget : public Dispatch {
protected:
    void SetUp() override
    {
        InterlockedExchange(&modalAnswered, 0);
        RegisterFixtureClass("TolvaneModalFixture", ModalProc);
        modal = fixtures.Create("TolvaneModalFixture", "Modal", WS_POPUP | WS_VISIBLE,
                                modalRect.left, modalRect.top, modalRect.right - modalRect.left,
                                modalRect.bottom - modalRect.top);
        ASSERT_NE(nullptr, modal);
        Dispatch::SetUp();
    }

    // A box left open would keep the fixture thread in its loop.
    void TearDown() override
    {
        CloseBox();
        WaitFor([] { return modalAnswered != 0; }, 5000);
        Dispatch::TearDown();
    }

    static HWND Box() { return FindWindowA("#32770", modalTitle); }
    static void CloseBox()
    {
        if (HWND box = Box()) PostMessageA(box, WM_COMMAND, IDOK, 0);
    }

    static constexpr RECT modalRect = {300, 480, 540, 600};
    HWND modal                      = nullptr;
};

} // namespace

// A value goes by the asynchronous send, a text by a send from a thread of
// the tool's own; the user abandons either the same way.
struct ModalCase {
    const char* name;
    const char* wText;
    const char* lText;
};

// clang-format off
const ModalCase modalCases[] = {
    {"WM_APP",     "0", "0"        },
    {"WM_SETTEXT", "0", "\"modal\""},
};
// clang-format on

void PrintTo(const ModalCase& c, std::ostream* out) { *out << c.name << " " << c.lText; }

class ModalSend : public ModalTarget, public testing::WithParamInterface<ModalCase> {};

INSTANTIATE_TEST_SUITE_P(ValueAndText, ModalSend, testing::ValuesIn(modalCases),
                         [](const testing::TestParamInfo<ModalCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_P(ModalSend, EscAbandonsTheSendAndTheLateAnswerChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(Choose(GetParam().name));
    tool.SetField(IDC_WPARAM, GetParam().wText);
    tool.SetField(IDC_LPARAM, GetParam().lText);
    const POINT at = Centre(modalRect);
    ASSERT_NO_FATAL_FAILURE(Arm());
    const DWORD released = PressAndRelease(at);
    ASSERT_TRUE(WaitFor([] { return Box() != nullptr; }, 10000)) << "the target opened no box";

    // Waiting for the answer, the tool answers other programs at once but
    // takes no posted message: no tick rewrites the status text.
    EXPECT_EQ("", tool.Text(IDC_RESULT));
    const DWORD sent  = GetTickCount();
    DWORD_PTR ignored = 0;
    EXPECT_TRUE(SendMessageTimeoutA(tool.Main(), WM_NULL, 0, 0, SMTO_NORMAL, 1000, &ignored))
        << "the waiting tool did not answer WM_NULL within 1 s";
    printf("[ measured ] WM_NULL answered by the waiting tool in %lu ms\n", GetTickCount() - sent);
    SendMessageTimeoutA(tool.StatusBar(), WM_SETTEXT, 0, (LPARAM) "", SMTO_NORMAL, 1000, &ignored);
    Pump(600);
    EXPECT_EQ("", tool.StatusText()) << "the tool ticked while the send waited";

    // The box took the foreground. The system brings the tool back (as on
    // Alt+Tab: the activation reaches the waiting tool as sent messages; a
    // click on it would wait in its queue with the other input), and the
    // user presses Esc.
    SetForegroundWindow(tool.Main());
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == tool.Main(); }, 3000));
    const DWORD pressed = GetTickCount();
    PressKey(VK_ESCAPE);
    EXPECT_EQ("タイムアウト", WaitResult(3000));
    printf("[ measured ] send abandoned %lu ms after Esc, %lu ms after the pick\n",
           GetTickCount() - pressed, GetTickCount() - released);
    EXPECT_TRUE(tool.WaitTick(3000)) << "no tick after the send was abandoned";
    EXPECT_EQ(0, modalAnswered) << "the target left its loop by itself";

    CloseBox();
    ASSERT_TRUE(WaitFor([] { return modalAnswered != 0; }, 5000));
    ASSERT_TRUE(tool.Sync());
    EXPECT_EQ("タイムアウト", tool.Text(IDC_RESULT)) << "the late answer was shown";
    ExpectFollowsCursor(at);

    // The next send waits for its own answer only.
    ASSERT_NO_FATAL_FAILURE(Prepare("WM_APP", "0", "0", WM_APP, 77));
    ASSERT_NO_FATAL_FAILURE(Pick(Centre(targetRect)));
    EXPECT_EQ("77", WaitResult());
}

// Any Esc key-down during the wait abandons the send, also one shorter than
// the tool's polling and behind other keys pressed first.
TEST_F(ModalTarget, EscAbandonsTheSendWhateverKeysCameBeforeIt)
{
    struct KeysCase {
        const char* name;
        std::vector<WORD> first;
    };
    const KeysCase cases[] = {
        {"Shift", {VK_SHIFT}},
        {"a letter", {'A'}},
        {"Ctrl, then Shift", {VK_CONTROL, VK_SHIFT}},
    };
    ASSERT_NO_FATAL_FAILURE(Choose("WM_APP"));
    for (const KeysCase& c : cases) {
        SCOPED_TRACE(c.name);
        InterlockedExchange(&modalAnswered, 0);
        ASSERT_NO_FATAL_FAILURE(Pick(Centre(modalRect)));
        ASSERT_TRUE(WaitFor([] { return Box() != nullptr; }, 10000)) << "the target opened no box";
        SetForegroundWindow(tool.Main());
        ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == tool.Main(); }, 3000));
        for (WORD vk : c.first) PressKey(vk);
        PressKey(VK_ESCAPE); // pressed and released at once
        EXPECT_EQ("タイムアウト", WaitResult(3000));
        CloseBox();
        ASSERT_TRUE(WaitFor([] { return modalAnswered != 0; }, 5000));
        ASSERT_TRUE(tool.Sync());
        if (HasFailure()) return;
    }
}

// While a send waits the tool answers other programs, but mouse input sent
// meanwhile starts no second pick: nothing goes to another window, and the
// first send shows its own answer.
TEST_F(ModalTarget, SentMouseInputDuringAWaitStartsNoSecondSend)
{
    ASSERT_NO_FATAL_FAILURE(Prepare("WM_APP", "0", "0", WM_APP, 77));
    ASSERT_NO_FATAL_FAILURE(Pick(Centre(modalRect)));
    ASSERT_TRUE(WaitFor([] { return Box() != nullptr; }, 10000)) << "the target opened no box";
    POINT inList = CentreOf(tool.List()), there = Centre(targetRect);
    ScreenToClient(tool.List(), &inList);
    ScreenToClient(tool.Main(), &there);
    Send(tool.List(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inList.x, inList.y));
    Send(tool.List(), WM_LBUTTONUP, 0, MAKELPARAM(inList.x, inList.y));
    Send(tool.Main(), WM_LBUTTONUP, 0, MAKELPARAM(there.x, there.y));
    EXPECT_EQ("", tool.Text(IDC_RESULT));
    CloseBox();
    EXPECT_EQ("4321", WaitResult());
    EXPECT_TRUE(ReceivedOf(target, WM_APP).empty()) << "a second send went out during the wait";
}

// A close while a send waits, by the value send or by the thread of a text,
// ends the tool though the target never answers: with exit code 0 and no
// tray icon left.
struct CloseCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    const char* send;
    const char* lText;
};

// clang-format off
const CloseCase closeCases[] = {
    {"CloseDuringAValueSend",      WM_CLOSE,   0,       "WM_APP",     "0"        },
    {"ExitCommandDuringATextSend", WM_COMMAND, ID_EXIT, "WM_SETTEXT", "\"modal\""},
};
// clang-format on

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class CloseWhileWaiting : public ModalTarget, public testing::WithParamInterface<CloseCase> {};

INSTANTIATE_TEST_SUITE_P(Close, CloseWhileWaiting, testing::ValuesIn(closeCases),
                         [](const testing::TestParamInfo<CloseCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_P(CloseWhileWaiting, EndsTheToolWithExitCode0AndNoTrayIcon)
{
    const CloseCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Prepare(c.send, "0", c.lText, WM_APP, 0));
    ASSERT_NO_FATAL_FAILURE(Pick(Centre(modalRect)));
    ASSERT_TRUE(WaitFor([] { return Box() != nullptr; }, 10000)) << "the target opened no box";
    const int trays = TrayIconCount();
    Send(tool.Main(), c.message, c.wParam);
    EXPECT_EQ(0, tool.WaitExit(5000)) << "the tool did not end while the target kept the send";
    EXPECT_TRUE(WaitFor([&] { return TrayIconCount() == trays - 1; }, 3000))
        << "the tray icon stayed";
    EXPECT_EQ(0, modalAnswered) << "the target answered, which ended the wait";
}

// Each send abandoned while its target keeps it holds a thread of the tool's
// until the target answers; what each costs the tool, with texts (each send
// its own thread) to a target that answers none of them while this runs.
// Under Wine a thread takes about 1.2 MB besides its stack, and its stack is
// never smaller than 1 MB: a thread of the exe's default 2 MB stack takes
// about 3.3 MB.
TEST_F(ModalTarget, PendingTextSendsEachCostTheToolLittle)
{
    constexpr int PENDING = 20;
    ASSERT_NO_FATAL_FAILURE(Prepare("WM_SETTEXT", "0", "\"modal\"", WM_APP, 0));
    const AddressSpace before = AddressSpaceOf(tool.Process());
    for (int i = 0; i < PENDING; ++i) {
        SCOPED_TRACE(testing::Message() << "send " << i + 1);
        ASSERT_NO_FATAL_FAILURE(Pick(Centre(modalRect)));
        Pump(200);
        SetForegroundWindow(tool.Main());
        ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == tool.Main(); }, 3000));
        PressKey(VK_ESCAPE);
        ASSERT_EQ("タイムアウト", WaitResult(3000));
    }
    const AddressSpace after = AddressSpaceOf(tool.Process());
    const double MB          = 1 << 20;
    const double committed   = (after.committed - before.committed) / MB / PENDING;
    const double reserved    = (after.reserved - before.reserved) / MB / PENDING;
    printf("[ measured ] %d pending text sends: committed %.1f -> %.1f MB (%.2f MB each), "
           "reserved %.1f -> %.1f MB (%.2f MB each)\n",
           PENDING, before.committed / MB, after.committed / MB, committed, before.reserved / MB,
           after.reserved / MB, reserved);
    EXPECT_EQ(0, modalAnswered) << "the target answered, which ended the sends";
    EXPECT_LT(committed, 2.75) << "a pending send keeps a large stack";
    // Each send opened a box of its own, one inside the other.
    for (int i = 0; i < 2 * PENDING && Box(); ++i) {
        CloseBox();
        Pump(100);
    }
}

// --- texts as parameters ---------------------------------------------------

namespace {

// Outside code page 932 as well as inside it: a text that reaches a window
// through any code page shows as something else.
const wchar_t* const unicodeText = L"Tolvane ✓ 한국어";
const std::wstring quotedUnicode = std::wstring(L"\"") + unicodeText + L"\"";

// Beside the targets of Dispatch: a Unicode recording window, a Unicode edit,
// both of this process, and the place notepad is put. The windows are created
// before the tool, as Dispatch's are, so that its overlay lies above them. The
// edit is the child of a recording popup: as a popup of its own it lay above
// the overlay on the X display, and the ring did not show over it.
constexpr RECT recorderRect = {300, 480, 540, 600};
constexpr RECT editRect     = {40, 300, 280, 460};
constexpr RECT notepadRect  = {580, 230, 1000, 460};

class Texts : public Dispatch {
protected:
    void SetUp() override
    {
        recorder = fixtures.CreateUnicodeRecording(
            L"Texts Recorder", WS_POPUP | WS_VISIBLE, recorderRect.left, recorderRect.top,
            recorderRect.right - recorderRect.left, recorderRect.bottom - recorderRect.top);
        const int width = editRect.right - editRect.left, height = editRect.bottom - editRect.top;
        RecordingWindow* host = fixtures.CreateUnicodeRecording(
            L"Edit host", WS_POPUP | WS_VISIBLE, editRect.left, editRect.top, width, height);
        fixtures.Run([&] {
            edit = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, width,
                                   height, host->hwnd, nullptr, GetModuleHandleA(nullptr), nullptr);
        });
        ASSERT_NE(nullptr, edit);
        Dispatch::SetUp();
    }

    void PrepareText(const char* name, bool post, const wchar_t* wText, const wchar_t* lText)
    {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(tool.Control(post ? IDC_POST : IDC_SEND), BM_CLICK, 0, 0,
                            SMTO_ABORTIFHUNG, 2000, &ignored);
        ASSERT_NO_FATAL_FAILURE(Choose(name));
        tool.SetField(IDC_WPARAM, wText);
        tool.SetField(IDC_LPARAM, lText);
        ASSERT_EQ(lText, tool.WideText(IDC_LPARAM)) << "the field does not hold the text typed";
        recorder->Clear();
    }

    std::wstring WaitWideResult(DWORD timeoutMs = 10000) const
    {
        std::wstring text;
        WaitFor(
            [&] {
                text = tool.WideText(IDC_RESULT);
                return !text.empty();
            },
            timeoutMs);
        return text;
    }

    // The pick point on the tool's own list, away from its first row.
    POINT OwnListPoint() const
    {
        POINT at = ListPoint();
        return {at.x + 40, at.y + 10};
    }

    RecordingWindow* recorder = nullptr;
    HWND edit                 = nullptr;
};

std::string BytesOf(const std::wstring& text)
{
    return std::string((const char*)text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

// The messages of the code that the recorder received, leaving out the
// tool's own reads of its text.
std::vector<Received> Delivered(const RecordingWindow* window, UINT code)
{
    std::vector<Received> found;
    for (const Received& r : window->Log())
        // The tool's own ticks read every listed window's text, with a buffer
        // of FIELD_LEN units.
        if (r.code == code && !(code == WM_GETTEXT && r.wParam == FIELD_LEN)) found.push_back(r);
    return found;
}

} // namespace

// The text lands in another program's window exactly as typed, and WM_GETTEXT
// shows what the window holds, cut to the buffer the target was given and
// to what the result field holds (never half of a surrogate pair).
TEST_F(Texts, SetAndReadTheTextOfAnotherProgramsWindows)
{
    Notepad notepad;
    ASSERT_TRUE(notepad.Start(notepadRect)) << "notepad.exe did not start";

    // 301 units: the result field's 259 end right after the first half of a pair.
    std::wstring longText = L"x";
    for (int i = 0; i < 150; ++i) longText += L"\U0001D11E";
    std::wstring longShown = L"301 \"x";
    for (int i = 0; i < 126; ++i) longShown += L"\U0001D11E";

    struct TextCase {
        const char* what;
        HWND window;
        const wchar_t* preset; // the window's text before the pick, or none
        const char* name;
        const wchar_t* wText;
        std::wstring lText;
        std::wstring shown;
        std::wstring held; // the window's text after the pick
    };
    // One after the other: each read finds the text the case before it set.
    // clang-format off
    const TextCase cases[] = {
        // what                  window        preset            message       wParam    lParam         result field            held after
        {"set, this process",    edit,         L"",              "WM_SETTEXT", L"0",     quotedUnicode, L"1",                   unicodeText},
        {"read, this process",   edit,         nullptr,          "WM_GETTEXT", L"260",   L"\"\"",       L"13 " + quotedUnicode, unicodeText},
        {"read, cut to 4",       edit,         nullptr,          "WM_GETTEXT", L"4",     L"\"\"",       L"3 \"Tol\"",           unicodeText},
        {"read, largest buffer", edit,         nullptr,          "WM_GETTEXT", L"32767", L"\"\"",       L"13 " + quotedUnicode, unicodeText},
        {"read, cut to field",   edit,         longText.c_str(), "WM_GETTEXT", L"1000",  L"\"\"",       longShown,              longText},
        {"set, notepad",         notepad.edit, L"",              "WM_SETTEXT", L"0",     quotedUnicode, L"1",                   unicodeText},
        {"read, notepad",        notepad.edit, nullptr,          "WM_GETTEXT", L"260",   L"\"\"",       L"13 " + quotedUnicode, unicodeText},
        {"read, notepad, cut",   notepad.edit, nullptr,          "WM_GETTEXT", L"4",     L"\"\"",       L"3 \"Tol\"",           unicodeText},
    };
    // clang-format on
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.preset) SendMessageW(c.window, WM_SETTEXT, 0, (LPARAM)c.preset);
        ASSERT_NO_FATAL_FAILURE(PrepareText(c.name, false, c.wText, c.lText.c_str()));
        ASSERT_NO_FATAL_FAILURE(Pick(CentreOf(c.window)));
        EXPECT_EQ(c.shown, WaitWideResult());
        EXPECT_EQ(c.held, WideWindowText(c.window));
    }
}

// The recorder copies what it receives before it answers: the text, or the
// WM_COPYDATA record, exactly as typed, escapes resolved.
TEST_F(Texts, RecordingWindowReceivesExactlyTheTextTyped)
{
    struct ReceivedCase {
        const char* what;
        const char* name;
        const wchar_t* wText;
        const wchar_t* lText;
        LRESULT answer;
        WPARAM wParam; // 0 for WM_COPYDATA: the tool's main window instead
        std::wstring text;
    };
    // clang-format off
    const ReceivedCase cases[] = {
        {"setting name",            "WM_SETTINGCHANGE", L"0x2F", quotedUnicode.c_str(),          7,  0x2F, unicodeText},
        {"section name",            "WM_WININICHANGE",  L"0",    L"\"intl\"",                    0,  0,    L"intl"},
        {"device name",             "WM_DEVMODECHANGE", L"0",    L"\"Printer ✓\"",               -3, 0,    L"Printer ✓"},
        {"escapes",                 "WM_SETTEXT",       L"0",    L"\"a\\\"b\\\\c\\td\\re\\nf\"", 1,  0,    L"a\"b\\c\td\re\nf"},
        {"other backslashes, open", "WM_SETTEXT",       L"0",    L"\"C:\\Windows\\x41\\",        1,  0,    L"C:\\Windows\\x41\\"},
        {"no closing quote",        "WM_SETTEXT",       L"0",    L"\"open ended ",               1,  0,    L"open ended "},
        {"after the closing quote", "WM_SETTEXT",       L"0",    L"\"done\" 12",                 1,  0,    L"done"},
        {"empty",                   "WM_SETTEXT",       L"0",    L"\"\"",                        1,  0,    L""},
        {"copy data",               "WM_COPYDATA",      L"5",    quotedUnicode.c_str(),          1,  0,    unicodeText},
        {"copy data, empty",        "WM_COPYDATA",      L"0",    L"\"",                          0,  0,    L""},
    };
    // clang-format on
    for (const ReceivedCase& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t code = 0;
        ASSERT_TRUE(LookupMessage(c.name, &code));
        recorder->Answer(code, c.answer);
        ASSERT_NO_FATAL_FAILURE(PrepareText(c.name, false, c.wText, c.lText));
        ASSERT_NO_FATAL_FAILURE(Pick(Centre(recorderRect)));
        EXPECT_EQ(std::to_wstring(c.answer), WaitWideResult());

        const std::vector<Received> got = Delivered(recorder, code);
        ASSERT_EQ(1u, got.size());
        if (code != WM_COPYDATA) {
            EXPECT_EQ(c.wParam, got[0].wParam);
            EXPECT_EQ(c.text, got[0].text);
            continue;
        }
        EXPECT_EQ((WPARAM)tool.Main(), got[0].wParam);
        EXPECT_EQ(0u, got[0].copyTag);
        EXPECT_EQ(BytesOf(c.text), got[0].copyBytes);
    }
}

// Refused before anything is sent, or by the platform: the result field shows
// the error and the recorder receives nothing.
TEST_F(Texts, TextWhereNoneIsCarriedIsRefusedAndNothingDelivered)
{
    struct RefusedCase {
        const char* what;
        const char* name;
        bool post;
        const wchar_t* wText;
        const wchar_t* lText;
        const wchar_t* shown;
    };
    // More than a parameter field holds (259 units): nothing of it is sent.
    static const std::wstring overlongText = L"\"" + std::wstring(300, L'x') + L"\"";
    // clang-format off
    static const RefusedCase cases[] = {
        {"value message",               "WM_APP",           false, L"0",        L"\"text\"",          L"送信エラー 87"},
        {"address not carried",         "WM_GETMINMAXINFO", false, L"0",        L"\"text\"",          L"送信エラー 87"},
        {"text in wParam",              "WM_SETTEXT",       false, L"\"text\"", L"0",                 L"送信エラー 87"},
        {"buffer of 0",                 "WM_GETTEXT",       false, L"0",        L"\"\"",              L"送信エラー 87"},
        {"buffer of 32768",             "WM_GETTEXT",       false, L"32768",    L"\"\"",              L"送信エラー 87"},
        {"buffer of 40000",             "WM_GETTEXT",       false, L"40000",    L"\"\"",              L"送信エラー 87"},
        {"buffer of -1",                "WM_GETTEXT",       false, L"-1",       L"\"\"",              L"送信エラー 87"},
        {"posted text",                 "WM_SETTEXT",       true,  L"0",        L"\"text\"",          L"送信エラー 1159"},
        {"posted buffer",               "WM_GETTEXT",       true,  L"100",      L"\"\"",              L"送信エラー 1159"},
        {"posted record",               "WM_COPYDATA",      true,  L"0",        L"\"text\"",          L"送信エラー 1159"},
        {"posted text to a value one",  "WM_APP",           true,  L"0",        L"\"text\"",          L"送信エラー 87"},
        {"text longer than the field",  "WM_SETTEXT",       false, L"0",        overlongText.c_str(), L"送信エラー 122"},
        {"text longer than its buffer", "WM_GETTEXT",       false, L"4",        L"\"four\"",          L"送信エラー 122"},
    };
    // clang-format on
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t code = 0;
        ASSERT_TRUE(LookupMessage(c.name, &code));
        ASSERT_NO_FATAL_FAILURE(PrepareText(c.name, c.post, c.wText, c.lText));
        ASSERT_NO_FATAL_FAILURE(Pick(Centre(recorderRect)));
        EXPECT_EQ(c.shown, WaitWideResult());
        // A message posted before this would be handled by now.
        fixtures.Run([] {});
        EXPECT_EQ(0u, Delivered(recorder, code).size());
        EXPECT_TRUE(tool.Sync());
    }
}

// The tool's own windows take texts from its own buffers: its list keeps the
// text set, gives it back, and leaves a buffer it does not write as typed.
TEST_F(Texts, OwnListTakesAndGivesTexts)
{
    struct OwnCase {
        const char* name;
        const wchar_t* wText;
        std::wstring lText;
        std::wstring shown;
    };
    const OwnCase cases[] = {
        {"WM_SETTEXT", L"0", quotedUnicode, L"1"},
        {"WM_GETTEXT", L"260", L"\"\"", L"13 " + quotedUnicode},
        {"WM_GETTEXT", L"4", L"\"\"", L"3 \"Tol\""},
        {"WM_ASKCBFORMATNAME", L"260", L"\"as typed\"", L"0 \"as typed\""},
        {"WM_COPYDATA", L"0", L"\"data\"", L"0"},
    };
    for (const OwnCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.wText);
        ASSERT_NO_FATAL_FAILURE(PrepareText(c.name, false, c.wText, c.lText.c_str()));
        tool.SetField(IDC_RESULT, "");
        ASSERT_NO_FATAL_FAILURE(Arm());
        PressAndRelease(OwnListPoint());
        EXPECT_EQ(c.shown, WaitWideResult());
        EXPECT_EQ(unicodeText, WideWindowText(tool.List()));
        EXPECT_TRUE(tool.Sync());
    }
}

// A text goes by a send of its own thread: a target that stopped answering costs the
// tool the send, never its own answers.
TEST_F(Texts, HungTargetOfATextShowsTimeoutAndTheToolStaysResponsive)
{
    ASSERT_NO_FATAL_FAILURE(PrepareText("WM_SETTEXT", false, L"0", quotedUnicode.c_str()));
    tool.SetField(IDC_RESULT, "");
    ASSERT_NO_FATAL_FAILURE(Arm());
    fixtures.Hang();
    const DWORD released = PressAndRelease(Centre(recorderRect));
    EXPECT_EQ(L"タイムアウト", WaitWideResult(30000));
    printf("[ measured ] hung target of a text: send abandoned after %lu ms\n",
           GetTickCount() - released);
    EXPECT_TRUE(tool.Sync(2000));
    EXPECT_TRUE(tool.WaitTick(3000));
    // The send's thread still waits on the hung target; the tool ends all the same.
    EXPECT_EQ(0, tool.Close());
    fixtures.Resume();
}
