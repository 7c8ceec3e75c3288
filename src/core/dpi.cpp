// Display scale for the tool's own windows: the DPI the layout is at and the
// 96-DPI sizes scaled to it. The per-monitor calls of user32 are looked up at
// run time; without them everything follows the system DPI (gdi32).
#include "core/dpi.h"

#include "platform/system_proc.h"
#include "platform/window_system.h"

#include <cstddef>
#include <cstring>

// The record without its trailing padded-border-width field, so that the call
// also succeeds on systems older than the current header's default.
constexpr UINT NONCLIENT_METRICS_SIZE = 340;
static_assert(offsetof(NONCLIENTMETRICSA, iPaddedBorderWidth) == NONCLIENT_METRICS_SIZE,
              "NONCLIENTMETRICSA without iPaddedBorderWidth");

typedef int(WINAPI* MetricsForDpiFn)(int, UINT);
typedef BOOL(WINAPI* ParametersForDpiFn)(UINT, UINT, void*, UINT, UINT);

template <typename Function> static Function User32Function(const char* name)
{
    return LoadedProc<Function>("user32.dll", name);
}

static int layoutDpi;

int LayoutDpi()
{
    if (layoutDpi == 0) layoutDpi = ws::SystemDpi();
    return layoutDpi;
}

void SetLayoutDpi(int dpi) { layoutDpi = dpi; }

int Scale(int pixels) { return MulDiv(pixels, LayoutDpi(), BASE_DPI); }

int SystemMetricForDpi(int index, int dpi)
{
    if (dpi == ws::SystemDpi()) return GetSystemMetrics(index);
    if (MetricsForDpiFn forDpi = User32Function<MetricsForDpiFn>("GetSystemMetricsForDpi"))
        return forDpi(index, (UINT)dpi);
    return MulDiv(GetSystemMetrics(index), dpi, ws::SystemDpi());
}

HFONT CreateUiFont(int dpi)
{
    NONCLIENTMETRICSA metrics;
    memset(&metrics, 0, sizeof metrics);
    metrics.cbSize = NONCLIENT_METRICS_SIZE;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, NONCLIENT_METRICS_SIZE, &metrics, 0);
    const int systemDpi = ws::SystemDpi();
    if (dpi != systemDpi) {
        // The per-DPI call exists only where the full wide record is known, and
        // of the font only its height differs between DPIs.
        NONCLIENTMETRICSW wide;
        memset(&wide, 0, sizeof wide);
        wide.cbSize = sizeof wide;
        ParametersForDpiFn forDpi =
            User32Function<ParametersForDpiFn>("SystemParametersInfoForDpi");
        if (forDpi && forDpi(SPI_GETNONCLIENTMETRICS, wide.cbSize, &wide, 0, (UINT)dpi))
            metrics.lfMessageFont.lfHeight = wide.lfMessageFont.lfHeight;
        else
            metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, dpi, systemDpi);
    }
    return CreateFontIndirectA(&metrics.lfMessageFont);
}
