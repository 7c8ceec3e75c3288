// Copies the rows the hierarchy list shows onto the clipboard as tab-separated
// UTF-16 and ANSI text, each with its window's rectangle, styles, ids and
// process image name read at the moment of the copy (user32 clipboard and
// window queries; kernel32 processes, text conversion, the session's thread).
#include "app/copy_rows.h"

#include "core/text.h"
#include "inspect/hierarchy.h"
#include "platform/system_proc.h"
#include "platform/window_system.h"
#include "platform/worker.h"

#include <cstring>
#include <cwchar>
#include <iterator>

static const WCHAR HEADER[] =
    L"Class\tHWND\tText\tIndex\tFocus\tRect\tStyle\tExStyle\tPID\tTID\tProcess\r\n";

// Five text fields of up to FIELD_LEN - 1 units each (four list columns and
// the image name), six numbers, ten tabs and CR LF fit with room to spare.
constexpr size_t LINE_LEN = 6 * FIELD_LEN;

// The clipboard session (open, empty, set, close) may wait on other
// programs: opening waits for the one that holds the clipboard open to close
// it, and emptying sends the present owner WM_DESTROYCLIPBOARD and waits for
// its answer, up to five seconds under Wine when that owner hangs. So the
// session runs on a short-lived thread of the tool's own, whose hidden window
// owns what it puts there, and the tool's thread waits for it at most
// CLIPBOARD_BOUND_MS (the bound the README states), then gives up with a beep.
constexpr DWORD CLIPBOARD_BOUND_MS = 200;
// A program that holds the clipboard open usually closes it within a few
// milliseconds; opening is tried again every CLIPBOARD_RETRY_MS until
// CLIPBOARD_OPEN_MS have passed. The present owner then has until
// CLIPBOARD_ANSWER_MS, but at least CLIPBOARD_RETRY_MS, to show that it
// answers; emptying and setting take the rest of the bound.
constexpr DWORD CLIPBOARD_OPEN_MS   = 150;
constexpr DWORD CLIPBOARD_ANSWER_MS = 175;
constexpr DWORD CLIPBOARD_RETRY_MS  = 25;
static_assert(CLIPBOARD_OPEN_MS + CLIPBOARD_RETRY_MS <= CLIPBOARD_ANSWER_MS &&
                  CLIPBOARD_ANSWER_MS < CLIPBOARD_BOUND_MS,
              "each step of the session ends within the bound");
// A session that is putting its rows when the bound passes waits for no other
// program; the copy waits for it to end, up to CLIPBOARD_PUT_MS after it began.
constexpr DWORD CLIPBOARD_PUT_MS = 5000;

// The list's texts in UTF-16, as the list holds them: other programs' class
// names and texts keep every character, whatever the system's code page.
struct ListedRow {
    WCHAR className[FIELD_LEN];
    WCHAR handle[FIELD_LEN];
    WCHAR text[FIELD_LEN];
    WCHAR index[FIELD_LEN];
    bool focus;
};

static void ReadListedRow(int item, ListedRow* row)
{
    ReadListCell(item, COLUMN_CLASS, row->className);
    ReadListCell(item, COLUMN_HANDLE, row->handle);
    ReadListCell(item, COLUMN_TEXT, row->text);
    ReadListCell(item, COLUMN_INDEX, row->index);
    row->focus = IsFocusRow(item);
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
static HGLOBAL FormatListRows(int count)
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
        ReadListedRow(item, &row);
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

// How far a session got. The tool's thread gives it up at the bound only
// before the clipboard takes its rows; one given up while it empties the
// clipboard leaves it empty.
enum SessionStage : LONG { SESSION_WAITING, SESSION_EMPTYING, SESSION_PUTTING, SESSION_GIVEN_UP };

// One copy's session, shared by the tool's thread and the session's thread;
// whichever lets go of it last frees it.
struct ClipboardSession {
    WorkerJob job;
    HGLOBAL text, unicode; // the session's until the clipboard takes them
    DWORD start;           // GetTickCount when the copy began
    LONG put;              // every format built is on the clipboard
    LONG stage;            // a SessionStage
};

// False when the tool's thread gave the session up first.
static bool Advance(ClipboardSession* session, LONG from, LONG to)
{
    return InterlockedCompareExchange(&session->stage, to, from) == from;
}

static void ReleaseSession(WorkerJob* job)
{
    ClipboardSession* session = (ClipboardSession*)job;
    if (session->text) GlobalFree(session->text);
    if (session->unicode) GlobalFree(session->unicode);
    HeapFree(GetProcessHeap(), 0, session);
}

static DWORD Elapsed(const ClipboardSession* session) { return GetTickCount() - session->start; }

static bool OpenClipboardWithin(HWND owner, const ClipboardSession* session)
{
    for (;;) {
        if (OpenClipboard(owner)) return true;
        if (Elapsed(session) + CLIPBOARD_RETRY_MS > CLIPBOARD_OPEN_MS) return false;
        Sleep(CLIPBOARD_RETRY_MS);
    }
}

// Emptying the clipboard waits for its present owner; one that does not
// answer now would hold the session up, so its content is left as it is.
static bool OwnerAnswers(HWND owner, const ClipboardSession* session)
{
    HWND present = GetClipboardOwner();
    if (!present || present == owner) return true;
    const DWORD elapsed = Elapsed(session);
    const DWORD left    = elapsed + CLIPBOARD_RETRY_MS < CLIPBOARD_ANSWER_MS
                              ? CLIPBOARD_ANSWER_MS - elapsed
                              : CLIPBOARD_RETRY_MS;
    DWORD_PTR ignored   = 0;
    return SendMessageTimeoutA(present, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, left, &ignored) != 0;
}

// Both formats in one session. The clipboard takes each block it accepts;
// when it refuses one after it was emptied, what it took stays there.
static void RunClipboardSession(WorkerJob* job)
{
    ClipboardSession* session = (ClipboardSession*)job;
    bool put                  = false;
    // A thread that starts too late to end within the bound does nothing.
    HWND owner = Elapsed(session) < CLIPBOARD_OPEN_MS
                     ? CreateWindowExA(0, "Static", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                       nullptr, nullptr)
                     : nullptr;
    if (owner && OpenClipboardWithin(owner, session)) {
        if (OwnerAnswers(owner, session) && Advance(session, SESSION_WAITING, SESSION_EMPTYING) &&
            EmptyClipboard() && Advance(session, SESSION_EMPTYING, SESSION_PUTTING)) {
            put = SetClipboardData(CF_TEXT, session->text) != nullptr;
            if (put) session->text = nullptr;
            if (session->unicode) {
                if (SetClipboardData(CF_UNICODETEXT, session->unicode))
                    session->unicode = nullptr;
                else
                    put = false;
            }
        }
        CloseClipboard();
    }
    if (owner) DestroyWindow(owner);
    InterlockedExchange(&session->put, put);
}

// At the bound: true when the session is given up, false when the clipboard
// is taking its rows already (which waits for no other program).
static bool GiveUp(ClipboardSession* session)
{
    for (LONG stage = SESSION_WAITING; stage != SESSION_PUTTING;) {
        const LONG seen = InterlockedCompareExchange(&session->stage, SESSION_GIVEN_UP, stage);
        if (seen == stage) return true;
        stage = seen;
    }
    return false;
}

// A session given up may still run, waiting on another program: the next
// copy waits for it within its own bound instead of competing with it.
static HANDLE lateSession;

static bool LateSessionEnded(DWORD start)
{
    if (!lateSession) return true;
    if (!WaitAnswering(lateSession, start, CLIPBOARD_OPEN_MS)) return false;
    CloseHandle(lateSession);
    lateSession = nullptr;
    return true;
}

// Puts both formats on the clipboard within the bound; the blocks are the
// session's from here on. False when the session failed or did not end in
// time: then the clipboard holds what it held before, unless the platform
// refused the text after it was emptied, or the owner let go of its content
// only after the bound.
static bool PutOnClipboard(HGLOBAL text, HGLOBAL unicode)
{
    const DWORD start         = GetTickCount();
    ClipboardSession* session = LateSessionEnded(start)
                                    ? (ClipboardSession*)NewJob(sizeof(ClipboardSession),
                                                                RunClipboardSession, ReleaseSession)
                                    : nullptr;
    if (!session) {
        GlobalFree(text);
        if (unicode) GlobalFree(unicode);
        return false;
    }
    session->text    = text;
    session->unicode = unicode;
    session->start   = start;
    HANDLE thread    = StartWorker(&session->job);
    if (!thread) return false;
    bool ended = WaitAnswering(thread, start, CLIPBOARD_BOUND_MS);
    if (!ended && !GiveUp(session)) ended = WaitAnswering(thread, start, CLIPBOARD_PUT_MS);
    const bool put = ended && session->put;
    if (ended)
        CloseHandle(thread);
    else
        lateSession = thread;
    LetGoOfJob(&session->job);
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

// A copy asked for while one is still waiting (a WM_COMMAND sent meanwhile)
// would only compete with it for the clipboard.
static bool copying;

void OnCopyRows()
{
    HWND focus = GetFocus();
    if (IsEditWithSelection(focus)) {
        SendMessageA(focus, WM_COPY, 0, 0);
        return;
    }
    const int count = ListRowCount();
    if (count <= 0) return; // an empty list leaves the clipboard as it was
    if (copying) {
        MessageBeep(MB_OK);
        return;
    }
    copying         = true;
    HGLOBAL unicode = FormatListRows(count);
    HGLOBAL text    = unicode ? ToAnsiText(unicode) : nullptr;
    if (!text && unicode) GlobalFree(unicode);
    if (!text || !PutOnClipboard(text, unicode)) MessageBeep(MB_OK);
    copying = false;
}
