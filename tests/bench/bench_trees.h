// The benchmark's fixture window trees (deep, wide, typical), built by the
// thread that will pump their messages, and found again from any process.
#pragma once

#include <windows.h>

struct BenchTrees {
    HWND deep, wide, typical;
    POINT deepPoint, widePoint, typicalPoint;
};

// Registers the panel class and builds the three trees on the calling thread.
void BuildBenchTrees(HINSTANCE instance);

// The trees whose top-level windows belong to `thread`, and the points that
// the measurements inspect; false when a tree is missing.
bool FindBenchTrees(DWORD thread, BenchTrees* trees);

// A level of the deep tree's chain (0 is its top-level window).
HWND ChainLevel(HWND root, int depth);
constexpr int deepLevels = 30;
