// Typed parameters: numbers by the rules of strtol with base 0, and texts in
// double quotes with their few escapes (C runtime only).
#include "dispatch/typed_param.h"

#include <cstdlib>

// A leading double quote makes ParseParam resolve escapes into the text buffer and leave the
// number 0; anything else is narrowed to ASCII and read by strtol, which clamps what a 32-bit long
// cannot hold, so 0xFFFFFFFF gives 2147483647.
long ParseNumber(const char* text) { return strtol(text, nullptr, 0); }

static long ParseTypedNumber(const WCHAR* typed)
{
    char ascii[FIELD_LEN];
    size_t length = 0;
    // 0x7F is no digit in any base, so strtol stops there: 12 followed by a full-width 3 reads as
    // 12.
    for (; length < FIELD_LEN - 1 && typed[length]; ++length)
        ascii[length] = typed[length] < 0x80 ? (char)typed[length] : '\x7F';
    ascii[length] = '\0';
    return ParseNumber(ascii);
}

struct TextEscape {
    WCHAR written;
    WCHAR meant;
};

// clang-format off
static const TextEscape escapes[] = {
    {L'"',  L'"' },
    {L'\\', L'\\'},
    {L't',  L'\t'},
    {L'r',  L'\r'},
    {L'n',  L'\n'},
};
// clang-format on

static const TextEscape* EscapeOf(WCHAR written)
{
    for (const TextEscape& escape : escapes)
        if (escape.written == written) return &escape;
    return nullptr;
}

void ParseParam(const WCHAR* typed, TypedParam* param)
{
    param->isText  = typed[0] == L'"';
    param->number  = param->isText ? 0 : ParseTypedNumber(typed);
    param->length  = 0;
    param->text[0] = L'\0';
    if (!param->isText) return;
    size_t length = 0;
    for (const WCHAR* p = typed + 1; *p && *p != L'"' && length < FIELD_LEN - 1; ++p) {
        // A backslash at the very end looks up the terminating zero, matches no escape and is
        // kept. Stepping past an escaped quote keeps the loop condition from taking it as the
        // closing one.
        const TextEscape* escape = *p == L'\\' ? EscapeOf(p[1]) : nullptr;
        if (escape) ++p;
        param->text[length++] = escape ? escape->meant : *p;
    }
    param->text[length] = L'\0';
    param->length       = length;
}
