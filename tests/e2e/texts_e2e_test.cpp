// What the user reads, on a system of whichever ANSI code page this case runs
// under (CTest runs every case in Japanese, English and Korean; see
// tests/CMakeLists.txt): the tool's own texts, and other programs' class names
// and texts in the list and on the clipboard. Read from outside in UTF-16,
// where the platform lets another process read them, and compared with the
// expected texts written here as UTF-16 literals, or with what the windows
// hold (GetWindowTextW, GetClassNameW).
#include "driver.h"

#include "core/app_state.h"
#include "inspect/hierarchy.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace drv;

namespace {

std::string ToAnsi(const std::wstring& text)
{
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(),
                                         (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string ansi(size, '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), (int)text.size(), &ansi[0],
                        size, nullptr, nullptr);
    return ansi;
}

std::wstring WideHandleText(HWND window)
{
    const std::string narrow = HandleText(window);
    return std::wstring(narrow.begin(), narrow.end());
}

BOOL CALLBACK CollectStaticText(HWND window, LPARAM data)
{
    if (ClassOf(window) == "Static") {
        std::wstring text = WideWindowText(window);
        if (!text.empty()) ((std::vector<std::wstring>*)data)->push_back(text);
    }
    return TRUE;
}

std::vector<std::wstring> StaticTexts(HWND box)
{
    std::vector<std::wstring> texts;
    EnumChildWindows(box, CollectStaticText, (LPARAM)&texts);
    return texts;
}

// --- the tool's own texts ---------------------------------------------------

// The fixture lies below and right of the tool's main window (0..650 x 0..210).
constexpr RECT targetRect = {300, 300, 540, 460};

class ToolTexts : public testing::Test {
protected:
    void SetUp() override
    {
        ExpectRunsInItsLocale();
        target = fixtures.CreateRecording("Texts Target", WS_POPUP | WS_VISIBLE, targetRect.left,
                                          targetRect.top, targetRect.right - targetRect.left,
                                          targetRect.bottom - targetRect.top);
        ASSERT_TRUE(tool.Start()) << "Tolvane.exe did not start";
    }

    void TearDown() override
    {
        fixtures.Resume();
        if (tool.Running()) {
            EXPECT_EQ(0, tool.Close());
        }
    }

    // A real click in the list arms the pick; a press and release on the
    // point delivers the message. Returns the result field's text, in UTF-16.
    std::wstring Pick(POINT at, DWORD timeoutMs = 10000) const
    {
        tool.SetField(IDC_RESULT, "");
        EXPECT_TRUE(ArmPick(tool)) << "the click in the list did not arm a pick";
        MoveCursor(at.x, at.y);
        Pump(150);
        LeftDown();
        LeftUp();
        std::wstring shown;
        WaitFor(
            [&] {
                shown = tool.WideText(IDC_RESULT);
                return !shown.empty();
            },
            timeoutMs);
        return shown;
    }

    std::wstring ColumnHeader(int index) const
    {
        const SIZE_T textAt = sizeof(LVCOLUMNW), textUnits = 64;
        RemoteBuffer remote(tool.Process(), textAt + textUnits * sizeof(wchar_t));
        LVCOLUMNW column  = {};
        column.mask       = LVCF_TEXT;
        column.pszText    = (wchar_t*)remote.At(textAt);
        column.cchTextMax = (int)textUnits;
        remote.Write(0, &column, sizeof column);
        if (!Send(tool.List(), LVM_GETCOLUMNW, index, (LPARAM)remote.At(0))) return L"(none)";
        wchar_t text[textUnits + 1] = {};
        remote.Read(textAt, text, textUnits * sizeof(wchar_t));
        return text;
    }

    FixtureThread fixtures;
    RecordingWindow* target = nullptr;
    Tolvane tool;
};

TEST_F(ToolTexts, StatusTextAtEveryIntervalAndColumnHeaders)
{
    const POINT at = Centre(targetRect);
    MoveCursor(at.x, at.y);
    struct Interval {
        int command;
        const wchar_t* label;
    };
    static const Interval intervals[] = {
        {1036, L"1秒"},
        {1035, L"0.5秒"},
        {1034, L"0.25秒"},
    };
    for (const Interval& interval : intervals) {
        tool.Command(interval.command);
        const std::wstring expected = WideStatusTextAt(at, interval.label);
        std::wstring shown;
        WaitFor(
            [&] {
                shown = WideWindowText(tool.StatusBar());
                return shown == expected;
            },
            4000);
        EXPECT_EQ(expected, shown);
    }

    static const wchar_t* const headers[] = {L"[?]クラス名", L"HWND", L"ウィンドウ名", L"Index"};
    for (int i = 0; i < (int)std::size(headers); ++i) EXPECT_EQ(headers[i], ColumnHeader(i));
}

TEST_F(ToolTexts, ResultFieldAfterARefusedSendAndATimeout)
{
    struct SendCase {
        const char* name;
        const char* lText;
        bool hang;
        const wchar_t* shown;
    };
    // clang-format off
    static const SendCase cases[] = {
        // message     lParam hung   result field
        {"WM_SETTEXT", "5",   false, L"送信エラー 487"},
        {"WM_NULL",    "0",   true,  L"タイムアウト"  },
    };
    // clang-format on
    for (const SendCase& c : cases) {
        SCOPED_TRACE(c.name);
        tool.SelectMessage(c.name);
        ASSERT_EQ(c.name, tool.Text(IDC_MSG));
        tool.SetField(IDC_WPARAM, "0");
        tool.SetField(IDC_LPARAM, c.lText);
        if (c.hang) fixtures.Hang();
        EXPECT_EQ(c.shown, Pick(Centre(targetRect), 30000));
        fixtures.Resume();
        ASSERT_TRUE(tool.Sync());
    }
}

TEST_F(ToolTexts, MissingMessageNameBox)
{
    ASSERT_EQ("", tool.Text(IDC_MSG));
    std::wstring shown = Pick(Centre(targetRect), 0);
    HWND box           = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = MessageBoxOf(tool)) != nullptr; }, 5000));
    EXPECT_EQ(L"メッセージ", WideWindowText(box));
    const std::vector<std::wstring> texts = StaticTexts(box);
    ASSERT_EQ(1u, texts.size());
    EXPECT_EQ(L"MSGコードエラー", texts[0]);
    EXPECT_EQ(L"", shown);
    PressKey(VK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(box); }, 3000)) << "Enter did not close the box";
}

TEST_F(ToolTexts, AboutBox)
{
    tool.Command(ID_ABOUT);
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = MessageBoxOf(tool)) != nullptr; }, 5000));
    EXPECT_EQ(L"バージョン情報", WideWindowText(box));
    const std::vector<std::wstring> texts = StaticTexts(box);
    ASSERT_EQ(1u, texts.size());
    EXPECT_EQ(L"Tolvane\nVer 2,1,2012,1002\nRelease", texts[0]);
    PressKey(VK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(box); }, 5000)) << "Enter did not close the box";
}

// --- other programs' texts --------------------------------------------------

// Windows of Unicode classes, whose texts and class names hold characters
// that no single ANSI code page holds: this process is their program.
const wchar_t WIDE_CLASS[] = L"TolvaneWide";

// 300 units with an emoji, a surrogate pair, at units 258 and 259: a cut at
// 259 units would keep only its first half.
std::wstring LongText()
{
    std::wstring text;
    while (text.size() < 258) text += L"0123456789"[text.size() % 10];
    text += L"\U0001F600";
    while (text.size() < 300) text += L'z';
    return text;
}

// The text the list shows for a window's text: 259 units at most, less one
// when the 259th is the first half of a pair.
std::wstring Shown(const std::wstring& text)
{
    std::wstring shown = text.substr(0, 259);
    if (shown.size() == 259 && shown.back() >= 0xD800 && shown.back() <= 0xDBFF) shown.pop_back();
    return shown;
}

// The same-class index as the list defines it: 0 for a top-level window,
// else the 1-based position among its root's descendants of exactly its class.
struct IndexProbe {
    HWND target;
    std::wstring className;
    int count;
    bool found;
};

BOOL CALLBACK CountClassProc(HWND child, LPARAM data)
{
    IndexProbe* probe = (IndexProbe*)data;
    if (WideClassOf(child) != probe->className) return TRUE;
    probe->count += 1;
    probe->found = child == probe->target;
    return !probe->found;
}

std::wstring SameClassIndex(HWND window)
{
    HWND root = GetAncestor(window, GA_ROOT);
    if (root == window) return L"0";
    IndexProbe probe = {window, WideClassOf(window), 0, false};
    EnumChildWindows(root, CountClassProc, (LPARAM)&probe);
    return std::to_wstring(probe.found ? probe.count : -1);
}

std::wstring ProgramName()
{
    wchar_t path[MAX_PATH];
    const std::wstring full(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
    return full.substr(full.find_last_of(L"\\/") + 1);
}

// Answers WM_GETTEXT with the length of its text but writes no terminating
// zero after it, as some programs do: only the length answered tells where
// the text ends.
const wchar_t NO_ZERO_CLASS[] = L"TolvaneNoZero";

LRESULT CALLBACK NoZeroTextProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT length = DefWindowProcW(window, WM_GETTEXTLENGTH, 0, 0);
    if (message != WM_GETTEXT || (WPARAM)length >= wParam)
        return DefWindowProcW(window, message, wParam, lParam);
    std::wstring text(length + 1, L'\0');
    DefWindowProcW(window, WM_GETTEXT, text.size(), (LPARAM)&text[0]);
    wmemcpy((wchar_t*)lParam, text.c_str(), length);
    return length;
}

enum Wide { NONE, TOP, PANEL, SMILE, CUT, PRICE, NO_ZERO, WIDE_COUNT };

struct WideWindow {
    Wide id;
    Wide parent;
    const wchar_t* className;
    const wchar_t* text; // null: LongText()
    int x, y, w, h;      // screen for the top-level window, parent client otherwise
};

// Below the tool's main window (moved to 200..840 x 0..200).
// clang-format off
const WideWindow wideWindows[] = {
    {TOP,     NONE,  WIDE_CLASS,             L"Café déjà vu üß",      0,   260, 620, 460},
    {PANEL,   TOP,   L"Tolvane한국어",        L"한국어 텍스트",         20,  20,  580, 420},
    {SMILE,   PANEL, L"Tolvane\U0001F600",   L"smile \U0001F600 emoji", 20,  20,  260, 180},
    {CUT,     PANEL, WIDE_CLASS,             nullptr,                  300, 20,  260, 380},
    {PRICE,   PANEL, WIDE_CLASS,             L"€ 100 – 日本語の値段",  20,  220, 260, 180},
    {NO_ZERO, CUT,   NO_ZERO_CLASS,          L"abc",                   10,  10,  100, 60 },
};
// clang-format on

class OtherTexts : public testing::Test {
protected:
    void SetUp() override
    {
        ExpectRunsInItsLocale();
        RegisterFixtureClass(NO_ZERO_CLASS, NoZeroTextProc);
        for (const WideWindow& entry : wideWindows) {
            RegisterFixtureClass(entry.className);
            const std::wstring text = entry.text ? entry.text : LongText();
            const DWORD style =
                WS_VISIBLE | (entry.parent == NONE ? WS_POPUP : WS_CHILD | WS_BORDER);
            HWND parent = entry.parent == NONE ? nullptr : windows[entry.parent];
            fixtures.Run([&] {
                windows[entry.id] = CreateWindowExW(0, entry.className, text.c_str(), style,
                                                    entry.x, entry.y, entry.w, entry.h, parent,
                                                    nullptr, GetModuleHandleW(nullptr), nullptr);
            });
            ASSERT_NE(nullptr, windows[entry.id]);
            ASSERT_EQ(text, WideText(windows[entry.id])) << "the fixture does not hold its text";
        }
        ASSERT_TRUE(tool.Start()) << "Tolvane.exe did not start";
        // Above the fixtures, and clear of the screen's top-left corner, where
        // Wine's stand-alone tray window sits when no taskbar runs.
        ASSERT_TRUE(SetWindowPos(tool.Main(), nullptr, 200, 0, 0, 0,
                                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    }

    void TearDown() override
    {
        if (tool.Running()) {
            EXPECT_EQ(0, tool.Close());
        }
    }

    // The window's text as this process reads it through the wide call.
    static std::wstring WideText(HWND window)
    {
        std::wstring text(1024, L'\0');
        text.resize(GetWindowTextW(window, &text[0], (int)text.size()));
        return text;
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

    // What the copy holds for the listed windows: every field as this process
    // reads the window, except the focus mark, which is the list's.
    std::wstring ExpectedCopy() const
    {
        std::wstring text =
            L"Class\tHWND\tText\tIndex\tFocus\tRect\tStyle\tExStyle\tPID\tTID\tProcess\r\n";
        for (const WideListRow& row : tool.WideRows()) {
            HWND window = (HWND)(UINT_PTR)wcstoul(row.handle.c_str(), nullptr, 16);
            RECT r;
            GetWindowRect(window, &r);
            DWORD pid       = 0;
            const DWORD tid = GetWindowThreadProcessId(window, &pid);
            wchar_t numbers[160];
            swprintf(numbers, std::size(numbers), L"%ld,%ld,%ld,%ld\t0x%08lx\t0x%08lx\t%lu\t%lu\t",
                     r.left, r.top, r.right, r.bottom, GetWindowLongW(window, GWL_STYLE),
                     GetWindowLongW(window, GWL_EXSTYLE), pid, tid);
            text += WideClassOf(window) + L"\t" + WideHandleText(window) + L"\t" +
                    Shown(WideText(window)) + L"\t" + SameClassIndex(window) + L"\t" +
                    (row.check == 2 ? L"*" : L"") + L"\t" + numbers + ProgramName() + L"\r\n";
        }
        return text;
    }

    FixtureThread fixtures;
    Tolvane tool;
    HWND windows[WIDE_COUNT] = {};
};

} // namespace

TEST_F(OtherTexts, ListAndBothClipboardFormatsHoldTheWindowsTextsInFull)
{
    ASSERT_NO_FATAL_FAILURE(Activate());
    struct PointCase {
        const char* name;
        Wide at;
        std::vector<Wide> rows; // top row first
    };
    // clang-format off
    const PointCase cases[] = {
        {"emoji, Korean, accents", SMILE,   {SMILE,   PANEL, TOP}},
        {"cut before a pair",      CUT,     {CUT,     PANEL, TOP}},
        {"euro, dash, Japanese",   PRICE,   {PRICE,   PANEL, TOP}},
        {"no terminating zero",    NO_ZERO, {NO_ZERO, CUT,   PANEL, TOP}},
    };
    // clang-format on
    for (const PointCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<HWND> listed;
        for (Wide id : c.rows) listed.push_back(windows[id]);
        ASSERT_NO_FATAL_FAILURE(Show(CentreOf(windows[c.at]), listed));

        const std::vector<WideListRow> rows = tool.WideRows();
        ASSERT_EQ(listed.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "row " << i + 1);
            EXPECT_EQ(WideClassOf(listed[i]), rows[i].className);
            EXPECT_EQ(Shown(WideText(listed[i])), rows[i].text);
            EXPECT_EQ(SameClassIndex(listed[i]), rows[i].index);
        }
        if (c.at == CUT) {
            EXPECT_EQ(LongText().substr(0, 258), rows[0].text) << "the emoji is cut whole";
        }

        // A tick may change the focus mark between the key and the reading;
        // then the copy is made again.
        std::wstring expected, copied;
        for (int attempt = 1; attempt <= 3; ++attempt) {
            const std::wstring before = ExpectedCopy();
            ASSERT_TRUE(SetClipboardText("before the copy"));
            const DWORD sequence = GetClipboardSequenceNumber();
            PressChord(VK_CONTROL, 'C');
            ASSERT_TRUE(WaitFor([&] { return GetClipboardSequenceNumber() != sequence; }, 5000))
                << "nothing copied";
            copied   = ClipboardUnicodeText();
            expected = ExpectedCopy();
            if (expected == before) break;
        }
        EXPECT_EQ(expected, copied);
        EXPECT_EQ(ToAnsi(expected), ClipboardText()) << "CF_TEXT in code page " << GetACP();
    }
}

namespace {

// Names that a comparison ignoring case beyond ASCII could take for the
// see-through classes, beside the real ones.
struct SeeThroughCase {
    const wchar_t* className; // a Unicode class of this process, or a system class
    DWORD style;
    bool seeThrough;
};

// clang-format off
const SeeThroughCase seeThroughCases[] = {
    {L"Static",           0,           true },
    {L"\u017Ftatic",      0,           false}, // long s
    {L"Stat\u0131c",      0,           false}, // dotless i
    {L"D\u0130rectUIHWND", 0,          false}, // dotted capital I
    {L"Button",           BS_CHECKBOX, true },
    {L"\uFF22utton",      BS_CHECKBOX, false}, // full-width B
};
// clang-format on

} // namespace

TEST_F(OtherTexts, ClassNamesDifferingOnlyOutsideAsciiAreOtherClasses)
{
    // Two classes that differ only in their last character, an emoji each,
    // the hit one between two of the other: it is the first of its class.
    const wchar_t* const classes[] = {L"TolvaneClass\U0001F600", L"TolvaneClass\U0001F603",
                                      L"TolvaneClass\U0001F600"};
    HWND root = nullptr, hit = nullptr;
    fixtures.Run([&] {
        root = CreateWindowExW(0, WIDE_CLASS, L"Index root", WS_POPUP | WS_VISIBLE, 660, 260, 300,
                               120, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        for (int i = 0; i < 3; ++i) {
            RegisterFixtureClass(classes[i]);
            HWND child = CreateWindowExW(0, classes[i], L"", WS_CHILD | WS_VISIBLE, 10 + 95 * i, 10,
                                         90, 90, root, nullptr, GetModuleHandleW(nullptr), nullptr);
            if (i == 1) hit = child;
        }
    });
    ASSERT_NE(nullptr, hit);
    ASSERT_NO_FATAL_FAILURE(Show(CentreOf(hit), {hit, root}));
    std::vector<WideListRow> rows = tool.WideRows();
    EXPECT_EQ(classes[1], rows[0].className);
    EXPECT_EQ(L"1", rows[0].index) << "counted with a class that differs from its own";

    for (size_t i = 0; i < std::size(seeThroughCases); ++i) {
        const SeeThroughCase& c = seeThroughCases[i];
        SCOPED_TRACE(testing::Message() << "see-through case " << i + 1);
        RegisterFixtureClass(c.className);
        HWND host = nullptr, below = nullptr, over = nullptr;
        const int y = 400 + 60 * (int)i;
        fixtures.Run([&] {
            host  = CreateWindowExW(0, WIDE_CLASS, L"Host", WS_POPUP | WS_VISIBLE, 660, y, 300, 50,
                                    nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
            below = CreateWindowExW(0, WIDE_CLASS, L"Below", WS_CHILD | WS_VISIBLE, 0, 0, 300, 50,
                                    host, nullptr, GetModuleHandleW(nullptr), nullptr);
            over  = CreateWindowExW(0, c.className, L"Over", WS_CHILD | WS_VISIBLE | c.style, 10, 5,
                                    200, 40, host, nullptr, GetModuleHandleW(nullptr), nullptr);
            SetWindowPos(over, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        });
        ASSERT_NE(nullptr, over);
        const POINT at = CentreOf(over);
        ASSERT_EQ(over, WindowFromPoint(at));
        ASSERT_NO_FATAL_FAILURE(Show(at, {c.seeThrough ? below : over, host}));
    }
}
