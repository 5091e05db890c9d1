#include "about/matrixrain.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>

namespace {

// Hands out queued values per range n, 0 once a queue runs dry, so a test can steer each draw.
MatrixRain::Random scriptedRandom(std::map<int, std::deque<int>> script)
{
    auto queues = std::make_shared<std::map<int, std::deque<int>>>(std::move(script));
    return [queues](int n) {
        std::deque<int> &q = (*queues)[n];
        if (q.empty())
            return 0;
        const int v = q.front();
        q.pop_front();
        return v;
    };
}

struct SizeCase {
    QSize outer;
    int columns;
    int rows;
    int drops;
    int seededColumns;
};

class MatrixSize : public testing::TestWithParam<SizeCase> {};

TEST_P(MatrixSize, ComesFromTheOuterSizeWithTwoDropsPerColumn)
{
    const SizeCase &c = GetParam();
    MatrixRain rain(QStringLiteral("qel"), MatrixRain::seededRandom(7));
    rain.start(c.outer);
    EXPECT_EQ(rain.matrixWidth(), c.columns);
    EXPECT_EQ(rain.matrixHeight(), c.rows);
    ASSERT_EQ(rain.dropCount(), c.drops);

    std::vector<int> perColumn(static_cast<std::size_t>(c.columns), 0);
    for (int i = 0; i < rain.dropCount(); ++i) {
        const TDrop &d = rain.drop(i);
        ASSERT_GE(d.x, 0);
        ASSERT_LT(d.x, c.seededColumns);
        ++perColumn[static_cast<std::size_t>(d.x)];
        EXPECT_GE(d.y, 0);
        EXPECT_LT(d.y, std::max(c.rows, 1));
        EXPECT_GE(d.ticksPerStep, 1);
        EXPECT_LE(d.ticksPerStep, 3);
        EXPECT_GE(d.brightness, 0);
        EXPECT_LE(d.brightness, 99);
    }
    for (int column = 0; column < c.seededColumns; ++column)
        EXPECT_EQ(perColumn[static_cast<std::size_t>(column)], 2) << "column " << column;

    // A window too narrow for one column has nothing to step.
    std::vector<RainCell> cells;
    rain.step(cells);
    EXPECT_EQ(cells.empty(), c.drops == 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, MatrixSize, testing::Values(
    // 446 x 374 client area inside a tool-window frame: 33 rows, not the client's 31.
    SizeCase{{462, 405}, 57, 33, 114, 57},
    SizeCase{{446, 374}, 55, 31, 110, 55},
    SizeCase{{7, 400}, 0, 33, 0, 0},          // too narrow: no drops
    SizeCase{{8, 11}, 1, 0, 2, 1},            // one column, no full row
    SizeCase{{2500 * 8, 24}, 2500, 2, 5000, 2500},
    SizeCase{{3000 * 8 + 7, 24}, 3000, 2, 5000, 2500}));  // the table is full after 2500 columns

TEST(MatrixRain, EraseRowTrailsTheHeadAndWrapsIntoTheBottomRows)
{
    struct Case { int head; int matrixHeight; int erased; };
    const Case cases[] = {
        {0, 33, 28}, {10, 33, 4}, {33, 33, 27}, {34, 33, 28},
        {45, 60, 5},   // far enough down in a tall window: no wrap
        {3, 0, 0},     // a single row wraps onto itself
    };
    for (const Case &c : cases)
        EXPECT_EQ(MatrixRain::eraseRow(c.head, c.matrixHeight), c.erased) << "head " << c.head;
}

TEST(MatrixRain, HeadAndTrailColours)
{
    struct Case { int brightness; QRgb head; QRgb trail; };
    const Case cases[] = {
        {99, qRgb(148, 252, 98), qRgb(49, 84, 32)},
        {50, qRgb(74, 127, 49), qRgb(24, 42, 16)},
        {0, qRgb(0, 0, 0), qRgb(0, 0, 0)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MatrixRain::headColour(c.brightness), c.head) << c.brightness;
        EXPECT_EQ(MatrixRain::trailColour(c.brightness), c.trail) << c.brightness;
    }
}

TEST(MatrixRain, TickPaintsEraseTrailAndHeadThenMovesByPace)
{
    // One column, 5 rows; character draws come from a range of 2, so they don't eat the script.
    MatrixRain rain(QStringLiteral("xy"), scriptedRandom({
        {5, {4, 0}},          // seeded rows
        {3, {0, 2, 1}},       // paces 1 and 3, then the restart's pace 2
        {100, {10, 20, 77}},  // brightness, then the restart's
        {2, {1, 0, 1, 1}},    // characters of the first tick
    }));
    rain.start({8, 64});
    ASSERT_EQ(rain.dropCount(), 2);

    std::vector<RainCell> cells;
    rain.step(cells);
    ASSERT_EQ(cells.size(), 5u);  // the drop in row 0 has no dim copy above it
    const QChar y(u'y');
    const QChar x(u'x');
    const RainCell expected[] = {
        {0, MatrixRain::eraseRow(4, 5), QChar(), qRgb(0, 0, 0)},
        {0, 3, y, MatrixRain::trailColour(10)},  // same character as the head
        {0, 4, y, MatrixRain::headColour(10)},
        {0, MatrixRain::eraseRow(0, 5), QChar(), qRgb(0, 0, 0)},
        {0, 0, x, MatrixRain::headColour(20)},
    };
    for (std::size_t i = 0; i < cells.size(); ++i) {
        EXPECT_EQ(cells[i].column, expected[i].column) << i;
        EXPECT_EQ(cells[i].row, expected[i].row) << i;
        EXPECT_EQ(cells[i].ch, expected[i].ch) << i;
        EXPECT_EQ(cells[i].colour, expected[i].colour) << i;
    }
    EXPECT_EQ(rain.drop(0).lastChar, y);
    EXPECT_EQ(rain.drop(0).y, 5);
    EXPECT_EQ(rain.drop(1).y, 1);  // tick 0 is a multiple of every pace

    rain.step(cells);
    EXPECT_EQ(rain.drop(0).y, 6);  // matrixHeight + 1: still falling
    EXPECT_EQ(rain.drop(1).y, 1);  // pace 3 waits

    rain.step(cells);
    const TDrop &restarted = rain.drop(0);
    EXPECT_EQ(restarted.y, 0);
    EXPECT_EQ(restarted.ticksPerStep, 2);
    EXPECT_EQ(restarted.brightness, 77);
    EXPECT_EQ(restarted.x, 0);
    EXPECT_EQ(rain.tick(), 3);

    // A resize seeds the drops anew from the size captured at the start, without restarting the tick.
    rain.setup();
    EXPECT_EQ(rain.capturedSize(), QSize(8, 64));
    EXPECT_EQ(rain.dropCount(), 2);
    EXPECT_EQ(rain.tick(), 3);
}

TEST(MatrixRain, SameSeedSameRain)
{
    MatrixRain a(QStringLiteral("qel"), MatrixRain::seededRandom(42));
    MatrixRain b(QStringLiteral("qel"), MatrixRain::seededRandom(42));
    a.start({462, 405});
    b.start({462, 405});
    std::vector<RainCell> cellsA;
    std::vector<RainCell> cellsB;
    for (int i = 0; i < 50; ++i) {
        a.step(cellsA);
        b.step(cellsB);
    }
    ASSERT_EQ(cellsA.size(), cellsB.size());
    for (std::size_t i = 0; i < cellsA.size(); ++i) {
        ASSERT_EQ(cellsA[i].row, cellsB[i].row) << i;
        ASSERT_EQ(cellsA[i].ch, cellsB[i].ch) << i;
        ASSERT_TRUE(cellsA[i].ch.isNull() || QStringLiteral("qel").contains(cellsA[i].ch));
        ASSERT_LE(cellsA[i].row, a.matrixHeight() + 1);
    }
}

} // namespace
