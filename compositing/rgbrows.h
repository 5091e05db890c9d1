#pragma once
// A 24-bit picture's rows in red, green, blue byte order, as PNG stores them and the video
// encoder's conversion reads them, from either of Qt's 24-bit layouts.

#include "compositing/rgbswap.h"

#include <QImage>

#include <cstring>
#include <vector>

class RgbRowReader
{
public:
    // image must be Format_BGR888 or Format_RGB888 and outlive the reader.
    explicit RgbRowReader(const QImage &image)
        : m_image(image)
        , m_swap(image.format() == QImage::Format_BGR888)
        , m_row(m_swap ? size_t(3) * size_t(image.width()) : 0)
    {
    }

    // Row y; valid until the next call.
    const uchar *row(int y)
    {
        if (!m_swap)
            return m_image.constScanLine(y);
        copyRow(y, m_row.data());
        return m_row.data();
    }

    // Row y into to, which holds 3 × width bytes.
    void copyRow(int y, uchar *to) const
    {
        const uchar *line = m_image.constScanLine(y);
        if (!m_swap) {
            std::memcpy(to, line, size_t(3) * size_t(m_image.width()));
            return;
        }
        copySwappingRedAndBlue(line, to, m_image.width());
    }

private:
    const QImage &m_image;
    bool m_swap;
    std::vector<uchar> m_row;
};
