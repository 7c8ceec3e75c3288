// The class-name cache of the list refreshes: an open-addressing table from
// window handle to an interned class name, on the process heap. Class names
// come through the window-system seam, once per window while it stays met.
#include "inspect/class_cache.h"

#include "platform/window_system.h"

#include <cstdint>
#include <cstring>
#include <cwchar>

namespace {

struct CachedClass {
    HWND window;   // null: a free slot
    uint32_t name; // into names
    uint32_t pass; // the refresh that last met the window
};

struct ClassName {
    WCHAR text[FIELD_LEN];
};

// Two tables of the same size: the sweep at the end of a refresh moves the
// entries it keeps into the spare one, which then becomes the live one.
CachedClass* slots;
CachedClass* spare;
uint32_t slotBits; // slots hold 1 << slotBits entries
size_t used;

ClassName* names;
uint32_t* nameMoves; // the sweep's old-to-new name indices
size_t nameCount;
size_t nameCapacity;

uint32_t pass = 1;
DWORD passStart;

// A window's class never changes while the window exists, and under Wine every
// read of another process's window is a round trip to the window server, as
// costly as enumerating the window. A destroyed window's handle comes back for
// a new window only after its slot in the handle table has been reused some
// 65,000 times (the upper word of a handle counts the reuses). An entry lives
// only while each refresh meets its window and starts within trustMs of the one
// before: a wrong name would need that many windows created in one slot within
// about two seconds (Wine takes over half a minute for them).
// trustMs is longer than the longest refresh interval plus a slow refresh.
constexpr DWORD trustMs = 2000;

void* Grow(void* block, size_t bytes)
{
    void* grown = block ? HeapReAlloc(GetProcessHeap(), 0, block, bytes)
                        : HeapAlloc(GetProcessHeap(), 0, bytes);
    if (!grown) ExitProcess(ERROR_NOT_ENOUGH_MEMORY);
    return grown;
}

size_t SlotCount() { return slotBits ? (size_t)1 << slotBits : 0; }

size_t Home(HWND window)
{
    return (size_t)(((uint32_t)(UINT_PTR)window * 0x9E3779B1u) >> (32 - slotBits));
}

CachedClass* Find(CachedClass* table, HWND window)
{
    const size_t mask = SlotCount() - 1;
    for (size_t i = Home(window);; i = (i + 1) & mask)
        if (table[i].window == window || table[i].window == nullptr) return &table[i];
}

void Resize(uint32_t bits)
{
    CachedClass* old      = slots;
    const size_t oldCount = SlotCount();
    slotBits              = bits;
    const size_t bytes    = SlotCount() * sizeof(CachedClass);
    slots                 = (CachedClass*)Grow(nullptr, bytes);
    spare                 = (CachedClass*)Grow(spare, bytes);
    memset(slots, 0, bytes);
    for (size_t i = 0; i < oldCount; ++i)
        if (old[i].window) *Find(slots, old[i].window) = old[i];
    if (old) HeapFree(GetProcessHeap(), 0, old);
}

uint32_t InternName(const WCHAR* text)
{
    for (size_t i = 0; i < nameCount; ++i)
        if (wcscmp(names[i].text, text) == 0) return (uint32_t)i;
    if (nameCount == nameCapacity) {
        nameCapacity = nameCapacity ? nameCapacity * 2 : 32;
        names        = (ClassName*)Grow(names, nameCapacity * sizeof(ClassName));
        nameMoves    = (uint32_t*)Grow(nameMoves, nameCapacity * sizeof(uint32_t));
    }
    wcscpy(names[nameCount].text, text);
    return (uint32_t)nameCount++;
}

} // namespace

void BeginClassPass()
{
    const DWORD now = GetTickCount();
    if (now - passStart > trustMs) ForgetClassNames();
    passStart = now;
}

void ReadClassName(HWND window, WCHAR* className)
{
    if (slotBits && window) {
        CachedClass* entry = Find(slots, window);
        if (entry->window) {
            entry->pass = pass;
            wcscpy(className, names[entry->name].text);
            return;
        }
    }
    ws::GetClassName(window, className, FIELD_LEN);
    if (!window || className[0] == L'\0') return; // gone: nothing to keep
    if ((used + 1) * 2 > SlotCount()) Resize(slotBits ? slotBits + 1 : 6);
    CachedClass* entry = Find(slots, window);
    *entry             = {window, InternName(className), pass};
    used += 1;
}

void EndClassPass()
{
    const size_t count = SlotCount();
    // The names still in use move down in their own order, so that none is
    // overwritten before it has moved.
    for (size_t i = 0; i < nameCount; ++i) nameMoves[i] = UINT32_MAX;
    for (size_t i = 0; i < count; ++i)
        if (slots[i].window && slots[i].pass == pass) nameMoves[slots[i].name] = 0;
    size_t keptNames = 0;
    for (size_t i = 0; i < nameCount; ++i) {
        if (nameMoves[i] == UINT32_MAX) continue;
        if (keptNames != i) memcpy(&names[keptNames], &names[i], sizeof(ClassName));
        nameMoves[i] = (uint32_t)keptNames++;
    }

    if (count) memset(spare, 0, count * sizeof(CachedClass));
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        const CachedClass& entry = slots[i];
        if (!entry.window || entry.pass != pass) continue;
        *Find(spare, entry.window) = {entry.window, nameMoves[entry.name], pass};
        kept += 1;
    }
    CachedClass* swapped = slots;
    slots                = spare;
    spare                = swapped;
    used                 = kept;
    nameCount            = keptNames;
    pass += 1;
}

void ForgetClassNames()
{
    if (slotBits) memset(slots, 0, SlotCount() * sizeof(CachedClass));
    used      = 0;
    nameCount = 0;
}
