// Copies the rows the hierarchy list shows onto the clipboard as tab-separated
// text, in UTF-16 and in the system's ANSI code page, each with its window's
// rectangle, styles, ids and process image name read at the moment of the
// copy (user32 clipboard and window queries through the window-system seam,
// kernel32 process queries and text conversion).
#include "app/copy_rows.h"

#include "platform/system_proc.h"
#include "platform/window_system.h"

#include <commctrl.h>
#include <cstring>
#include <cwchar>
#include <iterator>

static const WCHAR HEADER[] =
    L"Class\tHWND\tText\tIndex\tFocus\tRect\tStyle\tExStyle\tPID\tTID\tProcess\r\n";

// Five text fields of up to FIELD_LEN - 1 units each (four list columns and
// the image name), six numbers, ten tabs and CR LF fit with room to spare.
constexpr size_t LINE_LEN = 6 * FIELD_LEN;

// A program that holds the clipboard open usually closes it within a few
// milliseconds; the copy waits at most (tries - 1) * delay, 175 ms, with the
// tool's thread blocked meanwhile, then gives up.
constexpr int CLIPBOARD_TRIES      = 8;
constexpr DWORD CLIPBOARD_RETRY_MS = 25;

// The checked box of the list's state images, which marks the focus window.
constexpr UINT FOCUS_STATE = INDEXTOSTATEIMAGEMASK(2);

// The list's texts in UTF-16, as the list holds them: other programs' class
// names and texts keep every character, whatever the system's code page.
struct ListedRow {
    WCHAR className[FIELD_LEN];
    WCHAR handle[FIELD_LEN];
    WCHAR text[FIELD_LEN];
    WCHAR index[FIELD_LEN];
    bool focus;
};

static void ReadListedRow(HWND list, int item, ListedRow* row)
{
    WCHAR* columns[] = {row->className, row->handle, row->text, row->index};
    for (int sub = 0; sub < 4; ++sub) {
        columns[sub][0]   = L'\0';
        LVITEMW column    = {};
        column.iSubItem   = sub;
        column.pszText    = columns[sub];
        column.cchTextMax = FIELD_LEN;
        SendMessageA(list, LVM_GETITEMTEXTW, item, (LPARAM)&column);
    }
    row->focus = (SendMessageA(list, LVM_GETITEMSTATE, item, LVIS_STATEIMAGEMASK) &
                  LVIS_STATEIMAGEMASK) == FOCUS_STATE;
    // A line break or tab in a window text would split the line or the field.
    for (WCHAR* c = row->text; *c; ++c)
        if (*c == L'\t' || *c == L'\r' || *c == L'\n') *c = L' ';
}

typedef BOOL(WINAPI* QueryImageNameProc)(HANDLE, DWORD, LPWSTR, PDWORD);

// Consecutive rows mostly belong to one process; it is opened once for them.
struct ImageNameCache {
    QueryImageNameProc query; // Vista and later; without it names stay empty
    DWORD processId;
    WCHAR name[FIELD_LEN];
};

static void InitImageNameCache(ImageNameCache* cache)
{
    cache->query     = LoadedProc<QueryImageNameProc>("kernel32.dll", "QueryFullProcessImageNameW");
    cache->processId = 0;
    cache->name[0]   = L'\0';
}

// The base name of the process's image file; empty when the process cannot
// be opened with the least right that reads it.
static const WCHAR* ImageNameOf(ImageNameCache* cache, DWORD processId)
{
    if (processId == cache->processId) return cache->name;
    cache->processId = processId;
    cache->name[0]   = L'\0';
    if (!cache->query) return cache->name;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process) return cache->name;
    WCHAR path[4 * MAX_PATH];
    DWORD length = (DWORD)std::size(path);
    if (cache->query(process, 0, path, &length)) {
        const WCHAR* base = path;
        for (const WCHAR* c = path; *c; ++c)
            if (*c == L'\\' || *c == L'/') base = c + 1;
        lstrcpynW(cache->name, base, FIELD_LEN);
    }
    CloseHandle(process);
    return cache->name;
}

// Rectangle, styles, ids and image name of the window as it is now; six empty
// fields when it no longer exists.
static void FormatCurrentFields(HWND window, ImageNameCache* cache, WCHAR* fields, size_t size)
{
    DWORD processId = 0;
    RECT rect;
    const DWORD threadId = ws::GetWindowThreadAndProcess(window, &processId);
    if (threadId == 0 || !ws::GetWindowRect(window, &rect)) {
        FormatWideText(fields, size, L"\t\t\t\t\t");
        return;
    }
    FormatWideText(fields, size, L"%ld,%ld,%ld,%ld\t0x%08lx\t0x%08lx\t%lu\t%lu\t%ls", rect.left,
                   rect.top, rect.right, rect.bottom, (unsigned long)ws::GetStyle(window),
                   (unsigned long)ws::GetExStyle(window), processId, threadId,
                   ImageNameOf(cache, processId));
}

// The header and one line for each of the list's `count` rows as UTF-16 text,
// NUL-terminated, in a movable global block (the form the clipboard takes);
// null when memory is short.
static HGLOBAL FormatListRows(HWND list, int count)
{
    const size_t capacity = std::size(HEADER) + (size_t)count * LINE_LEN;
    HGLOBAL block         = GlobalAlloc(GMEM_MOVEABLE, capacity * sizeof(WCHAR));
    WCHAR* text           = block ? (WCHAR*)GlobalLock(block) : nullptr;
    if (!text) {
        if (block) GlobalFree(block);
        return nullptr;
    }
    memcpy(text, HEADER, sizeof HEADER);
    size_t length = std::size(HEADER) - 1;

    ImageNameCache cache;
    InitImageNameCache(&cache);
    for (int item = 0; item < count; ++item) {
        ListedRow row;
        ReadListedRow(list, item, &row);
        // Windows are named by the handle the list shows, so what is read now
        // belongs to the row the user sees.
        const HWND window = (HWND)(UINT_PTR)wcstoul(row.handle, nullptr, 16);
        WCHAR current[LINE_LEN];
        FormatCurrentFields(window, &cache, current, std::size(current));
        length += FormatWideText(text + length, LINE_LEN, L"%ls\t%ls\t%ls\t%ls\t%ls\t%ls\r\n",
                                 row.className, row.handle, row.text, row.index,
                                 row.focus ? L"*" : L"", current);
    }
    GlobalUnlock(block);
    HGLOBAL fitted = GlobalReAlloc(block, (length + 1) * sizeof(WCHAR), GMEM_MOVEABLE);
    return fitted ? fitted : block;
}

// The same text in the system's ANSI code page, where a character it does not
// hold becomes the code page's default character (no look-alike in its place);
// null when that fails. A system whose ANSI code page is UTF-8 holds every
// character, and its conversion takes no such flag.
static HGLOBAL ToAnsiText(HGLOBAL unicodeBlock)
{
    const WCHAR* wide = (const WCHAR*)GlobalLock(unicodeBlock);
    if (!wide) return nullptr;
    const DWORD flags = GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    HGLOBAL block     = nullptr;
    const int length  = WideCharToMultiByte(CP_ACP, flags, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length > 0) block = GlobalAlloc(GMEM_MOVEABLE, (size_t)length);
    char* ansi = block ? (char*)GlobalLock(block) : nullptr;
    if (ansi) {
        WideCharToMultiByte(CP_ACP, flags, wide, -1, ansi, length, nullptr, nullptr);
        GlobalUnlock(block);
    } else if (block) {
        GlobalFree(block);
        block = nullptr;
    }
    GlobalUnlock(unicodeBlock);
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
    HGLOBAL unicode = FormatListRows(list, count);
    HGLOBAL text    = unicode ? ToAnsiText(unicode) : nullptr;
    if (!text && unicode) GlobalFree(unicode);
    if (!text || !PutOnClipboard(main, text, unicode)) MessageBeep(MB_OK);
}
