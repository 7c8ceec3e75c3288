// The fixed vocabulary of window messages the user can send.
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>

struct MessageEntry {
    char name[28];
    uint32_t code;
};

constexpr size_t MESSAGE_COUNT = 215;
extern const MessageEntry messageCatalog[MESSAGE_COUNT];

void FillMessageCombo(HWND combo);

// Exact, case-sensitive; the first entry of that name wins.
bool LookupMessage(const char* name, uint32_t* code);
