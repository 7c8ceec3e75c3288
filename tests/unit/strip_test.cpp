// The control strip's cell arithmetic: each control's share of the client
// width by weight, truncated on its own, and the combo box's dropped height.
// Pure computation on RECTs; no window is created.
#include "core/dpi.h"
#include "app/layout.h"

#include <gtest/gtest.h>

namespace {

struct StripCase {
    int clientLeft;
    int clientWidth;
    int widths[CONTROL_COUNT]; // in table order; the combo box is the sixth
    int emptyAtRight;          // pixels the truncated widths leave unused
};

// Weights 1,1,1,1,1,4,1,1,1,1 (total 13): a weight-1 cell is W/13, the combo
// box 4W/13, each truncated toward zero.
static const StripCase stripCases[] = {
    // left  width    cells                                                                   empty
    {0,  650,     {50, 50, 50, 50, 50, 200, 50, 50, 50, 50},                                       0},
    {0,  640,     {49, 49, 49, 49, 49, 196, 49, 49, 49, 49},                                       3},
    {0,  0,       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                                                  0},
    {0,  1,       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                                                  1},
    {0,  4,       {0, 0, 0, 0, 0, 1, 0, 0, 0, 0},                                                  3},
    {0,  12,      {0, 0, 0, 0, 0, 3, 0, 0, 0, 0},                                                  9},
    {0,  13,      {1, 1, 1, 1, 1, 4, 1, 1, 1, 1},                                                  0},
    {0,  25,      {1, 1, 1, 1, 1, 7, 1, 1, 1, 1},                                                  9},
    {0,  651,     {50, 50, 50, 50, 50, 200, 50, 50, 50, 50},                                       1},
    {0,  777,     {59, 59, 59, 59, 59, 239, 59, 59, 59, 59},                                       7},
    {0,  1000001, {76923, 76923, 76923, 76923, 76923, 307692, 76923, 76923, 76923, 76923},     2},
    {8,  650,     {50, 50, 50, 50, 50, 200, 50, 50, 50, 50},                                       0},
};

} // namespace

// The figures are those of a 96-DPI layout, whatever the system's DPI.
TEST(StripCell, WidthsByWeightAreContiguousFromTheClientLeft)
{
    SetLayoutDpi(BASE_DPI);
    for (const StripCase& c : stripCases) {
        SCOPED_TRACE(testing::Message() << "client left " << c.clientLeft << ", width "
                                        << c.clientWidth);
        int left = c.clientLeft;
        for (size_t i = 0; i < CONTROL_COUNT; ++i) {
            SCOPED_TRACE(testing::Message() << "cell " << i);
            RECT cell = StripCell(c.clientLeft, c.clientWidth, i);
            EXPECT_EQ(left, cell.left);
            EXPECT_EQ(c.widths[i], cell.right - cell.left);
            left = cell.right;
        }
        EXPECT_EQ(c.emptyAtRight, c.clientLeft + c.clientWidth - left);
    }
}

TEST(StripCell, ComboBoxCellIsSixStripsTallOthersOne)
{
    SetLayoutDpi(BASE_DPI);
    for (int width : {0, 640, 650}) {
        for (size_t i = 0; i < CONTROL_COUNT; ++i) {
            SCOPED_TRACE(testing::Message() << "width " << width << ", cell " << i << " ("
                                            << controlTable[i].className << ")");
            RECT cell = StripCell(0, width, i);
            EXPECT_EQ(0, cell.top);
            EXPECT_EQ(controlTable[i].id == IDC_MSG ? 156 : 26, cell.bottom);
        }
    }
}
