#pragma once
// The falling characters behind the About window, as state and arithmetic: where the drops are and
// which character cells one tick paints in which colour. The window does the drawing.

#include <QChar>
#include <QRgb>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

struct TDrop {
    qint32 x = 0;            // column, fixed for the life of the drop
    qint32 y = 0;            // row of the head, 0 ... matrixHeight + 1
    qint32 ticksPerStep = 1; // the head moves one row down every this many ticks: 1, 2 or 3
    qint32 brightness = 0;   // 0 ... 99, fixed during one fall
    QChar lastChar;          // the character most recently drawn for the drop
};

// One character cell painted by a tick: opaque black, then the character (if any) in its colour.
struct RainCell {
    int column = 0;
    int row = 0;
    QChar ch;          // null for a cell that is only erased
    QRgb colour = 0;
};

class MatrixRain
{
public:
    static constexpr int charWidth = 8;
    static constexpr int charHeight = 12;
    static constexpr int capacity = 5000;

    // Random(n): 0 ... n - 1, and 0 for n <= 0.
    using Random = std::function<int(int)>;

    // An empty random source means the process-wide generator.
    explicit MatrixRain(const QString &chars = QStringLiteral("qel"), Random random = {});
    static Random seededRandom(quint32 seed);

    // Captures the window's outer size for the life of the rain, resets the tick and seeds the drops.
    void start(QSize outerSize);
    // Seeds every drop anew from the captured size; the window runs this on every resize.
    void setup();
    // One tick: appends the cells it paints, in painting order, to cells.
    void step(std::vector<RainCell> &cells);

    QSize capturedSize() const { return captured; }
    int matrixWidth() const { return width; }
    int matrixHeight() const { return height; }
    int dropCount() const { return count; }
    const TDrop &drop(int index) const { return drops.at(static_cast<std::size_t>(index)); }
    std::int64_t tick() const { return matrixTick; }

    // The row a head in headRow erases: headRow - 40, wrapped into the matrixHeight + 1 rows.
    static int eraseRow(int headRow, int matrixHeight);
    static QRgb headColour(int brightness);
    static QRgb trailColour(int brightness);

private:
    void initDrops();
    void addDrop();
    void drawDrop(TDrop &drop, QChar ch, std::vector<RainCell> &cells) const;

    QString matrixChars;
    Random random;
    QSize captured;
    int width = 0;
    int height = 0;
    // Fixed capacity: the table is never reallocated while the timer runs.
    std::array<TDrop, capacity> drops{};
    int count = 0;
    std::int64_t matrixTick = 0;
};
