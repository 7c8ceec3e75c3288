// Fills the hierarchy list view for AppState.point: the picked window (after
// the see-through rule), its visible descendants under the point in reverse
// visiting order, then its ancestors. Queries foreign windows only through the
// window-system seam; talks to its own list view (comctl32) directly.
#include "inspect/hierarchy.h"

#include "platform/window_system.h"

#include <commctrl.h>
#include <algorithm>
#include <cstring>
#include <iterator>

HWND listView;

static AppState* app;
static int columnWidths[4];

struct ColumnSpec {
    const char* header;
    int width; // 0: shares what the fixed columns leave
};

static const ColumnSpec listColumns[] = {
    {"[?]クラス名",  0},
    {"HWND",         80},
    {"ウィンドウ名", 0},
    {"Index",        60},
};
static_assert(std::size(listColumns) == 4, "the list has four columns");

void CreateHierarchyList(HWND main, AppState* state, int left, int top, int width, int height)
{
    app      = state;
    listView = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "",
                               WS_CHILD | WS_VISIBLE | WS_VSCROLL | LVS_REPORT | LVS_SINGLESEL |
                                   LVS_SHOWSELALWAYS,
                               left, top, width, height, main, nullptr, state->instance, nullptr);
    LRESULT style = SendMessageA(listView, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
    SendMessageA(listView, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 style | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);

    RECT client;
    GetClientRect(listView, &client);
    const int shared = (client.right - client.left - 60 - 80 - GetSystemMetrics(SM_CXVSCROLL)) / 2;
    for (size_t i = 0; i < std::size(listColumns); ++i)
        columnWidths[i] = listColumns[i].width ? listColumns[i].width : shared;
}

void InsertListColumns()
{
    for (size_t i = 0; i < std::size(listColumns); ++i) {
        LVCOLUMNA column = {};
        column.mask      = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt       = LVCFMT_LEFT;
        column.cx        = columnWidths[i];
        column.pszText   = const_cast<char*>(listColumns[i].header);
        column.iSubItem  = (int)i;
        SendMessageA(listView, LVM_INSERTCOLUMNA, i, (LPARAM)&column);
    }
}

BOOL CALLBACK CountSameClassProc(HWND child, LPARAM data)
{
    ClassCountProbe* probe = (ClassCountProbe*)data;
    char className[FIELD_LEN];
    ws::GetClassName(child, className);
    if (strcmp(className, probe->className) != 0) return TRUE;
    probe->count += 1;
    if (child != probe->target) return TRUE;
    probe->found = 1;
    return FALSE;
}

// One refresh first collects its rows in final list order, then gives every
// row its same-class index from a single enumeration of the root, and only
// then reads texts and fills the list. The indices equal those of one
// enumeration per row, which would rescan the root's tree for every row.
enum class RowState { Pending, Counting, Done };

struct Row {
    HWND window;
    RowState state;
    int32_t count;
    char className[FIELD_LEN];
};

// The rows of one refresh. Its storage is kept between refreshes, so a
// refresh allocates only when a tree holds more rows than any before it.
struct RowList {
    Row* items      = nullptr;
    size_t count    = 0;
    size_t capacity = 0;

    Row& emplace_back()
    {
        if (count == capacity) {
            const size_t grown = capacity ? capacity * 2 : 64;
            void* moved = items ? HeapReAlloc(GetProcessHeap(), 0, items, grown * sizeof(Row))
                                : HeapAlloc(GetProcessHeap(), 0, grown * sizeof(Row));
            if (!moved) ExitProcess(ERROR_NOT_ENOUGH_MEMORY);
            items    = (Row*)moved;
            capacity = grown;
        }
        return items[count++];
    }
    Row& back() { return items[count - 1]; }
    void clear() { count = 0; }
    size_t size() const { return count; }
    Row* begin() { return items; }
    Row* end() { return items + count; }
};

static RowList rows;

static void VisitWindow(HWND window)
{
    rows.emplace_back();
    Row& row   = rows.back();
    row.window = window;
    ws::GetClassName(window, row.className);
}

static bool QualifiesAtPoint(HWND window, RECT* rect)
{
    if ((ws::GetStyle(window) & WS_VISIBLE) == 0) return false;
    return ws::GetWindowRect(window, rect) && ws::PtInRect(rect, app->point);
}

static void AddChildRows(HWND parent)
{
    for (HWND child = ws::FirstChild(parent); child; child = ws::NextSibling(child)) {
        RECT rect;
        if (!QualifiesAtPoint(child, &rect)) continue;
        CopyRect(&app->targetRect, &rect);
        VisitWindow(child);
        AddChildRows(child);
    }
}

// Static texts, DirectUI hosts and every button but a plain push button let
// the inspection through to a sibling under the point.
static bool IsSeeThrough(HWND hit, const char* className)
{
    if (hit == ws::GetRoot(hit)) return false;
    if (lstrcmpiA(className, "Static") == 0 || lstrcmpiA(className, "DirectUIHWND") == 0)
        return true;
    return lstrcmpiA(className, "Button") == 0 && (ws::GetStyle(hit) & 7) != 0;
}

static HWND ResolveSeeThrough(HWND hit)
{
    char className[FIELD_LEN];
    ws::GetClassName(hit, className);
    if (IsSeeThrough(hit, className)) {
        for (HWND sibling = ws::FirstChild(ws::GetParent(hit)); sibling;
             sibling = ws::NextSibling(sibling)) {
            RECT rect;
            if (sibling == hit || !QualifiesAtPoint(sibling, &rect)) continue;
            CopyRect(&app->targetRect, &rect);
            VisitWindow(sibling);
            AddChildRows(sibling);
            return sibling;
        }
    }
    VisitWindow(hit);
    AddChildRows(hit);
    return hit;
}

static void AppendAncestors(HWND picked)
{
    char className[FIELD_LEN];
    for (HWND w = ws::GetParent(picked); w; w = ws::GetParent(w)) {
        ws::GetClassName(w, className);
        if (strcmp(className, "#32769") == 0) break;
        VisitWindow(w);
    }
}

struct IndexPass {
    size_t pending;
};

static BOOL CALLBACK CountRowsProc(HWND child, LPARAM data)
{
    IndexPass* pass = (IndexPass*)data;
    char className[FIELD_LEN];
    ws::GetClassName(child, className);
    if (className[0] == '\0') return TRUE;
    for (Row& row : rows) {
        if (row.state != RowState::Counting || strcmp(row.className, className) != 0) continue;
        row.count += 1;
        if (child != row.window) continue;
        row.state = RowState::Done;
        pass->pending -= 1;
    }
    return pass->pending > 0;
}

// A top-level window has index 0; a descendant its 1-based position among the
// root's descendants of the same class in enumeration order; a window the
// enumeration does not meet (or whose class is unreadable) -1.
static void AssignIndices()
{
    for (Row& row : rows) {
        row.count = 0;
        row.state = RowState::Pending;
        HWND root = ws::GetRoot(row.window);
        if (root == row.window || root == nullptr) row.state = RowState::Done;
        else if (row.className[0] == '\0') row.state = RowState::Done, row.count = -1;
    }
    for (Row& first : rows) {
        if (first.state != RowState::Pending) continue;
        HWND root      = ws::GetRoot(first.window);
        IndexPass pass = {0};
        for (Row& row : rows) {
            if (row.state != RowState::Pending || ws::GetRoot(row.window) != root) continue;
            row.state = RowState::Counting;
            pass.pending += 1;
        }
        ws::EnumChildWindows(root, CountRowsProc, (LPARAM)&pass);
        for (Row& row : rows) {
            if (row.state != RowState::Counting) continue;
            row.state = RowState::Done;
            row.count = -1;
        }
    }
}

static void SetSubItem(int index, int subItem, char* text)
{
    LVITEMA item      = {};
    item.mask         = LVIF_TEXT;
    item.iItem        = index;
    item.iSubItem     = subItem;
    item.pszText      = text;
    item.cchTextMax   = FIELD_LEN;
    SendMessageA(listView, LVM_SETITEMA, 0, (LPARAM)&item);
}

// A window that stops answering costs one text timeout per refresh: further
// rows of the same thread are shown without text until the next refresh.
static DWORD silentThread;

static void ReadRowText(HWND window, char* text)
{
    text[0] = '\0';
    if (silentThread && ws::GetWindowThread(window) == silentThread) return;
    if (!ws::GetWindowText(window, text)) silentThread = ws::GetWindowThread(window);
}

static void AddWindowRow(const Row& row, int index)
{
    char handleText[FIELD_LEN], windowText[FIELD_LEN], indexText[FIELD_LEN];
    char className[FIELD_LEN];
    memcpy(className, row.className, FIELD_LEN);
    FormatField(handleText, "0x%08x", (unsigned)(UINT_PTR)row.window);
    ReadRowText(row.window, windowText);
    FormatField(indexText, "%d", row.count);
    if (!ws::IsWindow(row.window)) return; // gone while being read: list only what is there

    LVITEMA item    = {};
    item.mask       = LVIF_TEXT;
    item.iItem      = index;
    item.pszText    = className;
    item.cchTextMax = FIELD_LEN;
    item.state      = INDEXTOSTATEIMAGEMASK(row.window == app->focusWindow ? 2 : 1);
    item.stateMask  = LVIS_STATEIMAGEMASK;
    int inserted = (int)SendMessageA(listView, LVM_INSERTITEMA, 0, (LPARAM)&item);
    if (inserted < 0) return;
    SendMessageA(listView, LVM_SETITEMSTATE, inserted, (LPARAM)&item);
    SetSubItem(inserted, 1, handleText);
    SetSubItem(inserted, 2, windowText);
    SetSubItem(inserted, 3, indexText);
}

void RefreshHierarchy(HWND hit)
{
    SendMessageA(listView, LVM_DELETEALLITEMS, 0, 0);
    rows.clear();
    if (hit == nullptr) return;
    if (hit == ws::GetDesktop()) {
        VisitWindow(hit); // the bare desktop: one row, none of the top-level windows over it
    } else {
        HWND picked = ResolveSeeThrough(hit);
        size_t descendants = rows.size();
        std::reverse(rows.begin(), rows.begin() + descendants);
        AppendAncestors(picked);
    }
    AssignIndices();
    silentThread = 0;
    for (const Row& row : rows)
        AddWindowRow(row, (int)SendMessageA(listView, LVM_GETITEMCOUNT, 0, 0));
}
