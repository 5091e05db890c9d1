#include "decoder/decodingjob.h"

#include "base/translate.h"
#include "compositing/decoderprotocol.h"
#include "compositing/pictureformats.h"
#include "compositing/picturesizepolicy.h"
#include "decoder/loaderlist.h"
#include "decoder/picturecolours.h"
#include "decoder/pictureoutput.h"
#include "platform/memoryrelease.h"
#include "platform/sandbox.h"

#include <QBuffer>
#include <QFile>

#include <cerrno>
#include <functional>
#include <cstring>
#include <new>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace {

using namespace decoderprotocol;

bool sendMessage(int socket, QByteArrayView bytes, int fd = -1)
{
    iovec part{const_cast<char *>(bytes.data()), size_t(bytes.size())};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (fd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr *header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    }
    ssize_t sent;
    do {
        sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent == ssize_t(bytes.size());
}

// The job's file, mapped rather than read: the loaders take what they need straight from it.
class MappedFile
{
public:
    explicit MappedFile(int fd)
    {
        struct stat status {};
        if (::fstat(fd, &status) != 0 || status.st_size <= 0)
            return;
        void *mapped = ::mmap(nullptr, size_t(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped == MAP_FAILED)
            return;
        m_data = static_cast<const char *>(mapped);
        m_size = status.st_size;
    }
    ~MappedFile()
    {
        if (m_data)
            ::munmap(const_cast<char *>(m_data), size_t(m_size));
    }
    bool isMapped() const { return m_data != nullptr; }
    QByteArray bytes() const { return QByteArray::fromRawData(m_data, qsizetype(m_size)); }

private:
    const char *m_data = nullptr;
    qint64 m_size = 0;
};

// The 8-bit format a picture of any other format is reduced to.
QImage::Format reducedFormat(const QImage &image)
{
    if (image.format() == QImage::Format_Grayscale16)
        return QImage::Format_Grayscale8;
    if (!image.hasAlphaChannel())
        return QImage::Format_RGB32;
    return image.pixelFormat().premultiplied() == QPixelFormat::Premultiplied ? QImage::Format_ARGB32_Premultiplied
                                                                               : QImage::Format_ARGB32;
}

// A picture's rows in another 8-bit format, or as they are; the same pixels the whole picture
// converted would have. Each source row's memory goes back to the system once it has been read,
// so the source and what is made of it are never whole at once (a 16-bit picture costs its own 8
// bytes a pixel at most, not 12).
class RowReader
{
public:
    RowReader(QImage &source, QImage::Format format)
        : m_source(source)
        , m_format(format)
        , m_owned(source.isDetached())
        , m_colours(source.colorTable())
    {
    }

    void read(int y, uchar *target, qsizetype bytes)
    {
        const uchar *row = m_source.constScanLine(y);
        if (m_format != m_source.format()) {
            QImage line(row, m_source.width(), 1, m_source.bytesPerLine(), m_source.format());
            if (!m_colours.isEmpty())
                line.setColorTable(m_colours);
            const QImage reduced = line.convertToFormat(m_format);
            if (reduced.isNull())
                throw std::bad_alloc();
            std::memcpy(target, reduced.constBits(), size_t(std::min<qsizetype>(bytes, reduced.bytesPerLine())));
        } else {
            std::memcpy(target, row, size_t(bytes));
        }
        if (m_owned)
            releaseMemoryPages(row, row + m_source.bytesPerLine());
    }

private:
    QImage &m_source;
    QImage::Format m_format;
    bool m_owned;
    QList<QRgb> m_colours;
};

// Sendable memory of this size; null when there is none (a file-size limit counts memory files).
std::unique_ptr<SealableMemory> sendableMemory(qint64 bytes)
{
    try {
        return std::make_unique<SealableMemory>(bytes);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

// The picture copied, or reduced to 8 bits a channel, into sendable memory a row at a time.
void copyToSendable(QImage &image, QImage::Format format, SealableMemory &memory, qint64 bytesPerLine)
{
    RowReader rows(image, format);
    for (int y = 0; y < image.height(); ++y)
        rows.read(y, memory.data() + bytesPerLine * y, qsizetype(bytesPerLine));
    image = QImage();
}

bool sendPictureRows(int reply, DecodedPicture picture, bool whole);

bool sendPicture(int reply, DecodedPicture picture)
{
    QImage &image = picture.image;
    if (image.isNull())
        throw std::runtime_error(Translate(QStringLiteral("the decoder gave no picture")).toStdString());
    if (const QString problem = PictureSizeProblem(image.width(), image.height()); !problem.isEmpty())
        throw std::runtime_error(problem.toStdString());
    const QByteArray profile = picture.iccProfile.size() <= maxProfileBytes ? picture.iccProfile : QByteArray();
    const QByteArray warning = picture.warning.toUtf8().left(maxTextBytes);

    PictureHeader header;
    header.width = image.width();
    header.height = image.height();
    header.format = image.format();
    header.bytesPerLine = image.bytesPerLine();
    std::unique_ptr<SealableMemory> memory;
    if (isSendableFormat(header.format))
        memory = TakeSendableMemory(image);
    if (!memory) {
        if (!isSendableFormat(header.format))
            header.format = reducedFormat(image);
        header.bytesPerLine = ((qint64(image.width()) * QImage(1, 1, header.format).depth() + 31) >> 5) << 2;
        memory = sendableMemory(header.bytesPerLine * header.height);
        // Where no memory file can be had, the rows go through the socket instead.
        if (!memory)
            return sendPictureRows(reply, std::move(picture), true);
        copyToSendable(image, header.format, *memory, header.bytesPerLine);
    }
    image = QImage();
    const qint64 pixelBytes = header.bytesPerLine * header.height;
    header.profileBytes = profile.size();
    header.warningBytes = warning.size();
    header.damage = picture.damage;
    if (!profile.isEmpty() || !warning.isEmpty()) {
        try {
            memory->resize(pixelBytes + profile.size() + warning.size());
        } catch (const std::bad_alloc &) {
            picture.image = QImage(memory->data(), header.width, header.height, qsizetype(header.bytesPerLine), header.format);
            return sendPictureRows(reply, std::move(picture), true);
        }
        std::memcpy(memory->data() + pixelBytes, profile.constData(), size_t(profile.size()));
        std::memcpy(memory->data() + pixelBytes + profile.size(), warning.constData(), size_t(warning.size()));
    }
    const UniqueFd sealed = memory->seal();
    if (!sealed.isValid())
        throw std::runtime_error(Translate(QStringLiteral("the decoder could not hand the picture over")).toStdString());
    return sendMessage(reply, pictureMessage(header), sealed.get());
}

// Sends the rows fill() writes, top first, in messages of at most maxRowBytesPerMessage bytes, then
// what end() says once they are all read. The rows' colour profile, when they have one, goes with
// the first message in a sealed memory file, so the caller can convert each row as it comes.
bool streamRows(int reply, RowsHeader header, const QByteArray &profile, const std::function<void(int, uchar *)> &fill,
                const std::function<RowsEnd()> &end)
{
    if (const QString problem = PictureSizeProblem(header.size.width(), header.size.height()); !problem.isEmpty())
        throw std::runtime_error(problem.toStdString());
    UniqueFd sealedProfile;
    if (!profile.isEmpty() && profile.size() <= maxProfileBytes) {
        SealableMemory memory(profile.size());
        std::memcpy(memory.data(), profile.constData(), size_t(profile.size()));
        sealedProfile = memory.seal();
        if (!sealedProfile.isValid())
            throw std::runtime_error(Translate(QStringLiteral("the decoder could not hand the picture over")).toStdString());
        header.profileBytes = profile.size();
    }
    if (!sendMessage(reply, rowsBeginMessage(header), sealedProfile.isValid() ? sealedProfile.get() : -1))
        return false;
    const qsizetype rowBytes = qsizetype(header.rowBytes);
    QByteArray row(rowBytes, Qt::Uninitialized);
    QByteArray message = rowsHeader();
    const qsizetype headerBytes = message.size();
    const qsizetype fullMessage = headerBytes + maxRowBytesPerMessage;
    message.reserve(fullMessage);
    for (int y = 0; y < header.size.height(); ++y) {
        // A row that fits in the message is made right there, inside its reserved memory.
        if (const qsizetype at = message.size(); fullMessage - at >= rowBytes) {
            message.resize(at + rowBytes);
            fill(y, reinterpret_cast<uchar *>(message.data() + at));
            if (message.size() == fullMessage) {
                if (!sendMessage(reply, message))
                    return false;
                message.truncate(headerBytes);
            }
            continue;
        }
        fill(y, reinterpret_cast<uchar *>(row.data()));
        for (qsizetype done = 0; done < rowBytes;) {
            const qsizetype part = std::min(rowBytes - done, fullMessage - message.size());
            message.append(row.constData() + done, part);
            done += part;
            if (message.size() == fullMessage) {
                if (!sendMessage(reply, message))
                    return false;
                message.truncate(headerBytes);
            }
        }
    }
    if (message.size() > headerBytes && !sendMessage(reply, message))
        return false;
    return sendMessage(reply, rowsEndMessage(end()));
}

// A loader's own rows: 24-bit, already as the program flattens them.
bool sendRows(int reply, PictureRowSource &rows)
{
    const RowsHeader header{rows.size(), QImage::Format_BGR888, packedRowBytes(rows.size().width(), QImage::Format_BGR888)};
    return streamRows(reply, header, rows.colourProfile(), [&rows](int, uchar *row) { rows.readRow(row); },
                      [&rows] { return RowsEnd{rows.damage(), rows.warning(), {}}; });
}

// A whole picture's rows, in its own format (reduced to 8 bits a channel when it has more). whole:
// for a caller that asked for the whole picture, which came as rows because no memory file could
// be had; its profile then comes at the end, in the message itself.
bool sendPictureRows(int reply, DecodedPicture picture, bool whole)
{
    QImage &image = picture.image;
    if (image.isNull())
        throw std::runtime_error(Translate(QStringLiteral("the decoder gave no picture")).toStdString());
    const QImage::Format format = isSendableFormat(image.format()) ? image.format() : reducedFormat(image);
    const RowsHeader header{image.size(), format, packedRowBytes(image.width(), format)};
    RowReader rows(image, format);
    return streamRows(reply, header, whole ? QByteArray() : picture.iccProfile,
                      [&](int y, uchar *row) { rows.read(y, row, qsizetype(header.rowBytes)); },
                      [&] { return RowsEnd{picture.damage, picture.warning, whole ? picture.iccProfile : QByteArray()}; });
}

bool decode(int file, int reply, const Request &request)
{
    const MappedFile mapped(file);
    QByteArray bytes = mapped.bytes();
    QBuffer buffer(&bytes);
    QFile unmapped;
    QIODevice *device = &buffer;
    if (mapped.isMapped()) {
        buffer.open(QIODevice::ReadOnly);
    } else {
        // Empty, or a file that cannot be mapped: read as it comes.
        if (!unmapped.open(file, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            throw std::runtime_error(unmapped.errorString().toStdString());
        device = &unmapped;
    }

    // The formats known by their content go first, whatever the name.
    const QByteArray head = device->peek(64);
    const FormatLoader *loader = ContentFormatLoaderFor(head);
    if (!loader) {
        if (request.loader == ContentLoaderName)
            return sendMessage(reply, unrecognisedMessage());
        loader = request.loader.isEmpty() ? FormatLoaderFor(head) : FormatLoaderNamed(request.loader);
        // A file named as one of them that is none of them.
        if (loader && IsContentFormatLoader(loader))
            throw std::runtime_error(
                Translate(QStringLiteral("it is not a %1 file")).arg(QString::fromLatin1(request.loader).toUpper()).toStdString());
    }
    if (!loader)
        throw std::runtime_error(Translate(QStringLiteral("its content is in no picture format this program reads")).toStdString());
    if (const std::optional<ElsewhereFormat> elsewhere = LoadedElsewhere(loader)) {
        // Asked for by that loader, so this is the server that should have its module.
        if (request.loader == elsewhere->loader)
            throw std::runtime_error(
                Translate(QStringLiteral("the %1 decoder is not installed")).arg(QLatin1String(elsewhere->formatName)).toStdString());
        return sendMessage(reply, elsewhereMessage(elsewhere->loader));
    }
    if (request.mode == Mode::Rows) {
        if (std::unique_ptr<PictureRowSource> rows = loader->openRows(*device))
            return sendRows(reply, *rows);
        device->seek(0);
        return sendPictureRows(reply, InUsableColours(loader->load(*device)), false);
    }
    return sendPicture(reply, InUsableColours(loader->load(*device)));
}

} // namespace

int RunDecodingJob(int file, int reply, QByteArrayView requestBytes, bool lockDown)
{
    // What the decoders' libraries print goes nowhere: a damaged file gets one short reason, in the
    // answer.
    DiscardStandardError();
    QString failure;
    if (lockDown && !LockDownProcess(&failure)) {
        sendMessage(reply, failureMessage(Translate(QStringLiteral("the decoder could not lock itself down (%1)")).arg(failure)));
        return 1;
    }
    Request request;
    if (!decodeRequest(requestBytes, request))
        return 2;
    // A whole picture goes back in the memory it is decoded into. Rows are sent as they are read;
    // a picture decoded whole to be sent so is made in the same kind of memory all the same,
    // every page of it in one call rather than a fault for each as it is first written (a fresh
    // process has no freed memory to reuse, so that is most of what a picture costs it).
    UseSendableMemoryForPictures();
    try {
        return decode(file, reply, request) ? 0 : 1;
    } catch (const std::bad_alloc &) {
        sendMessage(reply, failureMessage(Translate(QStringLiteral("there is not enough memory for it"))));
    } catch (const std::exception &error) {
        sendMessage(reply, failureMessage(QString::fromUtf8(error.what())));
    }
    return 1;
}
