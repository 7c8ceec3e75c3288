// The fixed vocabulary of window messages the user can send.
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>

// How the platform treats a typed number in a message parameter.
enum ParamUse : uint8_t {
    PARAM_VALUE,           // a number, never followed
    PARAM_ADDRESS,         // an address the platform reads or writes
    PARAM_ADDRESS_OR_NULL, // the same, or NULL where the platform expects none
};

// Whether lParam takes a typed text, in a buffer of the tool's own that the
// platform carries to another process.
enum TextUse : uint8_t {
    TEXT_NONE,     // no text
    TEXT_IN,       // a text the target reads
    TEXT_OUT,      // a buffer of wParam characters the target writes its text into
    TEXT_COPYDATA, // a COPYDATASTRUCT whose data is the text, with its terminating zero
};

struct MessageEntry {
    char name[28];
    uint32_t code;
    ParamUse wParamUse;
    ParamUse lParamUse;
    TextUse textUse;
};

constexpr size_t MESSAGE_COUNT = 215;
extern const MessageEntry messageCatalog[MESSAGE_COUNT];

void FillMessageCombo(HWND combo);

// Exact, case-sensitive; the first entry of that name wins.
const MessageEntry* FindMessage(const char* name);
bool LookupMessage(const char* name, uint32_t* code);
