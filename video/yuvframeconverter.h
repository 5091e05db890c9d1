#pragma once
// Turns composed frames into the encoder's own picture format, YUV 4:2:0, giving to the bit what
// the encoder's conversion library makes of them for a "format=yuv420p" filter on this machine (its
// BT.601 studio-range weights, its rounding, its bicubic halving of the chroma rows), so the video
// is what the encoder makes of the same frames read from PNG files. The encoder then has only to
// encode, while the next frame is being converted here. The frames go as a YUV4MPEG2 stream, whose
// header says their size: the encoder can be started before the first frame is known.

#include "video/chromafilter.h"
#include "video/yuvsourcerow.h"

#include <QImage>
#include <QSize>

#include <memory>
#include <vector>

class QIODevice;

class YuvFrameConverter
{
public:
    // For frames of the given size, with the machine's vector code or, for comparison, without.
    explicit YuvFrameConverter(QSize size, YuvRowCode code = YuvRowCode::Best);
    ~YuvFrameConverter();
    YuvFrameConverter(const YuvFrameConverter &) = delete;
    YuvFrameConverter &operator=(const YuvFrameConverter &) = delete;

    // Bytes of one converted frame: the luma plane, then the two chroma planes of half the width
    // and height (rounded up), rows without padding.
    qsizetype frameBytes() const;

    // Converts frame (Format_BGR888 or Format_RGB888, of the converter's size) into planes, which
    // holds frameBytes(). A chroma sample of the last column of an odd width takes the last pixel
    // and black.
    void convert(const QImage &frame, uchar *planes);

    // Writes frame into a YUV4MPEG2 stream of 4:2:0 frames, the stream's header before the first:
    // the planes as convert() makes them, each frame in one write. Throws std::runtime_error when
    // the device fails.
    void writeFrame(const QImage &frame, QIODevice &device);

    // The encoder's input options for such a stream, before its "-i".
    static QString encoderInputOptions();

private:
    struct Band;
    void convertBand(const QImage &frame, uchar *planes, Band &band) const;

    QSize m_size;
    int m_chromaWidth = 0;
    int m_chromaHeight = 0;
    ChromaFilter m_filter;
    YuvSourceRow m_sourceRow;
    std::vector<std::unique_ptr<Band>> m_bands;
    std::vector<uchar> m_frame;   // a frame's marker, then its planes; empty until the first frame
};
