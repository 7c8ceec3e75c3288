// Copies the rows the hierarchy list shows onto the clipboard as tab-separated
// text, each with its window's rectangle, styles, ids and process image name
// read at the moment of the copy (user32 clipboard and window queries through
// the window-system seam, kernel32 process queries).
#include "app/copy_rows.h"

#include "platform/system_proc.h"
#include "platform/window_system.h"

#include <commctrl.h>
#include <cstdlib>
#include <cstring>

static const char HEADER[] =
    "Class\tHWND\tText\tIndex\tFocus\tRect\tStyle\tExStyle\tPID\tTID\tProcess\r\n";

// Five text fields of up to FIELD_LEN - 1 bytes each (four list columns and
// the image name), six numbers, ten tabs and CR LF fit with room to spare.
constexpr size_t LINE_LEN = 6 * FIELD_LEN;

// A program that holds the clipboard open usually closes it within a few
// milliseconds; the copy waits at most (tries - 1) * delay, 175 ms, with the
// tool's thread blocked meanwhile, then gives up.
constexpr int CLIPBOARD_TRIES      = 8;
constexpr DWORD CLIPBOARD_RETRY_MS = 25;

// The checked box of the list's state images, which marks the focus window.
constexpr UINT FOCUS_STATE = INDEXTOSTATEIMAGEMASK(2);

struct ListedRow {
    char className[FIELD_LEN];
    char handle[FIELD_LEN];
    char text[FIELD_LEN];
    char index[FIELD_LEN];
    bool focus;
};

static void ReadListedRow(HWND list, int item, ListedRow* row)
{
    char* columns[] = {row->className, row->handle, row->text, row->index};
    for (int sub = 0; sub < 4; ++sub) {
        columns[sub][0]   = '\0';
        LVITEMA column    = {};
        column.iSubItem   = sub;
        column.pszText    = columns[sub];
        column.cchTextMax = FIELD_LEN;
        SendMessageA(list, LVM_GETITEMTEXTA, item, (LPARAM)&column);
    }
    row->focus = (SendMessageA(list, LVM_GETITEMSTATE, item, LVIS_STATEIMAGEMASK) &
                  LVIS_STATEIMAGEMASK) == FOCUS_STATE;
    // A line break or tab in a window text would split the line or the field.
    // No Shift_JIS trail byte is a control character, so bytes can be replaced
    // one by one.
    for (char* c = row->text; *c; ++c)
        if (*c == '\t' || *c == '\r' || *c == '\n') *c = ' ';
}

typedef BOOL(WINAPI* QueryImageNameProc)(HANDLE, DWORD, LPSTR, PDWORD);

// Consecutive rows mostly belong to one process; it is opened once for them.
struct ImageNameCache {
    QueryImageNameProc query; // Vista and later; without it names stay empty
    DWORD processId;
    char name[FIELD_LEN];
};

static void InitImageNameCache(ImageNameCache* cache)
{
    cache->query     = LoadedProc<QueryImageNameProc>("kernel32.dll", "QueryFullProcessImageNameA");
    cache->processId = 0;
    cache->name[0]   = '\0';
}

// The base name of the process's image file; empty when the process cannot
// be opened with the least right that reads it.
static const char* ImageNameOf(ImageNameCache* cache, DWORD processId)
{
    if (processId == cache->processId) return cache->name;
    cache->processId = processId;
    cache->name[0]   = '\0';
    if (!cache->query) return cache->name;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process) return cache->name;
    char path[4 * MAX_PATH];
    DWORD length = sizeof path;
    if (cache->query(process, 0, path, &length)) {
        // Walked by characters: a Shift_JIS trail byte may equal '\\'.
        const char* base = path;
        for (const char* c = path; *c; c = CharNextA(c))
            if (*c == '\\' || *c == '/') base = c + 1;
        lstrcpynA(cache->name, base, FIELD_LEN);
    }
    CloseHandle(process);
    return cache->name;
}

// Rectangle, styles, ids and image name of the window as it is now; six empty
// fields when it no longer exists.
static void FormatCurrentFields(HWND window, ImageNameCache* cache, char* fields, size_t size)
{
    DWORD processId = 0;
    RECT rect;
    const DWORD threadId = ws::GetWindowThreadAndProcess(window, &processId);
    if (threadId == 0 || !ws::GetWindowRect(window, &rect)) {
        FormatText(fields, size, "\t\t\t\t\t");
        return;
    }
    FormatText(fields, size, "%ld,%ld,%ld,%ld\t0x%08lx\t0x%08lx\t%lu\t%lu\t%s", rect.left, rect.top,
               rect.right, rect.bottom, (unsigned long)ws::GetStyle(window),
               (unsigned long)ws::GetExStyle(window), processId, threadId,
               ImageNameOf(cache, processId));
}

// The header and one line for each of the list's `count` rows, NUL-terminated,
// in a movable global block (the form the clipboard takes); null when memory
// is short.
static HGLOBAL FormatListRows(HWND list, int count)
{
    const size_t capacity = sizeof HEADER + (size_t)count * LINE_LEN;
    HGLOBAL block         = GlobalAlloc(GMEM_MOVEABLE, capacity);
    char* text            = block ? (char*)GlobalLock(block) : nullptr;
    if (!text) {
        if (block) GlobalFree(block);
        return nullptr;
    }
    memcpy(text, HEADER, sizeof HEADER);
    size_t length = sizeof HEADER - 1;

    ImageNameCache cache;
    InitImageNameCache(&cache);
    for (int item = 0; item < count; ++item) {
        ListedRow row;
        ReadListedRow(list, item, &row);
        // Windows are named by the handle the list shows, so what is read now
        // belongs to the row the user sees.
        const HWND window = (HWND)(UINT_PTR)strtoul(row.handle, nullptr, 16);
        char current[LINE_LEN];
        FormatCurrentFields(window, &cache, current, sizeof current);
        length += FormatText(text + length, LINE_LEN, "%s\t%s\t%s\t%s\t%s\t%s\r\n", row.className,
                             row.handle, row.text, row.index, row.focus ? "*" : "", current);
    }
    GlobalUnlock(block);
    HGLOBAL fitted = GlobalReAlloc(block, length + 1, GMEM_MOVEABLE);
    return fitted ? fitted : block;
}

// The same text converted from code page 932; null when that fails.
static HGLOBAL ToUnicodeText(HGLOBAL ansiBlock)
{
    const char* ansi = (const char*)GlobalLock(ansiBlock);
    if (!ansi) return nullptr;
    HGLOBAL block    = nullptr;
    const int length = MultiByteToWideChar(932, 0, ansi, -1, nullptr, 0);
    if (length > 0) block = GlobalAlloc(GMEM_MOVEABLE, (size_t)length * sizeof(WCHAR));
    WCHAR* wide = block ? (WCHAR*)GlobalLock(block) : nullptr;
    if (wide) {
        MultiByteToWideChar(932, 0, ansi, -1, wide, length);
        GlobalUnlock(block);
    } else if (block) {
        GlobalFree(block);
        block = nullptr;
    }
    GlobalUnlock(ansiBlock);
    return block;
}

static bool OpenClipboardWithin(HWND owner)
{
    for (int attempt = 1;; ++attempt) {
        if (OpenClipboard(owner)) return true;
        if (attempt == CLIPBOARD_TRIES) return false;
        Sleep(CLIPBOARD_RETRY_MS);
    }
}

// Both formats in one session, owned by `owner`. The clipboard takes each
// block it accepts; the rest are freed here.
static bool PutOnClipboard(HWND owner, HGLOBAL text, HGLOBAL unicode)
{
    if (!OpenClipboardWithin(owner)) {
        GlobalFree(text);
        if (unicode) GlobalFree(unicode);
        return false;
    }
    EmptyClipboard();
    const bool put = SetClipboardData(CF_TEXT, text) != nullptr;
    if (!put) GlobalFree(text);
    if (unicode && !SetClipboardData(CF_UNICODETEXT, unicode)) GlobalFree(unicode);
    CloseClipboard();
    return put;
}

static bool IsEditWithSelection(HWND window)
{
    char className[FIELD_LEN];
    if (!window || !GetClassNameA(window, className, FIELD_LEN)) return false;
    if (lstrcmpiA(className, "Edit") != 0) return false;
    DWORD start = 0, end = 0;
    SendMessageA(window, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    return start != end;
}

void OnCopyRows(HWND main, HWND list)
{
    HWND focus = GetFocus();
    if (IsEditWithSelection(focus)) {
        SendMessageA(focus, WM_COPY, 0, 0);
        return;
    }
    const int count = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    if (count <= 0) return; // an empty list leaves the clipboard as it was
    HGLOBAL text = FormatListRows(list, count);
    if (!text || !PutOnClipboard(main, text, ToUnicodeText(text))) MessageBeep(MB_OK);
}
