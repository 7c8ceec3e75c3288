// The dispatch inside the test process: the "Msg" combo box the catalogue
// fills, the seam's send to a window that is gone, and the real main window's
// fields sent to windows of this process: the refusal rule, typed texts, and
// typed numbers of every length (user32 combo box and edits, comctl32).
#include "driver.h"
#include "in_process.h"
#include "typed_numbers.h"

#include "core/text.h"
#include "core/app_state.h"
#include "app/main_window.h"
#include "app/menu_tray.h"
#include "dispatch/catalog.h"
#include "dispatch/pick_send.h"
#include "dispatch/typed_param.h"
#include "platform/window_system.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>

namespace {

const std::string refusedText = "送信エラー 487"; // ERROR_INVALID_ADDRESS

// What the last target of this thread was sent: the dispatch's send reaches
// it directly.
struct Delivery {
    int count;
    UINT code;
    WPARAM wParam;
    LPARAM lParam;
};
Delivery delivery;

class MessageCombo : public testing::Test {
protected:
    void SetUp() override
    {
        combo = CreateWindowExA(0, "ComboBox", "", WS_POPUP | CBS_DROPDOWNLIST | CBS_SORT, 0, 0,
                                200, 300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(nullptr, combo);
        FillMessageCombo(combo);
    }
    void TearDown() override { DestroyWindow(combo); }

    std::string Item(int index) const
    {
        char text[64] = {};
        const LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, index, 0);
        if (length < 0 || length >= (LRESULT)sizeof text) return "?";
        SendMessageA(combo, CB_GETLBTEXT, index, (LPARAM)text);
        return text;
    }

    HWND combo = nullptr;
};

} // namespace

TEST_F(MessageCombo, HoldsEveryNameOnceInSortedOrder)
{
    ASSERT_EQ((LRESULT)MESSAGE_COUNT, SendMessageA(combo, CB_GETCOUNT, 0, 0));
    std::map<std::string, int> shown, expected;
    for (const MessageEntry& entry : messageCatalog) ++expected[entry.name];
    for (int i = 0; i < (int)MESSAGE_COUNT; ++i) {
        ++shown[Item(i)];
        if (i > 0) {
            EXPECT_LE(lstrcmpiA(Item(i - 1).c_str(), Item(i).c_str()), 0) << "item " << i;
        }
    }
    EXPECT_EQ(expected, shown);
    EXPECT_EQ(2, shown["WM_KEYLAST"]);
}

TEST_F(MessageCombo, StartsWithNothingSelected)
{
    EXPECT_EQ(CB_ERR, SendMessageA(combo, CB_GETCURSEL, 0, 0));
    char text[FIELD_LEN] = "x";
    EXPECT_EQ(0, GetWindowTextA(combo, text, sizeof text));
    EXPECT_STREQ("", text);
}

// The window-system seam itself: a window that is gone is a failure with the
// platform's code, never an answer of 0.
TEST(SendSeam, WindowGoneBeforeTheSendIsAFailureWithItsCode)
{
    drv::FixtureThread fixtures;
    HWND gone = fixtures.Create("Static", "gone", WS_POPUP, 0, 0, 10, 10);
    ASSERT_NE(nullptr, gone);
    fixtures.Destroy(gone);
    char text[] = "text";
    for (UINT code : {(UINT)WM_APP, (UINT)WM_SETTEXT}) {
        SCOPED_TRACE(code);
        LRESULT result = 1;
        DWORD failure  = 0;
        EXPECT_FALSE(ws::SendUserMessage(gone, code, 0, (LPARAM)text, &result, &failure));
        EXPECT_EQ((DWORD)ERROR_INVALID_WINDOW_HANDLE, failure);
    }
    void* parcel = HeapAlloc(GetProcessHeap(), 0, sizeof L"text");
    memcpy(parcel, L"text", sizeof L"text");
    LRESULT result = 1;
    DWORD failure  = 0;
    EXPECT_FALSE(
        ws::SendUserText(gone, WM_SETTEXT, 0, (LPARAM)parcel, &parcel, &result, &failure));
    EXPECT_EQ((DWORD)ERROR_INVALID_WINDOW_HANDLE, failure);
    ASSERT_NE(nullptr, parcel) << "a failed send kept the caller's parcel";
    HeapFree(GetProcessHeap(), 0, parcel);
}

namespace {

LRESULT CALLBACK OwnTargetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= WM_USER || message == WM_NCCREATE || message == WM_NCDESTROY)
        return DefWindowProcA(window, message, wParam, lParam);
    delivery = {delivery.count + 1, message, wParam, lParam};
    return 0;
}

std::string ResultText(HWND main)
{
    char text[FIELD_LEN] = "";
    GetWindowTextA(GetDlgItem(main, IDC_RESULT), text, FIELD_LEN);
    return text;
}

} // namespace

// Every message whose parameter is an address, to a window of the tool's own
// process: any non-zero number is refused, and 0 only where NULL is no
// address the platform would follow. By send and by post.
TEST(OwnWindow, EveryAddressParameterIsRefusedUnlessNullIsAllowed)
{
    HWND main = StartInProcessMainWindow();
    ASSERT_NE(nullptr, main);

    HWND own      = drv::CreateInProcessTarget("SoundnessOwnTarget", OwnTargetProc);
    HWND combo    = GetDlgItem(main, IDC_MSG);
    int addressed = 0;
    for (const MessageEntry& entry : messageCatalog) {
        if (entry.lParamUse == PARAM_VALUE) continue;
        ++addressed;
        SendMessageA(combo, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)entry.name);
        for (bool post : {false, true}) {
            CheckRadioButton(main, IDC_SEND, IDC_POST, post ? IDC_POST : IDC_SEND);
            for (const char* lText : {"1", "0x10000", "-1", "0"}) {
                SCOPED_TRACE(testing::Message()
                             << entry.name << (post ? " posted" : " sent") << " lParam " << lText);
                SetWindowTextA(GetDlgItem(main, IDC_WPARAM), "0");
                SetWindowTextA(GetDlgItem(main, IDC_LPARAM), lText);
                delivery = {};
                DispatchUserMessage(own);
                MSG msg;
                while (PeekMessageA(&msg, own, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
                const std::string shown = ResultText(main);
                if (strcmp(lText, "0") != 0 || entry.lParamUse == PARAM_ADDRESS) {
                    EXPECT_EQ(refusedText, shown);
                    EXPECT_EQ(0, delivery.count);
                } else if (!post) {
                    EXPECT_EQ("0", shown);
                    EXPECT_EQ(1, delivery.count);
                } else { // the platform posts few of the messages that carry addresses
                    EXPECT_TRUE(shown == "0" || shown == "1") << shown;
                    EXPECT_EQ(shown == "1" ? 1 : 0, delivery.count);
                }
            }
        }
    }
    EXPECT_EQ(32, addressed);

    // The overlay takes its state from the dialog manager's WM_INITDIALOG only.
    HWND overlay = app.overlayWindow;
    ASSERT_NE(nullptr, overlay);
    CheckRadioButton(main, IDC_SEND, IDC_POST, IDC_SEND);
    SendMessageA(combo, CB_SELECTSTRING, (WPARAM)-1, (LPARAM) "WM_INITDIALOG");
    SetWindowTextA(GetDlgItem(main, IDC_LPARAM), "0x10");
    DispatchUserMessage(overlay);
    EXPECT_EQ("0", ResultText(main));
    EXPECT_EQ(overlay, app.overlayWindow);
    SendMessageA(main, WM_COMMAND, ID_MAIN_HIDE, 0);
    EXPECT_EQ(nullptr, app.overlayWindow) << "the overlay lost the tool's state";
    DestroyWindow(own);
    DestroyWindow(main);
    RemoveTrayIcon();
}

namespace {

std::wstring WideResultText(HWND main)
{
    wchar_t text[FIELD_LEN] = L"";
    GetWindowTextW(GetDlgItem(main, IDC_RESULT), text, FIELD_LEN);
    return text;
}

} // namespace

// A typed text, to a window of the tool's own process, for every message: only
// the messages whose text the platform carries take it, and only by send.
TEST(OwnWindow, EveryMessageTakesATextOnlyWhereThePlatformCarriesIt)
{
    HWND main = StartInProcessMainWindow();
    ASSERT_NE(nullptr, main);

    HWND own   = drv::CreateInProcessTarget("SoundnessTextTarget", OwnTargetProc);
    HWND combo = GetDlgItem(main, IDC_MSG);
    int taken  = 0;
    for (const MessageEntry& entry : messageCatalog) {
        SendMessageA(combo, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)entry.name);
        const bool carried = entry.textUse != TEXT_NONE;
        if (carried) ++taken;
        for (bool post : {false, true}) {
            SCOPED_TRACE(testing::Message() << entry.name << (post ? " posted" : " sent"));
            CheckRadioButton(main, IDC_SEND, IDC_POST, post ? IDC_POST : IDC_SEND);
            SetWindowTextW(GetDlgItem(main, IDC_WPARAM), L"16");
            SetWindowTextW(GetDlgItem(main, IDC_LPARAM), L"\"\"");
            delivery = {};
            DispatchUserMessage(own);
            MSG msg;
            while (PeekMessageA(&msg, own, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            const std::wstring shown = WideResultText(main);
            if (!carried) {
                EXPECT_EQ(L"送信エラー 87", shown);
                EXPECT_EQ(0, delivery.count);
            } else if (post) {
                EXPECT_EQ(L"送信エラー 1159", shown);
                EXPECT_EQ(0, delivery.count);
            } else {
                EXPECT_EQ(entry.textUse == TEXT_OUT ? L"0 \"\"" : L"0", shown);
                EXPECT_EQ(1, delivery.count);
                EXPECT_EQ(entry.code, delivery.code);
            }
        }
    }
    EXPECT_EQ(7, taken);
    DestroyWindow(own);
    DestroyWindow(main);
    RemoveTrayIcon();
}

namespace {

// Answers WM_APP with both parameters combined, so that the result shows them.
LRESULT CALLBACK TargetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_APP) return DefWindowProcA(window, message, wParam, lParam);
    delivery = {delivery.count + 1, message, wParam, lParam};
    return (LRESULT)(wParam ^ (WPARAM)lParam);
}

// The field as the dispatch reads it: at most 259 bytes of what it holds.
std::string FieldText(HWND field)
{
    char text[1024] = "";
    GetWindowTextA(field, text, sizeof text);
    return std::string(text).substr(0, FIELD_LEN - 1);
}

// Texts of 300 bytes and more in the real fields, without line breaks (a
// one-line field keeps text only up to one); a guard block in this frame and
// the results show that nothing was written past the dispatch's buffers.
TEST(ParseFuzz, LongFieldTextsReachTheTargetAsParsedFromTheFirst259Bytes)
{
    HWND main = StartInProcessMainWindow();
    ASSERT_NE(nullptr, main);

    HWND target = drv::CreateInProcessTarget("ParseFuzzTarget", TargetProc);
    SendMessageA(GetDlgItem(main, IDC_MSG), CB_SELECTSTRING, (WPARAM)-1, (LPARAM) "WM_APP");
    HWND wField = GetDlgItem(main, IDC_WPARAM), lField = GetDlgItem(main, IDC_LPARAM);

    // Every typed number of the table, in both fields as a user types it.
    for (const drv::NumberCase& c : drv::numberCases) {
        SCOPED_TRACE(testing::Message() << "case #" << (&c - drv::numberCases));
        SetWindowTextW(wField, c.typed);
        SetWindowTextW(lField, c.typed);
        delivery = {};
        DispatchUserMessage(target);
        ASSERT_EQ(1, delivery.count);
        EXPECT_EQ((WPARAM)c.value, delivery.wParam);
        EXPECT_EQ((LPARAM)c.value, delivery.lParam);
    }

    std::mt19937 random(1002);
    for (int i = 0; i < 1000; ++i) {
        std::string wText = drv::RandomTypedText(random, 300, false),
                    lText = drv::RandomTypedText(random, 300, false);
        if (i % 10 == 0) { // digits that run across the 259-byte limit
            wText = std::string(258, '0') + "17";
            lText = " -0x" + std::string(300, '7');
        }
        SetWindowTextA(wField, wText.c_str());
        SetWindowTextA(lField, lText.c_str());
        const std::string wRead = FieldText(wField), lRead = FieldText(lField);

        volatile unsigned char guard[512];
        for (volatile unsigned char& g : guard) g = 0xA5;
        delivery.count = 0;
        DispatchUserMessage(target);
        for (volatile unsigned char& g : guard) ASSERT_EQ(0xA5, g) << "pair #" << i;

        ASSERT_EQ(1, delivery.count) << "pair #" << i;
        EXPECT_EQ((WPARAM)drv::Base0Number(wRead.c_str()), delivery.wParam) << "pair #" << i;
        EXPECT_EQ((LPARAM)drv::Base0Number(lRead.c_str()), delivery.lParam) << "pair #" << i;
        char result[FIELD_LEN] = "";
        GetWindowTextA(GetDlgItem(main, IDC_RESULT), result, FIELD_LEN);
        EXPECT_EQ(std::to_string((int)(delivery.wParam ^ (WPARAM)delivery.lParam)), result);
    }
    DestroyWindow(target);
    RemoveTrayIcon();
}

} // namespace
