// The highlight overlay: one pane per monitor, each a modeless, item-less
// dialog from an in-memory template that covers its monitor, layered with a
// colour key; each over-draws its previous frame and ring in the key colour
// and draws the new ones in red (user32 dialogs, regions and monitors, gdi32).
//
// Its window region is exactly what it draws, because some window systems
// (Wine among them) hit-test a colour-keyed window everywhere: outside the
// red pixels, the overlay is then neither hit nor clicked, from any process.
// One window over the whole virtual screen is no overlay under a window
// manager: a window that covers a monitor counts as full-screen there, and is
// fitted onto one monitor.
#include "inspect/overlay.h"

#include "core/dpi.h"
#include "core/message_source.h"
#include "platform/window_system.h"

#include <algorithm>
#include <climits>
#include <iterator>

struct alignas(4) OverlayTemplate {
    DLGTEMPLATE dialog;
    WORD menu, windowClass, title;
};

static const OverlayTemplate overlayTemplate = {
    {WS_POPUP | WS_VISIBLE, WS_EX_LAYERED | WS_EX_TOPMOST, 0, 0, 0, 100, 100}, 0, 0, 0};

static constexpr COLORREF RED  = RGB(255, 0, 0);
static constexpr int RING_SIZE = 5;

// What a pane drew last, in screen coordinates.
struct OverlayPaintState {
    BYTE frameDrawn;
    BYTE markDrawn;
    RECT lastFrame;
    POINT lastMark;
    int lastMarkSize; // the ring's radius when it was drawn
};

// A pane's paint state outlives the pane, so that the first paint of a new
// one erases, in the key colour, where the one before it last drew.
struct OverlayPane {
    HWND window;
    ws::Monitor monitor;
    // What the pane shows, in its client coordinates. Before the first paint
    // it is none and the window has no region, so that the first paint fills
    // the whole background with the key colour.
    HRGN shownRegion;
    OverlayPaintState paint;
};

static OverlayPane panes[ws::MONITOR_MAX];
static size_t paneCount; // the monitors the panes cover; none while the overlay is closed
static size_t creatingPane;

static OverlayPane* PaneOf(HWND window)
{
    for (size_t i = 0; i < paneCount; ++i)
        if (window && panes[i].window == window) return &panes[i];
    return nullptr;
}

bool IsOverlayPane(HWND window) { return PaneOf(window) != nullptr; }

// Sizes at 96 DPI; the frame, the ring and their lines grow with the DPI of
// the monitor they are on.
static int LineWidth(int dpi)
{
    return MulDiv(app.borderChoice == ID_BORDER_1 ? 1 : 2, dpi, BASE_DPI);
}
static int RingSize(int dpi) { return MulDiv(RING_SIZE, dpi, BASE_DPI); }
static bool RingShown() { return app.pickMode != ID_MODE_FOLLOW; }

// As the platform places a window: the monitor that holds most of the
// rectangle, else the nearest.
static int DpiNearest(const RECT& r)
{
    int dpi   = BASE_DPI;
    LONG best = LONG_MIN;
    for (size_t i = 0; i < paneCount; ++i) {
        const RECT& m     = panes[i].monitor.area;
        const LONG width  = std::min(r.right, m.right) - std::max(r.left, m.left);
        const LONG height = std::min(r.bottom, m.bottom) - std::max(r.top, m.top);
        const LONG score =
            width > 0 && height > 0 ? width * height : std::min(width, 0L) + std::min(height, 0L);
        if (score > best) {
            best = score;
            dpi  = panes[i].monitor.dpi;
        }
    }
    return dpi;
}

static int FrameDpi() { return DpiNearest(app.targetRect); }
static int RingDpi()
{
    const POINT p = app.point;
    return DpiNearest({p.x, p.y, p.x + 1, p.y + 1});
}

static HRGN FrameRegion(const RECT& frame, int width)
{
    HRGN outer = CreateRectRgnIndirect(&frame);
    HRGN inner = CreateRectRgn(frame.left + width, frame.top + width, frame.right - width,
                               frame.bottom - width);
    CombineRgn(outer, outer, inner, RGN_DIFF);
    DeleteObject(inner);
    return outer;
}

// The ring's pixels lie inside a disc one pixel wider than the ring on every
// side; its centre stays out of the region so that the point being picked is
// never covered.
static HRGN RingRegion(POINT centre, int size, int width)
{
    HRGN outer = CreateEllipticRgn(centre.x - size - 1, centre.y - size - 1, centre.x + size + 2,
                                   centre.y + size + 2);
    const int hole = size - width - 1;
    HRGN inner     = CreateEllipticRgn(centre.x - hole, centre.y - hole, centre.x + hole + 1,
                                       centre.y + hole + 1);
    CombineRgn(outer, outer, inner, RGN_DIFF);
    DeleteObject(inner);
    return outer;
}

// The part of the shape on a pane's monitor, in the pane's coordinates: a
// shape that moves on one monitor leaves the panes of the others as they are.
// It is made there, where the pane draws: an ellipse made at negative
// coordinates and moved would not lie on the pixels the pane draws.
static HRGN PaneShape(const OverlayPane& pane)
{
    const RECT& m = pane.monitor.area;
    HRGN shape    = CreateRectRgn(0, 0, m.right - m.left, m.bottom - m.top);
    HRGN drawn    = CreateRectRgn(0, 0, 0, 0);
    if (!IsRectEmpty(&app.targetRect)) {
        RECT frame = app.targetRect;
        OffsetRect(&frame, -m.left, -m.top);
        HRGN outline = FrameRegion(frame, LineWidth(FrameDpi()));
        CombineRgn(drawn, drawn, outline, RGN_OR);
        DeleteObject(outline);
    }
    if (RingShown()) {
        const int dpi = RingDpi();
        HRGN ring     = RingRegion({app.point.x - m.left, app.point.y - m.top}, RingSize(dpi),
                                   LineWidth(dpi));
        CombineRgn(drawn, drawn, ring, RGN_OR);
        DeleteObject(ring);
    }
    CombineRgn(shape, shape, drawn, RGN_AND);
    DeleteObject(drawn);
    return shape;
}

// The window owns a region once it is set; a copy goes to the platform.
static void ApplyRegion(HWND dialog, HRGN region)
{
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(copy, region, nullptr, RGN_COPY);
    SetWindowRgn(dialog, copy, FALSE);
}

// In screen coordinates: the DC's origin is the pane's monitor's.
static void DrawFrameAndRing(HDC dc, OverlayPaintState& paint)
{
    if (paint.frameDrawn) {
        Rectangle(dc, paint.lastFrame.left, paint.lastFrame.top, paint.lastFrame.right,
                  paint.lastFrame.bottom);
        paint.frameDrawn = 0;
    }
    if (paint.markDrawn) {
        const POINT m = paint.lastMark;
        const int r   = paint.lastMarkSize;
        Ellipse(dc, m.x - r, m.y - r, m.x + r, m.y + r);
        paint.markDrawn = 0;
    }
    SetDCPenColor(dc, RED);
    // A line several pixels wide is drawn as nested one-pixel outlines, each
    // one pixel further in.
    const RECT f = app.targetRect;
    // An empty rectangle has no frame; its inner outline, turned inside out,
    // would leave a red dot at the screen's origin.
    if (!IsRectEmpty(&f)) {
        const int width = LineWidth(FrameDpi());
        paint.lastFrame = f;
        for (int i = 0; i < width; ++i)
            Rectangle(dc, f.left + i, f.top + i, f.right - i, f.bottom - i);
        paint.frameDrawn = 1;
    }
    if (RingShown()) {
        const POINT p      = app.point;
        const int dpi      = RingDpi();
        const int r        = RingSize(dpi);
        const int width    = LineWidth(dpi);
        paint.lastMark     = p;
        paint.lastMarkSize = r;
        for (int i = 0; i < width; ++i)
            Ellipse(dc, p.x - r + i, p.y - r + i, p.x + r - i, p.y + r - i);
        paint.markDrawn = 1;
    }
}

// Where a paint must reach when the shape goes from what is shown to `next`:
// every pixel of either, and no other.
static HRGN ChangedArea(const OverlayPane& pane, HRGN next)
{
    HRGN both = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(both, pane.shownRegion, next, RGN_OR);
    return both;
}

// Only a frame or ring that moved, changed width or came or went costs a
// paint, and only over the old and the new shape, and only of the panes it
// touches: a paint of a colour-keyed window makes some window systems (Wine
// among them) scan and upload the whole window again. Before the first paint
// the whole pane is painted.
void RepaintOverlay(UINT flags)
{
    for (size_t i = 0; i < paneCount; ++i) {
        const OverlayPane& pane = panes[i];
        if (!pane.window) continue;
        if (!pane.shownRegion) {
            RedrawWindow(pane.window, nullptr, nullptr, flags);
            continue;
        }
        HRGN next = PaneShape(pane);
        if (!EqualRgn(pane.shownRegion, next)) {
            HRGN both = ChangedArea(pane, next);
            RedrawWindow(pane.window, nullptr, both, flags);
            DeleteObject(both);
        }
        DeleteObject(next);
    }
}

static INT_PTR OnOverlayPaint(HWND dialog)
{
    OverlayPane* pane = PaneOf(dialog);
    if (!pane) return FALSE;
    // Paint over the old shape and the new one, then keep only the new one.
    // The shape is taken again here: it may have moved since the repaint was
    // asked for. A paint that frames the same window again changes nothing;
    // setting an equal region would still cost Wine a reshaping of the
    // whole-monitor window.
    HRGN next          = PaneShape(*pane);
    const bool reshape = !pane->shownRegion || !EqualRgn(pane->shownRegion, next);
    if (pane->shownRegion && reshape) {
        HRGN both = ChangedArea(*pane, next);
        ApplyRegion(dialog, both);
        InvalidateRgn(dialog, both, FALSE);
        DeleteObject(both);
    }

    PAINTSTRUCT paint;
    HDC dc = BeginPaint(dialog, &paint);
    SetViewportOrgEx(dc, -pane->monitor.area.left, -pane->monitor.area.top, nullptr);
    HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ oldPen   = SelectObject(dc, GetStockObject(DC_PEN));
    SetDCPenColor(dc, GetSysColor(COLOR_BTNFACE));
    DrawFrameAndRing(dc, pane->paint);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    EndPaint(dialog, &paint);

    if (reshape) ApplyRegion(dialog, next);
    if (pane->shownRegion) DeleteObject(pane->shownRegion);
    pane->shownRegion = next;
    return FALSE;
}

// A pane put onto a monitor starts again as before its first paint: the
// shape it shows belongs to where it was.
static void CoverMonitor(OverlayPane& pane)
{
    if (pane.shownRegion) DeleteObject(pane.shownRegion);
    pane.shownRegion = nullptr;
    SetWindowRgn(pane.window, nullptr, FALSE);
    const RECT& m = pane.monitor.area;
    MoveWindow(pane.window, m.left, m.top, m.right - m.left, m.bottom - m.top, TRUE);
    InvalidateRect(pane.window, nullptr, TRUE);
}

static void OpenPane(size_t index)
{
    creatingPane = index;
    CreateDialogIndirectParamA(app.instance, &overlayTemplate.dialog, app.mainWindow,
                               OverlayDlgProc, (LPARAM)&app);
}

static void ClosePane(OverlayPane& pane)
{
    HWND window = pane.window;
    pane.window = nullptr;
    if (pane.shownRegion) DeleteObject(pane.shownRegion);
    pane.shownRegion = nullptr;
    DestroyWindow(window);
}

// One pane per monitor, the primary's first: it is AppState.overlayWindow.
// The panes there are put onto the monitors as they are now, those of
// monitors that are gone are closed, and new monitors get new panes.
static void FollowMonitors()
{
    ws::Monitor monitors[std::size(panes)];
    const size_t count = ws::monitorSource(monitors, std::size(monitors));
    if (count == 0) return;
    for (size_t i = count; i < paneCount; ++i) ClosePane(panes[i]);
    const size_t open = std::min(count, paneCount);
    paneCount         = count;
    for (size_t i = 0; i < count; ++i) {
        panes[i].monitor = monitors[i];
        if (i < open)
            CoverMonitor(panes[i]);
        else
            OpenPane(i);
    }
}

HWND CreateOverlay()
{
    FollowMonitors();
    return panes[0].window;
}

void ShowOverlay()
{
    for (size_t i = 0; i < paneCount; ++i) {
        ShowWindow(panes[i].window, SW_SHOWNORMAL);
        UpdateWindow(panes[i].window);
    }
}

void CloseOverlay()
{
    app.overlayWindow = nullptr;
    for (size_t i = 0; i < paneCount; ++i) ClosePane(panes[i]);
    paneCount = 0;
}

// A second WM_INITDIALOG, sent by the tool to its own overlay, sets up nothing again.
static INT_PTR OnOverlayInit(HWND dialog)
{
    if (IsOverlayPane(dialog) || creatingPane >= paneCount || panes[creatingPane].window)
        return FALSE;
    OverlayPane& pane = panes[creatingPane];
    pane.window       = dialog;
    if (creatingPane == 0) app.overlayWindow = dialog;
    CoverMonitor(pane);
    SetLayeredWindowAttributes(dialog, GetSysColor(COLOR_BTNFACE), 255, LWA_COLORKEY | LWA_ALPHA);
    return FALSE;
}

static INT_PTR OnOverlayClose()
{
    CloseOverlay();
    return TRUE;
}

// Handled, so that a pane is never moved to a rectangle the platform suggests.
static INT_PTR OnMonitorsChanged()
{
    FollowMonitors();
    return TRUE;
}

// A message forged from outside counts as handled, so that the dialog manager
// does not act on it either.
INT_PTR CALLBACK OverlayDlgProc(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    const IncomingMessage incoming(dialog, message, lParam);
    if (incoming.Forged()) return TRUE;
    // clang-format off
    switch (message) {
    case WM_INITDIALOG:    return OnOverlayInit(dialog);
    case WM_PAINT:         return OnOverlayPaint(dialog);
    case WM_CLOSE:         return OnOverlayClose();
    case WM_DPICHANGED:    return OnMonitorsChanged();
    case WM_DISPLAYCHANGE: return OnMonitorsChanged();
    default:               return FALSE;
    }
    // clang-format on
}
