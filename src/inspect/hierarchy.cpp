// Fills the hierarchy list view for AppState.point: the picked window (after
// the see-through rule), its visible descendants under the point in reverse
// visiting order, then its ancestors; every text read first, within a budget,
// then only the cells that differ written. Queries foreign windows only
// through the window-system seam; talks to its own list view (comctl32).
#include "inspect/hierarchy.h"

#include "core/dpi.h"
#include "core/text.h"
#include "inspect/class_cache.h"
#include "platform/clock.h"
#include "platform/window_system.h"

#include <commctrl.h>
#include <cstring>
#include <cwchar>
#include <iterator>

static int columnWidths[LIST_COLUMN_COUNT];

struct ColumnSpec {
    const char* header;
    int width; // 0: shares what the fixed columns leave
};

// clang-format off
static const ColumnSpec listColumns[] = {
    {"[?]クラス名",  0},
    {"HWND",         80},
    {"ウィンドウ名", 0},
    {"Index",        60},
};
// clang-format on
static_assert(std::size(listColumns) == LIST_COLUMN_COUNT, "the list has four columns");

void CreateHierarchyList(HWND main, int left, int top, int width, int height)
{
    app.listView  = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "",
                                    WS_CHILD | WS_VISIBLE | WS_VSCROLL | LVS_REPORT | LVS_SINGLESEL |
                                        LVS_SHOWSELALWAYS,
                                    left, top, width, height, main, nullptr, app.instance, nullptr);
    LRESULT style = SendMessageA(app.listView, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
    SendMessageA(app.listView, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 style | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);

    RECT client;
    GetClientRect(app.listView, &client);
    int fixed = SystemMetricForDpi(SM_CXVSCROLL, LayoutDpi());
    for (const ColumnSpec& column : listColumns) fixed += Scale(column.width);
    const int shared = (client.right - client.left - fixed) / 2;
    for (size_t i = 0; i < std::size(listColumns); ++i)
        columnWidths[i] = listColumns[i].width ? Scale(listColumns[i].width) : shared;
}

void InsertListColumns()
{
    for (size_t i = 0; i < std::size(listColumns); ++i) {
        WCHAR header[FIELD_LEN];
        WidenToolText(listColumns[i].header, header, FIELD_LEN);
        LVCOLUMNW column = {};
        column.mask      = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt       = LVCFMT_LEFT;
        column.cx        = columnWidths[i];
        column.pszText   = header;
        column.iSubItem  = (int)i;
        SendMessageA(app.listView, LVM_INSERTCOLUMNW, i, (LPARAM)&column);
    }
}

// One refresh meets the windows of the root's tree in a single enumeration.
// Under Wine every sibling step of a walk (GetWindow, FindWindowExA) and every
// window of an enumeration is a round trip to the window server, and the
// same-class indices need the enumeration anyway. It meets the windows in the
// walk's own order, a parent before its children and siblings in Z order, so
// the rows, their order and their indices all come out of that one pass, the
// same as from a walk followed by one enumeration per row. Class names and
// texts are UTF-16 throughout, as the windows hold them.
struct Row {
    HWND window;
    int32_t count; // same-class index; -1 until the enumeration meets the window
    WCHAR className[FIELD_LEN];
};

struct ClassCount {
    int32_t count;
    WCHAR className[FIELD_LEN];
};

// Its storage is kept between refreshes, so a refresh allocates only when a
// tree needs more entries than any before it.
template <typename Item> struct ReusableList {
    Item* items     = nullptr;
    size_t count    = 0;
    size_t capacity = 0;

    Item& emplace_back()
    {
        if (count == capacity) {
            const size_t grown = capacity ? capacity * 2 : 64;
            void* moved = items ? HeapReAlloc(GetProcessHeap(), 0, items, grown * sizeof(Item))
                                : HeapAlloc(GetProcessHeap(), 0, grown * sizeof(Item));
            if (!moved) ExitProcess(ERROR_NOT_ENOUGH_MEMORY);
            items    = (Item*)moved;
            capacity = grown;
        }
        return items[count++];
    }
    void clear() { count = 0; }
    void truncate(size_t kept) { count = kept; }
    size_t size() const { return count; }
    Item* begin() { return items; }
    Item* end() { return items + count; }
};

// The picked window and its qualifying descendants in visiting order; the
// picked window's ancestors from its parent up; the windows met so far, by class.
static ReusableList<Row> visited;
static ReusableList<Row> ancestors;
static ReusableList<ClassCount> classCounts;

static int32_t CountClass(const WCHAR* className)
{
    if (className[0] == L'\0') return -1;
    for (ClassCount& c : classCounts)
        if (wcscmp(c.className, className) == 0) return ++c.count;
    ClassCount& added = classCounts.emplace_back();
    memcpy(added.className, className, sizeof added.className);
    added.count = 1;
    return 1;
}

static void Visit(HWND window, const WCHAR* className, int32_t count)
{
    Row& row   = visited.emplace_back();
    row.window = window;
    row.count  = className[0] ? count : -1;
    memcpy(row.className, className, sizeof row.className);
}

static bool IsVisited(HWND window)
{
    for (const Row& row : visited)
        if (row.window == window) return true;
    return false;
}

// The rectangle first: far fewer windows contain the point than are hidden,
// and each query on another process's window is a round trip.
static bool QualifiesAtPoint(HWND window, RECT* rect)
{
    if (!ws::GetWindowRect(window, rect) || !ws::PtInRect(rect, app.point)) return false;
    return (ws::GetStyle(window) & WS_VISIBLE) != 0;
}

static bool HasChildAtPoint(HWND parent)
{
    for (HWND child = ws::FirstChild(parent); child; child = ws::NextSibling(child)) {
        RECT rect;
        if (QualifiesAtPoint(child, &rect)) return true;
    }
    return false;
}

// Equal ignoring the case of ASCII letters only: a name that differs from
// the ASCII one outside ASCII (a long s, a dotted capital I, a full-width
// letter) is another class, whatever a linguistic comparison makes of it.
static bool EqualsAsciiIgnoringCase(const WCHAR* name, const char* ascii)
{
    for (;; ++name, ++ascii) {
        WCHAR a = *name, b = (WCHAR)(unsigned char)*ascii;
        if (a >= L'A' && a <= L'Z') a += L'a' - L'A';
        if (b >= L'A' && b <= L'Z') b += L'a' - L'A';
        if (a != b) return false;
        if (a == 0) return true;
    }
}

// Static texts, DirectUI hosts and every button but a plain push button let
// the inspection through to a sibling under the point.
static bool IsSeeThrough(HWND hit, const WCHAR* className)
{
    if (EqualsAsciiIgnoringCase(className, "Static") ||
        EqualsAsciiIgnoringCase(className, "DirectUIHWND"))
        return true;
    return EqualsAsciiIgnoringCase(className, "Button") && (ws::GetStyle(hit) & 7) != 0;
}

static HWND LaterSiblingAtPoint(HWND window, RECT* rect)
{
    for (HWND sibling = ws::NextSibling(window); sibling; sibling = ws::NextSibling(sibling))
        if (QualifiesAtPoint(sibling, rect)) return sibling;
    return nullptr;
}

// The first window the enumeration meets after the whole subtree of `window`.
static HWND NextAfterSubtree(HWND root, HWND window)
{
    for (HWND w = window; w && w != root; w = ws::GetParent(w))
        if (HWND next = ws::NextSibling(w)) return next;
    return nullptr;
}

struct Pass {
    HWND root, hit, hitParent;
    bool seeThrough;
    HWND sibling; // the see-through replacement, once known
    RECT siblingRect;
    bool collecting;     // the picked window was met: descendants under the point follow
    HWND end;            // where the picked window's subtree ends
    size_t ancestorsDue; // ancestors below the root not met yet; they are met top-down
};

static BOOL BeginCollecting(Pass* pass, HWND picked, const WCHAR* className, int32_t count)
{
    Visit(picked, className, count);
    if (!HasChildAtPoint(picked)) return FALSE; // nothing further down is listed
    pass->collecting = true;
    pass->end        = NextAfterSubtree(pass->root, picked);
    return TRUE;
}

static BOOL CALLBACK CollectRowsProc(HWND window, LPARAM data)
{
    Pass* pass = (Pass*)data;
    if (window == pass->end) return FALSE;
    WCHAR className[FIELD_LEN];
    ReadClassName(window, className);
    const int32_t count = CountClass(className);
    RECT rect;
    if (pass->collecting) {
        if (QualifiesAtPoint(window, &rect) && IsVisited(ws::GetParent(window))) {
            CopyRect(&app.targetRect, &rect);
            Visit(window, className, count);
        }
        return TRUE;
    }
    if (pass->ancestorsDue > 0) {
        Row& due = ancestors.items[pass->ancestorsDue - 1];
        if (window == due.window) {
            due.count = due.className[0] ? count : -1;
            pass->ancestorsDue -= 1;
        }
        return TRUE;
    }
    // Inside the hit's parent from here on, until the picked window is met.
    if (window == pass->hit) {
        if (pass->seeThrough) pass->sibling = LaterSiblingAtPoint(window, &pass->siblingRect);
        return pass->sibling ? TRUE : BeginCollecting(pass, window, className, count);
    }
    if (window == pass->sibling) {
        CopyRect(&app.targetRect, &pass->siblingRect);
        return BeginCollecting(pass, window, className, count);
    }
    if (pass->seeThrough && !pass->sibling && QualifiesAtPoint(window, &rect) &&
        ws::GetParent(window) == pass->hitParent) {
        pass->sibling = window;
        CopyRect(&app.targetRect, &rect);
        return BeginCollecting(pass, window, className, count);
    }
    return TRUE;
}

// A top-level window has index 0; a descendant its 1-based position among the
// root's descendants of the same class in enumeration order; a window the
// enumeration does not meet (or whose class is unreadable) -1.
static void CollectRows(HWND hit)
{
    visited.clear();
    ancestors.clear();
    classCounts.clear();
    if (hit == nullptr) return;
    WCHAR className[FIELD_LEN];
    ReadClassName(hit, className);
    if (hit == ws::GetDesktop()) {
        Visit(hit, className,
              0); // the bare desktop: one row, none of the top-level windows over it
        return;
    }
    const HWND root = ws::GetRoot(hit);
    if (hit == root || root == nullptr) {
        Visit(hit, className, 0);
        Pass pass       = {};
        pass.root       = root;
        pass.collecting = true;
        if (root && HasChildAtPoint(root))
            ws::EnumChildWindows(root, CollectRowsProc, (LPARAM)&pass);
        return;
    }

    Pass pass = {};
    for (HWND w = ws::GetParent(hit); w; w = ws::GetParent(w)) {
        WCHAR parentClass[FIELD_LEN];
        ReadClassName(w, parentClass);
        if (wcscmp(parentClass, L"#32769") == 0) break;
        Row& row   = ancestors.emplace_back();
        row.window = w;
        row.count  = w == root ? 0 : -1;
        memcpy(row.className, parentClass, sizeof row.className);
        if (w != root) pass.ancestorsDue += 1;
    }
    pass.root       = root;
    pass.hit        = hit;
    pass.hitParent  = ws::GetParent(hit);
    pass.seeThrough = IsSeeThrough(hit, className);
    ws::EnumChildWindows(root, CollectRowsProc, (LPARAM)&pass);
    if (visited.size() == 0) Visit(hit, className, -1); // the tree changed under the pass
}

// --- the rows of one refresh, texts and all -----------------------------------

// The state images of the check box column.
constexpr UINT FOCUS_CHECK = INDEXTOSTATEIMAGEMASK(2);
constexpr UINT NO_CHECK    = INDEXTOSTATEIMAGEMASK(1);

struct BuiltRow {
    HWND window;
    DWORD thread;
    DWORD textAge; // refreshes since the text shown was read; MAXDWORD when none is kept
    UINT check;    // the state image: checked for the focus window
    WCHAR cells[LIST_COLUMN_COUNT][FIELD_LEN];
};

// Top to bottom, as the list is to show them.
static ReusableList<BuiltRow> built;

static void BuildRow(const Row& row)
{
    BuiltRow& next = built.emplace_back();
    next.window    = row.window;
    next.thread    = ws::GetWindowThread(row.window);
    next.textAge   = MAXDWORD;
    next.check     = row.window == app.focusWindow ? FOCUS_CHECK : NO_CHECK;
    memcpy(next.cells[COLUMN_CLASS], row.className, sizeof next.cells[COLUMN_CLASS]);
    FormatWideText(next.cells[COLUMN_HANDLE], FIELD_LEN, L"0x%08x", (unsigned)(UINT_PTR)row.window);
    next.cells[COLUMN_TEXT][0] = L'\0';
    FormatWideText(next.cells[COLUMN_INDEX], FIELD_LEN, L"%d", row.count);
}

// The texts of one refresh share a budget, so that programs slow to answer
// hold the tool's own input up by at most that much a tick: 100 ms, what one
// window that stopped answering cost a tick before (its one text timeout),
// and short enough that posted input is taken within 150 ms even when it comes
// just as a tick starts. A healthy window answers within a millisecond, under
// Wine on a busy machine too; a thread that took longer than 30 ms is busy
// elsewhere, and its further rows wait for later refreshes instead of spending
// the budget one by one, so that one slow program leaves most of the budget to
// the others. A row whose text is not read shows the one last read for its
// window in the last 32 refreshes (8 s at the default interval): the rows of
// one slow thread are read one a refresh, and twenty of them (a deep dialog of
// a busy program) go round in 20 refreshes, however far apart the ticks are.
constexpr DWORD textBudgetMs      = 100;
constexpr DWORD slowTextMs        = 30;
constexpr DWORD textKeptRefreshes = 32;

static DWORD refreshCount;

struct KeptText {
    HWND window;
    DWORD readAt; // refreshCount
    WCHAR text[FIELD_LEN];
};

static ReusableList<KeptText> keptTexts;

static void ForgetOldTexts(DWORD now)
{
    size_t kept = 0;
    for (KeptText& entry : keptTexts) {
        if (now - entry.readAt > textKeptRefreshes) continue;
        if (&entry != &keptTexts.items[kept]) memcpy(&keptTexts.items[kept], &entry, sizeof entry);
        kept += 1;
    }
    keptTexts.truncate(kept);
}

static KeptText* KeptTextOf(HWND window)
{
    for (KeptText& entry : keptTexts)
        if (entry.window == window) return &entry;
    return nullptr;
}

static void KeepText(HWND window, const WCHAR* text)
{
    KeptText* entry = KeptTextOf(window);
    if (!entry) {
        entry         = &keptTexts.emplace_back();
        entry->window = window;
    }
    entry->readAt = refreshCount;
    memcpy(entry->text, text, sizeof entry->text);
}

static bool Holds(ReusableList<DWORD>& threads, DWORD thread)
{
    for (DWORD id : threads)
        if (id == thread) return true;
    return false;
}

// The threads found slow in this refresh, and in the one before.
static ReusableList<DWORD> slowThreads, slowBefore;

// Rows of threads that were slow in the refresh before are read last, so that
// they cannot spend the budget of the healthy ones; among equals, the text
// read longest ago (or never) first, so that the rows of a slow thread take
// turns.
static bool ReadFirst(const BuiltRow& a, const BuiltRow& b)
{
    const bool aSlow = Holds(slowBefore, a.thread), bSlow = Holds(slowBefore, b.thread);
    if (aSlow != bSlow) return bSlow;
    return a.textAge > b.textAge;
}

static ReusableList<size_t> readOrder;

static void OrderReads()
{
    readOrder.clear();
    for (size_t i = 0; i < built.size(); ++i) {
        size_t at = readOrder.size();
        readOrder.emplace_back();
        for (; at > 0 && ReadFirst(built.items[i], built.items[readOrder.items[at - 1]]); --at)
            readOrder.items[at] = readOrder.items[at - 1];
        readOrder.items[at] = i;
    }
}

// Each read handles the messages other threads send meanwhile; the rows are
// reached by index after it, and the list is not touched until all are read.
static void ReadRowTexts()
{
    const DWORD now = ++refreshCount;
    ForgetOldTexts(now);
    for (BuiltRow& row : built) {
        const KeptText* kept = KeptTextOf(row.window);
        if (!kept) continue;
        row.textAge = now - kept->readAt;
        memcpy(row.cells[COLUMN_TEXT], kept->text, sizeof row.cells[COLUMN_TEXT]);
    }
    OrderReads();

    slowThreads.clear();
    const LARGE_INTEGER start = ClockNow();
    for (size_t next = 0; next < readOrder.size(); ++next) {
        const size_t index = readOrder.items[next];
        const HWND window  = built.items[index].window;
        const DWORD thread = built.items[index].thread;
        const DWORD spent  = MsSince(start);
        if (spent >= textBudgetMs || Holds(slowThreads, thread)) continue;
        WCHAR text[FIELD_LEN];
        const LARGE_INTEGER sent = ClockNow();
        const bool answered      = ws::GetWindowText(window, text, FIELD_LEN, textBudgetMs - spent);
        if (!answered || MsSince(sent) > slowTextMs) slowThreads.emplace_back() = thread;
        if (!answered) continue;
        memcpy(built.items[index].cells[COLUMN_TEXT], text, sizeof text);
        KeepText(window, text);
    }
    slowBefore.clear();
    for (DWORD thread : slowThreads) slowBefore.emplace_back() = thread;
}

// A window gone while the texts were read is not listed: the list shows only
// what is there.
static void DropVanishedRows()
{
    size_t kept = 0;
    for (BuiltRow& row : built) {
        if (!ws::IsWindow(row.window)) continue;
        if (&row != &built.items[kept]) memcpy(&built.items[kept], &row, sizeof row);
        kept += 1;
    }
    built.truncate(kept);
}

// --- the list view ----------------------------------------------------------------

// Every state of a row that a reader can see; a row shows its check box alone.
constexpr UINT ROW_STATES =
    LVIS_STATEIMAGEMASK | LVIS_SELECTED | LVIS_FOCUSED | LVIS_CUT | LVIS_DROPHILITED;

void ReadListCell(int item, int column, WCHAR* text)
{
    text[0]         = L'\0';
    LVITEMW cell    = {};
    cell.iSubItem   = column;
    cell.pszText    = text;
    cell.cchTextMax = FIELD_LEN;
    SendMessageA(app.listView, LVM_GETITEMTEXTW, item, (LPARAM)&cell);
}

bool IsFocusRow(int item)
{
    return (SendMessageA(app.listView, LVM_GETITEMSTATE, item, LVIS_STATEIMAGEMASK) &
            LVIS_STATEIMAGEMASK) == FOCUS_CHECK;
}

int ListRowCount() { return (int)SendMessageA(app.listView, LVM_GETITEMCOUNT, 0, 0); }

static void SetCell(int item, int column, WCHAR* text)
{
    LVITEMW cell    = {};
    cell.mask       = LVIF_TEXT;
    cell.iItem      = item;
    cell.iSubItem   = column;
    cell.pszText    = text;
    cell.cchTextMax = FIELD_LEN;
    SendMessageA(app.listView, LVM_SETITEMW, 0, (LPARAM)&cell);
}

static bool ShowsWindowOf(int item, const BuiltRow& row)
{
    WCHAR handle[FIELD_LEN];
    ReadListCell(item, COLUMN_HANDLE, handle);
    return wcscmp(handle, row.cells[COLUMN_HANDLE]) == 0;
}

static void InsertRow(int item, BuiltRow& row)
{
    LVITEMW inserted    = {};
    inserted.mask       = LVIF_TEXT;
    inserted.iItem      = item;
    inserted.pszText    = row.cells[COLUMN_CLASS];
    inserted.cchTextMax = FIELD_LEN;
    SendMessageA(app.listView, LVM_INSERTITEMW, 0, (LPARAM)&inserted);
}

// Each cell is written only when it differs: the list view then repaints
// only what changed.
static void UpdateRow(int item, BuiltRow& row)
{
    for (int column = 0; column < LIST_COLUMN_COUNT; ++column) {
        WCHAR shown[FIELD_LEN];
        ReadListCell(item, column, shown);
        if (wcscmp(shown, row.cells[column]) != 0) SetCell(item, column, row.cells[column]);
    }
    if ((UINT)SendMessageA(app.listView, LVM_GETITEMSTATE, item, ROW_STATES) == row.check) return;
    LVITEMW state   = {};
    state.state     = row.check;
    state.stateMask = ROW_STATES;
    SendMessageA(app.listView, LVM_SETITEMSTATE, item, (LPARAM)&state);
}

// The list becomes the built rows with no send to another thread on the way:
// a reader, whom the tool answers only while it waits for a send of its own or
// for its queue, sees the whole list of one refresh or of the next. Rows that
// show the same windows at the top and at the bottom stay; between them, rows
// are rewritten in place, and only the surplus is deleted or inserted.
static void ShowRows()
{
    const int want  = (int)built.size();
    const int shown = ListRowCount();
    int bottom      = 0;
    while (bottom < shown && bottom < want &&
           ShowsWindowOf(shown - 1 - bottom, built.items[want - 1 - bottom]))
        bottom += 1;
    int top = 0;
    while (top < shown - bottom && top < want - bottom && ShowsWindowOf(top, built.items[top]))
        top += 1;
    const int rewritten = (shown < want ? shown : want) - bottom - top;
    for (int surplus = shown - bottom - top - rewritten; surplus > 0; --surplus)
        SendMessageA(app.listView, LVM_DELETEITEM, top + rewritten, 0);
    for (int item = top + rewritten; item < want - bottom; ++item)
        InsertRow(item, built.items[item]);
    for (int item = 0; item < want; ++item) UpdateRow(item, built.items[item]);
}

void RefreshHierarchy(HWND hit)
{
    BeginClassPass();
    CollectRows(hit);
    EndClassPass();
    built.clear();
    for (size_t i = visited.size(); i-- > 0;) BuildRow(visited.items[i]);
    for (const Row& row : ancestors) BuildRow(row);
    ReadRowTexts();
    DropVanishedRows();
    ShowRows();
}
