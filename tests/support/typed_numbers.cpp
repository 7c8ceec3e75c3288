// The oracle for typed numbers: C's base-0 rules over narrow and UTF-16
// texts, and the conversion of a case's text to the ANSI code page (kernel32).
#include "typed_numbers.h"

#include <windows.h>

#include <algorithm>
#include <iterator>

namespace drv {

static const char* const pieces[] = {
    "0",  "1",  "7",  "9",   "00",  "0x", "0X", "x",    "-",          "+",
    " ",  "\t", "  ", "ff",  "FF",  "8",  "a",  "g",    "2147483647", "2147483648",
    "4294967295", "99999999999", "名前", "ｱ", "０", "\x81", "\x82\xA0", "~",
};
const TextPieces numberPieces = {pieces, std::size(pieces)};

std::string RandomTypedText(std::mt19937& random, size_t maxLength, bool anyByte,
                            const TextPieces& from)
{
    std::string text;
    const size_t length = random() % (maxLength + 1);
    while (text.size() < length) {
        if (anyByte && random() % 4 == 0) text += (char)(1 + random() % 255);
        else text += from.pieces[random() % from.count];
    }
    text.resize(length);
    return text;
}

template <typename Char> static int DigitOf(Char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

template <typename Char> static long Base0(const Char* p)
{
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitOf(p[2]) < 16) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        base = 8;
    }
    const long long limit = negative ? 2147483648LL : 2147483647LL;
    long long magnitude   = 0;
    for (; DigitOf(*p) < base; ++p) magnitude = std::min(magnitude * base + DigitOf(*p), limit + 1);
    if (magnitude > limit) return negative ? (long)(-2147483647 - 1) : 2147483647L;
    return (long)(negative ? -magnitude : magnitude);
}

long Base0Number(const char* text) { return Base0(text); }
long Base0Number(const wchar_t* text) { return Base0(text); }

std::string AnsiText(const wchar_t* text)
{
    char narrow[1024] = "";
    WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
    return narrow;
}

} // namespace drv
