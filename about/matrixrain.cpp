#include "about/matrixrain.h"

#include <QRandomGenerator>

#include <algorithm>
#include <memory>

namespace {

// Green with a touch of red and blue; v is 0 ... 252.
QRgb rainColour(int v)
{
    return qRgb(v * 150 / 255, v, v * 100 / 255);
}

int scaledBrightness(int brightness)
{
    return brightness * 255 / 100;
}

} // namespace

MatrixRain::MatrixRain(const QString &chars, Random randomSource)
    : matrixChars(chars)
    , random(std::move(randomSource))
{
    if (!random) {
        random = [](int n) {
            return n > 0 ? static_cast<int>(QRandomGenerator::global()->bounded(n)) : 0;
        };
    }
}

MatrixRain::Random MatrixRain::seededRandom(quint32 seed)
{
    auto generator = std::make_shared<QRandomGenerator>(seed);
    return [generator](int n) { return n > 0 ? static_cast<int>(generator->bounded(n)) : 0; };
}

void MatrixRain::start(QSize outerSize)
{
    matrixTick = 0;
    captured = outerSize;
    setup();
}

void MatrixRain::setup()
{
    width = std::max(captured.width(), 0) / charWidth;
    height = std::max(captured.height(), 0) / charHeight;
    initDrops();
}

void MatrixRain::initDrops()
{
    count = 0;
    for (int i = 0; i < width * 2; ++i)
        addDrop();
}

void MatrixRain::addDrop()
{
    if (count >= capacity)
        return;
    // Two drops per column; a window too wide for the table gets both of them in its first
    // capacity / 2 columns rather than one drop in some columns and two in others.
    const int columns = std::min(width, capacity / 2);
    TDrop &d = drops[static_cast<std::size_t>(count)];
    d.x = count % columns;
    d.y = random(height);
    d.ticksPerStep = random(3) + 1;
    d.brightness = random(100);
    ++count;
}

void MatrixRain::step(std::vector<RainCell> &cells)
{
    const int charCount = static_cast<int>(matrixChars.size());
    for (int i = 0; i < count; ++i) {
        TDrop &d = drops[static_cast<std::size_t>(i)];
        const QChar ch = charCount > 0 ? matrixChars.at(random(charCount)) : QChar(u' ');
        drawDrop(d, ch, cells);
        if (matrixTick % d.ticksPerStep == 0) {
            ++d.y;
            if (d.y > height + 1) {
                d.y = 0;
                d.ticksPerStep = random(3) + 1;
                d.brightness = random(100);
            }
        }
    }
    ++matrixTick;
}

void MatrixRain::drawDrop(TDrop &d, QChar ch, std::vector<RainCell> &cells) const
{
    // Set before drawing, so the dim copy above the head repeats the head's character.
    d.lastChar = ch;
    cells.push_back({d.x, eraseRow(d.y, height), QChar(), qRgb(0, 0, 0)});
    if (d.y > 0)
        cells.push_back({d.x, d.y - 1, d.lastChar, trailColour(d.brightness)});
    cells.push_back({d.x, d.y, ch, headColour(d.brightness)});
}

int MatrixRain::eraseRow(int headRow, int matrixHeight)
{
    const int rows = matrixHeight + 1;
    int e = headRow - 40;
    if (e < 0)
        e = ((e % rows) + rows) % rows;
    return e;
}

QRgb MatrixRain::headColour(int brightness)
{
    return rainColour(scaledBrightness(brightness));
}

QRgb MatrixRain::trailColour(int brightness)
{
    return rainColour(scaledBrightness(brightness) / 3);
}
