// A wParam or lParam as the user typed it: a number, or a text when it starts
// with a double quote.
#pragma once

#include "core/text.h"

#include <cstddef>

struct TypedParam {
    bool isText;
    long number;           // a number as strtol(text, NULL, 0) reads it; 0 for a text
    WCHAR text[FIELD_LEN]; // a text with its escapes resolved, NUL-terminated
    size_t length;         // the text's units, without the terminating zero
};

// Parses a wParam or lParam text as strtol(text, NULL, 0) does.
long ParseNumber(const char* text);

// A field's text of at most FIELD_LEN - 1 units. A text runs from the opening
// double quote to the closing one, which may be left out; what follows the
// closing quote is ignored. \" \\ \t \r and \n are its escapes; any other
// backslash stands for itself. Anything else is a number, of which only ASCII
// is read: any other character ends it, as its bytes in any code page would.
void ParseParam(const WCHAR* typed, TypedParam* param);
