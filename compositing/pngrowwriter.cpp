#include "compositing/pngrowwriter.h"

#include "compositing/pngchunkwriter.h"
#include "compositing/pngrowfilterer.h"
#include "compositing/rgbswap.h"
#include "compositing/repeatdeflate.h"

#include <QThread>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <new>
#include <stdexcept>
#include <system_error>

namespace {

// Large enough that a piece's sync flush and fresh codes cost nothing worth counting, small enough
// that every core has pieces to work on from the first rows of a picture.
constexpr size_t pieceBytes = size_t(1) << 20;
// zlib stream header: deflate with a 32 KiB window, no preset dictionary (0x78 0x01 checks out).
constexpr uchar zlibHeader[2] = {0x78, 0x01};

[[noreturn]] void outOfMemory()
{
    throw std::runtime_error("not enough memory for the PNG encoder");
}

} // namespace

// Buffers of one size for pieces and their filtered rows, given back when done with: later pieces
// reuse memory already in use rather than fresh pages, which cost as much to map as to fill.
class PngRowWriter::BufferPool
{
public:
    explicit BufferPool(size_t bytes)
        : m_bytes(bytes)
    {
    }

    std::unique_ptr<uchar[]> take()
    {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_free.empty()) {
                std::unique_ptr<uchar[]> buffer = std::move(m_free.back());
                m_free.pop_back();
                return buffer;
            }
        }
        return std::unique_ptr<uchar[]>(new uchar[m_bytes]);
    }

    void give(std::unique_ptr<uchar[]> buffer)
    {
        const std::lock_guard lock(m_mutex);
        m_free.push_back(std::move(buffer));
    }

private:
    size_t m_bytes;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<uchar[]>> m_free;
};

namespace {

std::unique_ptr<PngRowWriter::Piece> newPiece(PngRowWriter::BufferPool &buffers)
{
    auto piece = std::make_unique<PngRowWriter::Piece>();
    piece->bytes = buffers.take();
    return piece;
}

// Filters and compresses a piece's rows; its memory goes back to buffers.
PngRowWriter::Packed pack(PngRowWriter::Piece &piece, PngRowWriter::BufferPool &buffers, int width, bool first, bool last)
{
    const size_t rowBytes = 3 * size_t(width);
    const bool hasPrior = piece.hasPrior;
    const size_t count = piece.used / rowBytes - (hasPrior ? 1 : 0);
    const uchar *own = piece.bytes.get() + (hasPrior ? rowBytes : 0);
    const size_t filteredBytes = (rowBytes + 1) * count;
    std::unique_ptr<uchar[]> filtered = buffers.take();
    PngRowFilterer filterer(width);
    for (size_t r = 0; r < count; ++r) {
        const uchar *row = own + r * rowBytes;
        const uchar *prior = r > 0 || hasPrior ? row - rowBytes : nullptr;
        filterer.filter(row, prior, filtered.get() + r * (rowBytes + 1));
    }
    PngRowWriter::Packed packed;
    packed.length = filteredBytes;
    packed.adler = quint32(libdeflate_adler32(1, filtered.get(), filteredBytes));
    packed.data.reserve(filteredBytes / 3 + 1024);
    if (first)
        packed.data.assign(zlibHeader, zlibHeader + sizeof zlibHeader);
    deflateRepeats(filtered.get(), filteredBytes, last, packed.data);
    buffers.give(std::move(filtered));
    buffers.give(std::move(piece.bytes));
    return packed;
}

} // namespace

// Threads that pack the pieces handed to them, as long as the writer lives: their memory stays
// in use from piece to piece.
class PngRowWriter::Packers
{
public:
    Packers(size_t threads, std::shared_ptr<BufferPool> buffers, int width)
        : m_buffers(std::move(buffers))
        , m_width(width)
    {
        try {
            for (size_t i = 0; i < threads; ++i)
                m_threads.emplace_back([this] { work(); });
        } catch (const std::system_error &) {
            // Fewer threads, or none: pieces are then packed where they are handed over.
        }
    }

    ~Packers()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }

    std::future<Packed> pack(std::shared_ptr<Piece> piece, bool first)
    {
        Job job{std::move(piece), first, {}};
        std::future<Packed> packed = job.done.get_future();
        if (m_threads.empty()) {
            run(job);
            return packed;
        }
        {
            const std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
        return packed;
    }

private:
    struct Job {
        std::shared_ptr<Piece> piece;
        bool first = false;
        std::promise<Packed> done;
    };

    void run(Job &job)
    {
        try {
            job.done.set_value(::pack(*job.piece, *m_buffers, m_width, job.first, false));
        } catch (...) {
            job.done.set_exception(std::current_exception());
        }
    }

    void work()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
                if (m_stop)
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            run(job);
        }
    }

    std::shared_ptr<BufferPool> m_buffers;
    int m_width;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stop = false;
    std::vector<std::thread> m_threads; // last, so that they start once everything they use exists
};

PngRowWriter::PngRowWriter(QSize size, QIODevice &device, const QByteArray &iccProfile, ByteOrder order)
    : m_device(device)
    , m_size(size)
    , m_order(order)
{
    Q_ASSERT(!size.isEmpty());
    const size_t rowBytes = 3 * size_t(size.width());
    m_rowsPerPiece = int(std::clamp<size_t>(pieceBytes / rowBytes, 1, size_t(size.height())));
    m_maxInFlight = size_t(std::max(1, QThread::idealThreadCount()));
    try {
        m_buffers = std::make_shared<BufferPool>((rowBytes + 1) * size_t(m_rowsPerPiece + 1));
        m_piece = newPiece(*m_buffers);
    } catch (const std::bad_alloc &) {
        outOfMemory();
    }
    PngChunkWriter chunks(device);
    chunks.writeStart(size);
    if (!iccProfile.isEmpty())
        chunks.writeProfile(iccProfile);
}

PngRowWriter::~PngRowWriter()
{
    // The threads end before the futures they would fulfil go.
    m_packers.reset();
}

void PngRowWriter::writeRow(const uchar *row)
{
    Q_ASSERT(m_rowsGiven < m_size.height() && !m_finished);
    const size_t rowBytes = 3 * size_t(m_size.width());
    uchar *to = m_piece->bytes.get() + m_piece->used;
    if (m_order == ByteOrder::Bgr)
        copySwappingRedAndBlue(row, to, m_size.width());
    else
        std::memcpy(to, row, rowBytes);
    m_piece->used += rowBytes;
    ++m_rowsGiven;
    const int rowsInPiece = int(m_piece->used / rowBytes) - (m_piece->hasPrior ? 1 : 0);
    if (rowsInPiece == m_rowsPerPiece && m_rowsGiven < m_size.height())
        submit(false);
}

void PngRowWriter::finish()
{
    if (m_rowsGiven != m_size.height())
        throw std::runtime_error("the PNG encoder was given too few rows");
    submit(true);
    m_finished = true;
    PngChunkWriter(m_device).writeEnd();
}

void PngRowWriter::submit(bool last)
{
    const size_t rowBytes = 3 * size_t(m_size.width());
    std::shared_ptr<Piece> piece = std::move(m_piece);
    const bool first = m_firstPiece;
    m_firstPiece = false;
    const int width = m_size.width();
    try {
        if (last) {
            // The last piece on this thread, while the others finish theirs.
            Packed packed = pack(*piece, *m_buffers, width, first, true);
            while (!m_inFlight.empty()) {
                Packed earlier = m_inFlight.front().get();
                m_inFlight.pop_front();
                writePacked(std::move(earlier), false);
            }
            writePacked(std::move(packed), true);
            return;
        }
        // The next piece starts with this one's last row, the row above its first.
        m_piece = newPiece(*m_buffers);
        std::memcpy(m_piece->bytes.get(), piece->bytes.get() + piece->used - rowBytes, rowBytes);
        m_piece->used = rowBytes;
        m_piece->hasPrior = true;
        if (!m_packers)
            m_packers = std::make_unique<Packers>(m_maxInFlight, m_buffers, width);
        std::future<Packed> packing = m_packers->pack(std::move(piece), first);
        m_inFlight.push_back(std::move(packing));
        while (m_inFlight.size() > m_maxInFlight) {
            Packed earlier = m_inFlight.front().get();
            m_inFlight.pop_front();
            writePacked(std::move(earlier), false);
        }
    } catch (const std::bad_alloc &) {
        outOfMemory();
    }
}

void PngRowWriter::writePacked(Packed packed, bool last)
{
    m_adler = quint32(adler32_combine(m_adler, packed.adler, z_off_t(packed.length)));
    if (last) {
        uchar checksum[4];
        putBigEndian(checksum, m_adler);
        packed.data.insert(packed.data.end(), checksum, checksum + 4);
    }
    PngChunkWriter(m_device).writeImageData(packed.data.data(), packed.data.size());
}
