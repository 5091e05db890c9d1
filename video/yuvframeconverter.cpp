#include "video/yuvframeconverter.h"

#include "video/framebyteswrite.h"
#include "video/yuvsourcerow.h"

#include <QByteArray>

#include <algorithm>
#include <thread>

namespace {

uchar clampToByte(int value) { return uchar(std::clamp(value, 0, 255)); }

// A chroma row as the library's vector code makes it: each weighted row taken as the high half of a
// 16-bit product, summed in 16 bits after a start that makes up for the truncation.
__attribute__((target_clones("avx2", "default"))) void filterRowTruncating(const short *const *rows, const short *weights,
                                                                            int taps, short *sum, uchar *out, int width)
{
    const short start = short((64 + 8 * (taps - 1)) >> 4);
    std::fill_n(sum, width, start);
    for (int tap = 0; tap < taps; ++tap) {
        const short *row = rows[tap];
        const int weight = weights[tap];
        for (int x = 0; x < width; ++x)
            sum[x] = short(sum[x] + short((weight * row[x]) >> 16));
    }
    for (int x = 0; x < width; ++x)
        out[x] = clampToByte(sum[x] >> 3);
}

// The last chroma row, which the library makes with its exact 32-bit code (its vector code would
// write past the end of the plane there).
void filterRowExact(const short *const *rows, const short *weights, int taps, uchar *out, int width)
{
    for (int x = 0; x < width; ++x) {
        int value = 64 << 12;
        for (int tap = 0; tap < taps; ++tap)
            value += rows[tap][x] * weights[tap];
        out[x] = clampToByte(value >> 19);
    }
}

void copyRowRounded(const short *row, uchar *out, int width)
{
    for (int x = 0; x < width; ++x)
        out[x] = clampToByte((row[x] + 64) >> 7);
}

} // namespace

// One horizontal stripe of chroma rows (and the luma rows under them), with room for the
// full-height chroma rows its filter reads, kept round-robin by source row.
struct YuvFrameConverter::Band {
    int firstRow = 0;
    int endRow = 0;
    std::vector<short> blueRows;
    std::vector<short> redRows;
    std::vector<short> sum;
};

YuvFrameConverter::YuvFrameConverter(QSize size, YuvRowCode code)
    : m_size(size)
    , m_chromaWidth((size.width() + 1) / 2)
    , m_chromaHeight((size.height() + 1) / 2)
    , m_filter(size.height())
    , m_sourceRow(yuvSourceRow(code))
{
    // A stripe per core, of at least 16 chroma rows: the rows each stripe's filter reads above its
    // first are converted twice.
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const int bands = std::clamp(m_chromaHeight / 16, 1, cores);
    for (int band = 0; band < bands; ++band) {
        auto stripe = std::make_unique<Band>();
        stripe->firstRow = int(qint64(m_chromaHeight) * band / bands);
        stripe->endRow = int(qint64(m_chromaHeight) * (band + 1) / bands);
        const size_t ring = size_t(m_filter.taps()) * size_t(m_chromaWidth);
        stripe->blueRows.resize(ring);
        stripe->redRows.resize(ring);
        stripe->sum.resize(size_t(m_chromaWidth));
        m_bands.push_back(std::move(stripe));
    }
}

YuvFrameConverter::~YuvFrameConverter() = default;

qsizetype YuvFrameConverter::frameBytes() const
{
    return qsizetype(m_size.width()) * m_size.height() + 2 * qsizetype(m_chromaWidth) * m_chromaHeight;
}

void YuvFrameConverter::convertBand(const QImage &frame, uchar *planes, Band &band) const
{
    const int width = m_size.width();
    const int height = m_size.height();
    const int chromaWidth = m_chromaWidth;
    uchar *const luma = planes;
    uchar *const blue = luma + size_t(width) * size_t(height);
    uchar *const red = blue + size_t(chromaWidth) * size_t(m_chromaHeight);

    // Each luma row is made with the chroma of its row when the ring reaches it in order; any the
    // ring passed by are made at the end.
    int lumaRow = 2 * band.firstRow;
    const int lumaEnd = std::min(2 * band.endRow, height);
    const int taps = m_filter.taps();
    std::vector<const short *> blueWindow(static_cast<size_t>(taps));
    std::vector<const short *> redWindow(static_cast<size_t>(taps));
    int next = 0;   // the first source row not yet in the ring
    for (int row = band.firstRow; row < band.endRow; ++row) {
        const int first = m_filter.first(row);
        // The ring holds the `taps` rows before next.
        if (row == band.firstRow || first < next - taps || first > next)
            next = first;
        for (; next < first + taps; ++next) {
            const size_t slot = size_t(next % taps) * size_t(chromaWidth);
            const bool withLuma = next == lumaRow && lumaRow < lumaEnd;
            m_sourceRow(frame.constScanLine(next), withLuma ? luma + size_t(next) * size_t(width) : nullptr,
                        band.blueRows.data() + slot, band.redRows.data() + slot, width);
            lumaRow += withLuma ? 1 : 0;
        }
        for (int tap = 0; tap < taps; ++tap) {
            const size_t slot = size_t((first + tap) % taps) * size_t(chromaWidth);
            blueWindow[size_t(tap)] = band.blueRows.data() + slot;
            redWindow[size_t(tap)] = band.redRows.data() + slot;
        }
        uchar *const blueOut = blue + size_t(row) * size_t(chromaWidth);
        uchar *const redOut = red + size_t(row) * size_t(chromaWidth);
        const short *const weights = m_filter.weights(row);
        if (taps == 1) {
            copyRowRounded(blueWindow[0], blueOut, chromaWidth);
            copyRowRounded(redWindow[0], redOut, chromaWidth);
        } else if (row == m_chromaHeight - 1) {
            filterRowExact(blueWindow.data(), weights, taps, blueOut, chromaWidth);
            filterRowExact(redWindow.data(), weights, taps, redOut, chromaWidth);
        } else {
            filterRowTruncating(blueWindow.data(), weights, taps, band.sum.data(), blueOut, chromaWidth);
            filterRowTruncating(redWindow.data(), weights, taps, band.sum.data(), redOut, chromaWidth);
        }
    }
    if (lumaRow < lumaEnd) {
        std::vector<short> unused(size_t(chromaWidth) * 2);
        for (; lumaRow < lumaEnd; ++lumaRow)
            m_sourceRow(frame.constScanLine(lumaRow), luma + size_t(lumaRow) * size_t(width), unused.data(),
                        unused.data() + chromaWidth, width);
    }
}

void YuvFrameConverter::convert(const QImage &frame, uchar *planes)
{
    Q_ASSERT(frame.size() == m_size);
    Q_ASSERT(frame.format() == QImage::Format_BGR888 || frame.format() == QImage::Format_RGB888);
    const QImage bgr = frame.format() == QImage::Format_BGR888 ? frame : frame.convertToFormat(QImage::Format_BGR888);
    std::vector<std::thread> helpers;
    for (size_t band = 1; band < m_bands.size(); ++band)
        helpers.emplace_back([this, &bgr, planes, band] { convertBand(bgr, planes, *m_bands[band]); });
    convertBand(bgr, planes, *m_bands[0]);
    for (std::thread &helper : helpers)
        helper.join();
}

namespace {

constexpr char frameMarker[] = "FRAME\n";
constexpr qsizetype frameMarkerBytes = sizeof frameMarker - 1;

} // namespace

void YuvFrameConverter::writeFrame(const QImage &frame, QIODevice &device)
{
    // The stream's header goes with the first frame, whose memory is made then.
    if (m_frame.empty()) {
        // Only the size and the plain 4:2:0 the encoder's raw input would have: no chroma siting,
        // aspect or interlacing, which the raw input leaves unsaid too (and the rate is the
        // encoder command's own).
        const QByteArray header = QByteArrayLiteral("YUV4MPEG2 W") + QByteArray::number(m_size.width()) + QByteArrayLiteral(" H")
                                  + QByteArray::number(m_size.height()) + QByteArrayLiteral("\n");
        WriteFrameBytes(device, header.constData(), header.size());
        m_frame.resize(size_t(frameMarkerBytes + frameBytes()));
        std::copy_n(frameMarker, frameMarkerBytes, m_frame.begin());
    }
    convert(frame, m_frame.data() + frameMarkerBytes);
    WriteFrameBytes(device, reinterpret_cast<const char *>(m_frame.data()), qint64(m_frame.size()));
}

QString YuvFrameConverter::encoderInputOptions()
{
    return QStringLiteral("-f yuv4mpegpipe");
}
