#pragma once
// A compressed 24-bit PNG written as its rows arrive, never whole in memory: the rows are filtered
// and compressed a piece of about a megabyte at a time, by a thread a core while later rows are
// still being made, and written in order (deflate pieces ending in a sync flush, their checksums
// joined).

#include <QByteArray>
#include <QSize>

#include <deque>
#include <future>
#include <memory>
#include <vector>

class QIODevice;

// The file's start (header, the profile in an iCCP chunk when there is one) is written at once,
// the rest as the pieces are done; finish() writes the end. Every row must be given before
// finish(). Throws std::runtime_error when the device fails or memory runs out; a writer destroyed
// before finish() waits for its pieces and leaves the file unfinished.
class PngRowWriter
{
public:
    enum class ByteOrder { Bgr, Rgb };

    PngRowWriter(QSize size, QIODevice &device, const QByteArray &iccProfile = {}, ByteOrder order = ByteOrder::Bgr);
    ~PngRowWriter();
    PngRowWriter(const PngRowWriter &) = delete;
    PngRowWriter &operator=(const PngRowWriter &) = delete;

    // The next row from the top: 3 × width bytes in the writer's byte order.
    void writeRow(const uchar *row);
    void finish();

    // The rows of a piece in red, green, blue order, after the row above them (none for the first
    // piece); not cleared when made, as every byte is written before it is read.
    struct Piece {
        std::unique_ptr<uchar[]> bytes;
        size_t used = 0;
        bool hasPrior = false;
    };

    // A piece's rows compressed, with the checksum of what they were before.
    struct Packed {
        std::vector<uchar> data;
        quint32 adler = 1;
        size_t length = 0;
    };

    class BufferPool;
    class Packers;

private:
    void submit(bool last);
    void writePacked(Packed packed, bool last);

    QIODevice &m_device;
    QSize m_size;
    ByteOrder m_order;
    int m_rowsPerPiece = 1;
    int m_rowsGiven = 0;
    std::shared_ptr<BufferPool> m_buffers;
    // Started with the second piece: a picture of one piece is done on the caller's thread.
    std::unique_ptr<Packers> m_packers;
    std::unique_ptr<Piece> m_piece;
    bool m_firstPiece = true;
    size_t m_maxInFlight = 1;
    std::deque<std::future<Packed>> m_inFlight;
    quint32 m_adler = 1;
    bool m_finished = false;
};
