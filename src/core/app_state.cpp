// The one instance of the tool's state, the refresh intervals and the hold on
// ticks (no platform service).
#include "core/app_state.h"

#include <iterator>

AppState app;

// clang-format off
const RefreshInterval refreshIntervals[] = {
    // id               ms    label
    {ID_INTERVAL_250,   250,  "0.25秒"},
    {ID_INTERVAL_500,   500,  "0.5秒" },
    {ID_INTERVAL_1000,  1000, "1秒"   },
};
// clang-format on
static_assert(std::size(refreshIntervals) == INTERVAL_COUNT, "three refresh intervals");
static_assert(ID_INTERVAL_1000 - ID_INTERVAL_250 + 1 == INTERVAL_COUNT,
              "the interval commands are consecutive");

const RefreshInterval& CurrentInterval() { return refreshIntervals[app.intervalIndex]; }

static int tickHolds;

void HoldTicks() { ++tickHolds; }
void ReleaseTicks() { --tickHolds; }
bool TicksHeld() { return tickHolds > 0; }
