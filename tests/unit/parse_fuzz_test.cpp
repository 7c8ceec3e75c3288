// Random wParam and lParam texts: the number parser against the runtime's
// strtol, and the real strip fields of a main window in this process read by
// the dispatch into its 260-byte buffers (user32 edit controls, comctl32).
#include "app/main_window.h"
#include "app/menu_tray.h"
#include "dispatch/pick_send.h"
#include "in_process.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

// Pieces a typed number is made of, and what stops one.
const char* const pieces[] = {
    "0",  "1",  "7",  "9",   "00",  "0x", "0X", "x",    "-",          "+",
    " ",  "\t", "  ", "ff",  "FF",  "8",  "a",  "g",    "2147483647", "2147483648",
    "4294967295", "99999999999", "名前", "ｱ", "０", "\x81", "\x82\xA0", "~",
};

std::string RandomText(std::mt19937& random, size_t maxLength, bool anyByte)
{
    std::string text;
    const size_t length = random() % (maxLength + 1);
    while (text.size() < length) {
        if (anyByte && random() % 4 == 0) text += (char)(1 + random() % 255);
        else text += pieces[random() % std::size(pieces)];
    }
    text.resize(length);
    return text;
}

TEST(ParseFuzz, RandomTextsParseAsStrtolDoes)
{
    std::mt19937 random(2012);
    for (int i = 0; i < 10000; ++i) {
        const std::string text = RandomText(random, 300, true);
        ASSERT_EQ(strtol(text.c_str(), nullptr, 0), ParseNumber(text.c_str())) << "text #" << i;
    }
}

// A target on this thread: the dispatch's send reaches it directly.
struct Delivery {
    int count;
    WPARAM wParam;
    LPARAM lParam;
};
Delivery delivery;

LRESULT CALLBACK TargetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_APP) return DefWindowProcA(window, message, wParam, lParam);
    delivery = {delivery.count + 1, wParam, lParam};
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
    static AppState state;
    HWND main = StartInProcessMainWindow(&state);
    ASSERT_NE(nullptr, main);

    WNDCLASSA targetClass     = {};
    targetClass.lpfnWndProc   = TargetProc;
    targetClass.hInstance     = state.instance;
    targetClass.lpszClassName = "ParseFuzzTarget";
    RegisterClassA(&targetClass);
    HWND target = CreateWindowExA(0, "ParseFuzzTarget", "", WS_POPUP, 0, 0, 10, 10, nullptr,
                                  nullptr, state.instance, nullptr);
    SendMessageA(GetDlgItem(main, IDC_MSG), CB_SELECTSTRING, (WPARAM)-1, (LPARAM) "WM_APP");
    HWND wField = GetDlgItem(main, IDC_WPARAM), lField = GetDlgItem(main, IDC_LPARAM);

    std::mt19937 random(1002);
    for (int i = 0; i < 1000; ++i) {
        std::string wText = RandomText(random, 300, false), lText = RandomText(random, 300, false);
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
        EXPECT_EQ((WPARAM)strtol(wRead.c_str(), nullptr, 0), delivery.wParam) << "pair #" << i;
        EXPECT_EQ((LPARAM)strtol(lRead.c_str(), nullptr, 0), delivery.lParam) << "pair #" << i;
        char result[FIELD_LEN] = "";
        GetWindowTextA(GetDlgItem(main, IDC_RESULT), result, FIELD_LEN);
        EXPECT_EQ(std::to_string((int)(delivery.wParam ^ (WPARAM)delivery.lParam)), result);
    }
    DestroyWindow(target);
    RemoveTrayIcon();
}

} // namespace
