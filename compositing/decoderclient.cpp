#include "compositing/decoderclient.h"

#include "base/scopeexit.h"
#include "base/translate.h"
#include "decoder/decoderprotocol.h"
#include "decoder/picturesizepolicy.h"
#include "platform/sealedmemory.h"

#include <csignal>
#include <cstring>

using namespace decoderprotocol;

DecodeFailure::DecodeFailure(Kind kind, const QString &reason)
    : std::runtime_error(reason.toStdString())
    , m_kind(kind)
    , m_reason(reason)
{
}

DecodeAbandoned::DecodeAbandoned()
    : std::runtime_error("the picture's loading was abandoned")
{
}

void DecodeControl::abandon()
{
    const std::lock_guard lock(m_mutex);
    m_abandoned = true;
    if (m_job)
        m_job->abandon();
}

bool DecodeControl::isAbandoned() const
{
    const std::lock_guard lock(m_mutex);
    return m_abandoned;
}

void DecodeControl::attach(HelperJob *job)
{
    const std::lock_guard lock(m_mutex);
    m_job = job;
    if (job && m_abandoned)
        job->abandon();
}

QString StoppedReason(const HelperEnding &ending, const HelperLimits &limits)
{
    if (ending.kind == HelperEnding::Kind::TimedOut)
        return Translate(QStringLiteral("the decoder was stopped after %1 seconds")).arg(limits.wallMilliseconds / 1000);
    if (ending.kind == HelperEnding::Kind::Signalled && ending.signal == SIGXCPU)
        return Translate(QStringLiteral("the decoder was stopped after %1 seconds")).arg(limits.cpuSeconds);
    return Translate(QStringLiteral("the decoder was stopped"));
}

namespace {

const char helperName[] = "zentrova-decoder";

[[noreturn]] void unusable()
{
    throw DecodeFailure(DecodeFailure::Kind::Refused, Translate(QStringLiteral("the decoder gave an unusable answer")));
}

// A job that ended before it answered in full: abandoned, or stopped.
[[noreturn]] void failByEnding(const HelperJob &job, const HelperLimits &limits)
{
    if (job.ending().kind == HelperEnding::Kind::Abandoned)
        throw DecodeAbandoned();
    throw DecodeFailure(DecodeFailure::Kind::Stopped, StoppedReason(job.ending(), limits));
}

int minimalBytesPerLine(int width, QImage::Format format)
{
    return int((qint64(width) * QImage(1, 1, format).depth() + 7) / 8);
}

// A complete answer counts as soon as it is checked: how the child ends after it changes nothing
// in what it sent, and waiting for its end would cost two more hand-overs between processes.
LoadedPicture receivePicture(HelperJob::Message &message)
{
    PictureHeader header;
    if (!parsePicture(message.bytes, header) || !message.fd.isValid())
        unusable();
    if (const QString problem = PictureSizeProblem(header.width, header.height); !problem.isEmpty())
        throw DecodeFailure(DecodeFailure::Kind::Refused, problem);
    if (header.bytesPerLine < minimalBytesPerLine(header.width, header.format) || header.bytesPerLine % 4 != 0
        || header.bytesPerLine > minimalBytesPerLine(header.width, header.format) + 64)
        unusable();
    const qint64 pixelBytes = header.bytesPerLine * header.height;
    auto mapping = std::make_unique<SealedMapping>(std::move(message.fd), pixelBytes + header.profileBytes + header.warningBytes);
    if (!mapping->isValid())
        unusable();

    LoadedPicture picture;
    const char *tail = reinterpret_cast<const char *>(mapping->data()) + pixelBytes;
    picture.iccProfile = QByteArray(tail, qsizetype(header.profileBytes));
    picture.warning = cleanText(QByteArrayView(tail + header.profileBytes, qsizetype(header.warningBytes)));
    // The picture reads the mapped memory itself; the mapping goes with its last copy.
    SealedMapping *kept = mapping.release();
    picture.image = QImage(
        kept->data(), header.width, header.height, qsizetype(header.bytesPerLine), header.format,
        [](void *info) { delete static_cast<SealedMapping *>(info); }, kept);
    return picture;
}

} // namespace

// Rows as the child sends them, in messages that need not end at a row's end.
class HelperRows : public PictureRowSource
{
public:
    HelperRows(std::unique_ptr<HelperJob> job, QSize size, const HelperLimits &limits, DecodeControl *control)
        : m_job(std::move(job))
        , m_size(size)
        , m_limits(limits)
        , m_control(control)
        , m_left(3 * qint64(size.width()) * size.height())
    {
        if (m_control)
            m_control->attach(m_job.get());
    }
    ~HelperRows() override
    {
        if (m_control)
            m_control->attach(nullptr);
    }

    QSize size() const override { return m_size; }

    void readRow(uchar *bgr) override
    {
        qsizetype wanted = 3 * qsizetype(m_size.width());
        while (wanted > 0) {
            if (m_offset == m_pending.size())
                fetch();
            const qsizetype part = std::min(wanted, m_pending.size() - m_offset);
            std::memcpy(bgr, m_pending.constData() + m_offset, size_t(part));
            bgr += part;
            m_offset += part;
            wanted -= part;
        }
    }

private:
    void fetch()
    {
        HelperJob::Message message;
        if (!m_job->next(message))
            failByEnding(*m_job, m_limits);
        switch (kindOf(message.bytes)) {
        case Kind::Rows:
            break;
        case Kind::Failure:
            throw DecodeFailure(DecodeFailure::Kind::Refused, parseFailure(message.bytes));
        default:
            unusable();
        }
        const QByteArrayView rows = rowsOf(message.bytes);
        if (rows.isEmpty() || rows.size() > m_left)
            unusable();
        m_left -= rows.size();
        m_pending = rows.toByteArray();
        m_offset = 0;
    }

    std::unique_ptr<HelperJob> m_job;
    QSize m_size;
    HelperLimits m_limits;
    DecodeControl *m_control;
    qint64 m_left;  // bytes of rows still to come
    QByteArray m_pending;
    qsizetype m_offset = 0;
};

DecoderClient::DecoderClient(const QString &helperProgram, const QStringList &arguments)
    : m_program(helperProgram)
    , m_limits(defaultLimits())
{
    if (!helperProgram.isEmpty())
        m_service = std::make_unique<HelperService>(helperProgram, QStringList{QStringLiteral("--serve")} + arguments);
}

DecoderClient &DecoderClient::installed()
{
    static DecoderClient client(FindHelperProgram(QString::fromLatin1(helperName)));
    return client;
}

HelperLimits DecoderClient::defaultLimits()
{
    HelperLimits limits;
    // The picture at the bound at 8 bytes a pixel (a wide picture before it is reduced to 8 bits a
    // channel), the libraries, Qt and the decoders' own memory on top.
    limits.memoryBytes = 8 * MaxPicturePixels + (qint64(1536) << 20);
    // A picture at the bound takes a few seconds of processor time; the wall-clock limit is for a
    // child that waits on nothing, and leaves room for a busy machine.
    limits.cpuSeconds = 30;
    limits.wallMilliseconds = 60'000;
    return limits;
}

qint64 DecoderClient::helperProcessId() const { return m_service ? m_service->serverProcessId() : 0; }

LoadedPicture DecoderClient::decode(int file, const QByteArray &loader, DecodeControl *control)
{
    return run(file, loader, false, control).picture;
}

DecodedSource DecoderClient::decodeRows(int file, const QByteArray &loader, DecodeControl *control)
{
    return run(file, loader, true, control);
}

DecodedSource DecoderClient::run(int file, const QByteArray &loader, bool rows, DecodeControl *control)
{
    if (!m_service)
        throw DecodeFailure(DecodeFailure::Kind::Unavailable,
                            Translate(QStringLiteral("the picture decoder %1 is not installed")).arg(QLatin1String(helperName)));
    if (control && control->isAbandoned())
        throw DecodeAbandoned();
    std::unique_ptr<HelperJob> job;
    try {
        job = m_service->start(file, encodeRequest({rows ? Mode::RowsIfPossible : Mode::Whole, loader}), m_limits);
    } catch (const std::runtime_error &error) {
        throw DecodeFailure(DecodeFailure::Kind::Unavailable,
                            Translate(QStringLiteral("the picture decoder could not be started (%1)")).arg(QString::fromLocal8Bit(error.what())));
    }
    if (control)
        control->attach(job.get());
    // Rows keep the control attached for as long as they are read.
    bool handedOver = false;
    const ScopeExit detach([control, &handedOver] {
        if (control && !handedOver)
            control->attach(nullptr);
    });

    HelperJob::Message message;
    if (!job->next(message))
        failByEnding(*job, m_limits);
    DecodedSource source;
    switch (kindOf(message.bytes)) {
    case Kind::Picture:
        source.picture = receivePicture(message);
        return source;
    case Kind::Failure:
        throw DecodeFailure(DecodeFailure::Kind::Refused, parseFailure(message.bytes));
    case Kind::RowsBegin: {
        QSize size;
        if (!rows || !parseRowsBegin(message.bytes, size))
            unusable();
        if (const QString problem = PictureSizeProblem(size.width(), size.height()); !problem.isEmpty())
            throw DecodeFailure(DecodeFailure::Kind::Refused, problem);
        source.rows = std::make_unique<HelperRows>(std::move(job), size, m_limits, control);
        handedOver = true;
        return source;
    }
    default:
        unusable();
    }
}
