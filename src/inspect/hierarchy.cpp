// Fills the hierarchy list view for AppState.point: the picked window (after
// the see-through rule), its visible descendants under the point in reverse
// visiting order, then its ancestors. Queries foreign windows only through the
// window-system seam; talks to its own list view (comctl32) directly.
#include "inspect/hierarchy.h"

#include "app/dpi.h"
#include "app/tool_text.h"
#include "inspect/class_cache.h"
#include "platform/window_system.h"

#include <commctrl.h>
#include <cstring>
#include <cwchar>
#include <iterator>

HWND listView;

static AppState* app;
static int columnWidths[LIST_COLUMN_COUNT];

struct ListColumn {
    const char* header;
    int width; // 0: shares what the fixed columns leave
};

// clang-format off
static const ListColumn listColumns[] = {
    {"[?]クラス名",  0},
    {"HWND",         80},
    {"ウィンドウ名", 0},
    {"Index",        60},
};
// clang-format on
static_assert(std::size(listColumns) == LIST_COLUMN_COUNT, "the list has four columns");

void CreateHierarchyList(HWND main, AppState* state, int left, int top, int width, int height)
{
    app           = state;
    listView      = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "",
                                    WS_CHILD | WS_VISIBLE | WS_VSCROLL | LVS_REPORT | LVS_SINGLESEL |
                                        LVS_SHOWSELALWAYS,
                                    left, top, width, height, main, nullptr, state->instance, nullptr);
    LRESULT style = SendMessageA(listView, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
    SendMessageA(listView, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 style | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);

    RECT client;
    GetClientRect(listView, &client);
    int fixed = SystemMetricForDpi(SM_CXVSCROLL, LayoutDpi());
    for (const ListColumn& column : listColumns) fixed += Scale(column.width);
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
        SendMessageA(listView, LVM_INSERTCOLUMNW, i, (LPARAM)&column);
    }
}

BOOL CALLBACK CountSameClassProc(HWND child, LPARAM data)
{
    ClassCountProbe* probe = (ClassCountProbe*)data;
    WCHAR className[FIELD_LEN];
    ws::GetClassName(child, className);
    if (wcscmp(className, probe->className) != 0) return TRUE;
    probe->count += 1;
    if (child != probe->target) return TRUE;
    probe->found = 1;
    return FALSE;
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
    if (!ws::GetWindowRect(window, rect) || !ws::PtInRect(rect, app->point)) return false;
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
            CopyRect(&app->targetRect, &rect);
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
        CopyRect(&app->targetRect, &pass->siblingRect);
        return BeginCollecting(pass, window, className, count);
    }
    if (pass->seeThrough && !pass->sibling && QualifiesAtPoint(window, &rect) &&
        ws::GetParent(window) == pass->hitParent) {
        pass->sibling = window;
        CopyRect(&app->targetRect, &rect);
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

static void SetSubItem(int index, int subItem, WCHAR* text)
{
    LVITEMW item    = {};
    item.mask       = LVIF_TEXT;
    item.iItem      = index;
    item.iSubItem   = subItem;
    item.pszText    = text;
    item.cchTextMax = FIELD_LEN;
    SendMessageA(listView, LVM_SETITEMW, 0, (LPARAM)&item);
}

// A window that stops answering costs one text timeout per refresh: further
// rows of the same thread are shown without text until the next refresh.
static DWORD silentThread;

static void ReadRowText(HWND window, WCHAR* text)
{
    text[0] = L'\0';
    if (silentThread && ws::GetWindowThread(window) == silentThread) return;
    if (!ws::GetWindowText(window, text)) silentThread = ws::GetWindowThread(window);
}

// The row is a copy: reading its text handles messages that other threads
// send, and the storage it came from must not be followed across that.
static void AddWindowRow(const Row row, int index)
{
    WCHAR handleText[FIELD_LEN], windowText[FIELD_LEN], indexText[FIELD_LEN];
    WCHAR className[FIELD_LEN];
    memcpy(className, row.className, sizeof className);
    FormatWideText(handleText, FIELD_LEN, L"0x%08x", (unsigned)(UINT_PTR)row.window);
    ReadRowText(row.window, windowText);
    FormatWideText(indexText, FIELD_LEN, L"%d", row.count);
    if (!ws::IsWindow(row.window)) return; // gone while being read: list only what is there

    LVITEMW item    = {};
    item.mask       = LVIF_TEXT;
    item.iItem      = index;
    item.pszText    = className;
    item.cchTextMax = FIELD_LEN;
    item.state      = INDEXTOSTATEIMAGEMASK(row.window == app->focusWindow ? 2 : 1);
    item.stateMask  = LVIS_STATEIMAGEMASK;
    int inserted    = (int)SendMessageA(listView, LVM_INSERTITEMW, 0, (LPARAM)&item);
    if (inserted < 0) return;
    SendMessageA(listView, LVM_SETITEMSTATE, inserted, (LPARAM)&item);
    SetSubItem(inserted, 1, handleText);
    SetSubItem(inserted, 2, windowText);
    SetSubItem(inserted, 3, indexText);
}

void RefreshHierarchy(HWND hit)
{
    // Wine's list view asks for a repaint of every inserted or changed row,
    // which costs more than all the rest for a few dozen rows; the list is
    // drawn once, complete. Not every list view repaints when redrawing is
    // turned back on, hence the explicit invalidation.
    SendMessageA(listView, WM_SETREDRAW, FALSE, 0);
    SendMessageA(listView, LVM_DELETEALLITEMS, 0, 0);
    BeginClassPass();
    CollectRows(hit);
    EndClassPass();
    silentThread = 0;
    for (size_t i = visited.size(); i-- > 0;)
        AddWindowRow(visited.items[i], (int)SendMessageA(listView, LVM_GETITEMCOUNT, 0, 0));
    for (size_t i = 0; i < ancestors.size(); ++i)
        AddWindowRow(ancestors.items[i], (int)SendMessageA(listView, LVM_GETITEMCOUNT, 0, 0));
    SendMessageA(listView, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(listView, nullptr, TRUE);
}
