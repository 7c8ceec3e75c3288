// Random wParam and lParam texts: the number parser against C's rules for
// base 0 written out here, and the real strip fields of a main window in this
// process read by the dispatch into its 260-byte buffers (user32 edit
// controls, comctl32).
#include "app/main_window.h"
#include "app/menu_tray.h"
#include "dispatch/pick_send.h"
#include "dispatch/typed_param.h"
#include "driver.h"
#include "in_process.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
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

// C's rules for strtol with base 0 and a 32-bit long, written out on their
// own: white space, a sign, "0x" or "0X" before a hexadecimal digit, else a
// leading 0 for octal, else decimal; the first character that is no digit of
// the base ends the number; values beyond the range saturate.
long ReferenceBase0(const char* p)
{
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'z') return c - 'a' + 10;
        if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
        return 99;
    };
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit(p[2]) < 16) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        base = 8;
    }
    const long long limit = negative ? 2147483648LL : 2147483647LL;
    long long magnitude   = 0;
    for (; digit(*p) < base; ++p) magnitude = std::min(magnitude * base + digit(*p), limit + 1);
    if (magnitude > limit) return negative ? (long)(-2147483647 - 1) : 2147483647L;
    return (long)(negative ? -magnitude : magnitude);
}

TEST(ParseFuzz, RandomTextsParseByTheBase0RulesOfC)
{
    static const struct {
        const char* text;
        long value;
    } known[] = {
        {"0x10", 16},
        {"010", 8},
        {"-1", -1},
        {"0xFFFFFFFF", 2147483647L},
        {"0x", 0},
        {" \t\n+12xyz", 12},
        {"-2147483649", -2147483647L - 1},
        {"09", 0},
        {"0Xg", 0},
        {"", 0},
    };
    for (const auto& k : known) {
        EXPECT_EQ(k.value, ReferenceBase0(k.text)) << "reference: \"" << k.text << '"';
        EXPECT_EQ(k.value, ParseNumber(k.text)) << '"' << k.text << '"';
    }
    std::mt19937 random(2012);
    for (int i = 0; i < 10000; ++i) {
        const std::string text = RandomText(random, 300, true);
        ASSERT_EQ(ReferenceBase0(text.c_str()), ParseNumber(text.c_str())) << "text #" << i;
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

    HWND target = drv::CreateInProcessTarget("ParseFuzzTarget", TargetProc);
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
