/*
 * Builds a GIF89a file byte by byte for images of up to four colours. The palette is gathered in
 * order of first appearance, then each pixel's palette index goes through CodeWriter as a 3-bit
 * LZW code, and the packed bytes are cut into sub-blocks. CodeWriter holds leftover bits between
 * calls, so finish must come last.
 */
#include "support/gifwriter.h"

#include <QList>

#include <stdexcept>

namespace {

// Packs LZW codes least significant bit first, as GIF wants them.
class CodeWriter
{
public:
    void put(unsigned code, int width)
    {
        // Stacks the new code above the bits still pending: 4 then 1, both 3 bits wide, give bits
        // 12 and count 6, with no byte out yet.
        bits |= code << count;
        count += width;
        while (count >= 8) {
            bytes.append(char(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    }
    QByteArray finish()
    {
        // Flushes the last partial byte, its unused high bits zero.
        if (count > 0)
            bytes.append(char(bits & 0xFF));
        return bytes;
    }

private:
    QByteArray bytes;
    unsigned bits = 0;
    int count = 0;
};

void put16(QByteArray &out, int v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

} // namespace

QByteArray makeTestGif(const QImage &image)
{
    QList<QRgb> palette;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if (!palette.contains(rgb.pixel(x, y)))
                palette.append(rgb.pixel(x, y));
    if (palette.size() > 4)
        throw std::runtime_error("makeTestGif takes at most four colours");
    // Pads to the four entries the header declares; indices stay below 4, so they never clash with
    // the clear and end codes.
    palette.resize(4, qRgb(0, 0, 0));

    QByteArray out("GIF89a");
    put16(out, rgb.width());
    put16(out, rgb.height());
    out.append(char(0xF1));  // global colour table of 4 entries, 8 bits per primary
    out.append('\0');
    out.append('\0');
    for (QRgb c : palette) {
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    out.append(char(0x2C));
    put16(out, 0);
    put16(out, 0);
    put16(out, rgb.width());
    put16(out, rgb.height());
    out.append('\0');

    // Minimum code size 2: clear is 4, end is 5. A clear code after every second pixel keeps the
    // table from growing past 3-bit codes, so no compression logic is needed.
    constexpr int minCodeSize = 2;
    constexpr unsigned clearCode = 4;
    constexpr unsigned endCode = 5;
    CodeWriter codes;
    // Starts at 2 so that the very first code written is a clear.
    int sinceClear = 2;
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            if (sinceClear == 2) {
                codes.put(clearCode, 3);
                sinceClear = 0;
            }
            codes.put(unsigned(palette.indexOf(rgb.pixel(x, y))), 3);
            ++sinceClear;
        }
    }
    codes.put(endCode, 3);
    const QByteArray data = codes.finish();

    out.append(char(minCodeSize));
    // Data goes out in sub-blocks of at most 255 bytes, each led by its length.
    for (qsizetype i = 0; i < data.size(); i += 255) {
        const QByteArray block = data.mid(i, 255);
        out.append(char(block.size()));
        out.append(block);
    }
    out.append('\0');
    out.append(char(0x3B));
    return out;
}
