#include "compositing/decoderclient.h"

#include "base/scopeexit.h"
#include "base/translate.h"
#include "compositing/decoderprotocol.h"
#include "compositing/picturesizepolicy.h"
#include "compositing/previewcomposer.h"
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

[[noreturn]] void unrecognised()
{
    throw DecodeFailure(DecodeFailure::Kind::Unrecognised,
                        Translate(QStringLiteral("its content is in no picture format this program reads")));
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
PictureLoadResult receivePicture(HelperJob::Message &message)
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

    PictureLoadResult picture;
    const char *tail = reinterpret_cast<const char *>(mapping->data()) + pixelBytes;
    picture.iccProfile = QByteArray(tail, qsizetype(header.profileBytes));
    picture.warning = cleanText(QByteArrayView(tail + header.profileBytes, qsizetype(header.warningBytes)));
    picture.damage = header.damage;
    // The picture reads the mapped memory itself; the mapping goes with its last copy.
    SealedMapping *kept = mapping.release();
    picture.image = QImage(
        kept->data(), header.width, header.height, qsizetype(header.bytesPerLine), header.format,
        [](void *info) { delete static_cast<SealedMapping *>(info); }, kept);
    return picture;
}

} // namespace

// Rows as the child sends them, in messages that need not end at a row's end, flattened to 24 bits
// as the composer flattens a whole picture.
class HelperRows : public PictureRowSource
{
public:
    HelperRows(std::unique_ptr<HelperJob> job, const RowsHeader &header, QByteArray profile, const HelperLimits &limits,
               DecodeControl *control)
        : m_job(std::move(job))
        , m_header(header)
        , m_profile(std::move(profile))
        , m_limits(limits)
        , m_control(control)
        , m_left(header.rowBytes * header.size.height())
        , m_row(qsizetype(header.rowBytes), Qt::Uninitialized)
    {
        if (m_control)
            m_control->attach(m_job.get());
    }
    ~HelperRows() override
    {
        if (m_control)
            m_control->attach(nullptr);
    }

    QSize size() const override { return m_header.size; }
    QByteArray colourProfile() const override { return m_profile; }

    void readRow(uchar *bgr) override
    {
        const bool flat = m_header.format == QImage::Format_BGR888;
        readRowAsSent(flat ? bgr : reinterpret_cast<uchar *>(m_row.data()));
        if (!flat)
            FlattenRowOverWhite(reinterpret_cast<const uchar *>(m_row.constData()), m_header.size.width(),
                                qsizetype(m_header.rowBytes), m_header.format, bgr);
    }

    // The next row as the child sent it, in its format: rowBytes bytes.
    void readRowAsSent(uchar *target)
    {
        for (qsizetype wanted = qsizetype(m_header.rowBytes); wanted > 0;) {
            if (m_offset == m_pending.size())
                fetch();
            const qsizetype part = std::min(wanted, m_pending.size() - m_offset);
            std::memcpy(target, m_pending.constData() + m_offset, size_t(part));
            target += part;
            m_offset += part;
            wanted -= part;
        }
        if (m_left == 0 && m_offset == m_pending.size() && !m_ended)
            receiveEnd();
    }

    const RowsEnd &end() const { return m_end; }

    const RowsHeader &header() const { return m_header; }
    std::optional<PictureDamage> damage() const override { return m_end.damage; }
    QString warning() const override { return m_end.warning; }

private:
    HelperJob::Message next()
    {
        HelperJob::Message message;
        if (!m_job->next(message))
            failByEnding(*m_job, m_limits);
        if (kindOf(message.bytes) == Kind::Failure)
            throw DecodeFailure(DecodeFailure::Kind::Refused, parseFailure(message.bytes));
        return message;
    }

    // What the child says once the last row is sent.
    void receiveEnd()
    {
        const HelperJob::Message message = next();
        if (!parseRowsEnd(message.bytes, m_header.size.height(), m_end))
            unusable();
        m_ended = true;
    }

    void fetch()
    {
        HelperJob::Message message = next();
        if (kindOf(message.bytes) != Kind::Rows)
            unusable();
        const qsizetype rows = rowsOf(message.bytes).size();
        if (rows == 0 || rows > m_left)
            unusable();
        m_left -= rows;
        // The rows are read where they were received, after the message's header.
        m_offset = message.bytes.size() - rows;
        m_pending = std::move(message.bytes);
    }

    std::unique_ptr<HelperJob> m_job;
    RowsHeader m_header;
    QByteArray m_profile;
    HelperLimits m_limits;
    DecodeControl *m_control;
    qint64 m_left;  // bytes of rows still to come
    QByteArray m_pending;  // the last message received; its rows from m_offset on are still to read
    qsizetype m_offset = 0;
    QByteArray m_row;  // a row in the child's format, before it is flattened
    RowsEnd m_end;
    bool m_ended = false;
};

namespace {

RowsHeader checkedRowsHeader(const HelperJob::Message &message)
{
    RowsHeader header;
    if (!parseRowsBegin(message.bytes, header))
        unusable();
    if (const QString problem = PictureSizeProblem(header.size.width(), header.size.height()); !problem.isEmpty())
        throw DecodeFailure(DecodeFailure::Kind::Refused, problem);
    return header;
}

// The rows' colours, which come along in a sealed memory file of their own.
QByteArray rowsProfile(HelperJob::Message &message, const RowsHeader &header)
{
    if (header.profileBytes == 0)
        return {};
    if (!message.fd.isValid())
        unusable();
    const SealedMapping mapping(std::move(message.fd), header.profileBytes);
    if (!mapping.isValid())
        unusable();
    return QByteArray(reinterpret_cast<const char *>(mapping.data()), qsizetype(header.profileBytes));
}

// A whole picture that came as rows, in memory of our own.
PictureLoadResult receiveRows(HelperRows rows)
{
    PictureLoadResult picture;
    picture.image = QImage(rows.size(), rows.header().format);
    if (picture.image.isNull())
        throw DecodeFailure(DecodeFailure::Kind::Refused, Translate(QStringLiteral("there is not enough memory for it")));
    for (int y = 0; y < picture.image.height(); ++y)
        rows.readRowAsSent(picture.image.scanLine(y));
    picture.iccProfile = rows.end().iccProfile;
    picture.warning = rows.end().warning;
    picture.damage = rows.end().damage;
    return picture;
}

} // namespace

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

std::unique_ptr<HelperJob> DecoderClient::start(int file, const QByteArray &loader, bool rows, DecodeControl *control)
{
    if (!m_service)
        throw DecodeFailure(DecodeFailure::Kind::Unavailable,
                            Translate(QStringLiteral("the picture decoder %1 is not installed")).arg(QLatin1String(helperName)));
    if (control && control->isAbandoned())
        throw DecodeAbandoned();
    try {
        return m_service->start(file, encodeRequest({rows ? Mode::Rows : Mode::Whole, loader}), m_limits);
    } catch (const std::runtime_error &error) {
        throw DecodeFailure(DecodeFailure::Kind::Unavailable,
                            Translate(QStringLiteral("the picture decoder could not be started (%1)")).arg(QString::fromLocal8Bit(error.what())));
    }
}

std::unique_ptr<HelperJob> DecoderClient::startAnswered(int file, const QByteArray &loader, bool rows, DecodeControl *control,
                                                       HelperJob::Message &first)
{
    QByteArray asked = loader;
    for (bool askedAgain = false;; askedAgain = true) {
        std::unique_ptr<HelperJob> job = start(file, asked, rows, control);
        // Attached at once: the first answer may be long in coming for a picture decoded whole.
        if (control)
            control->attach(job.get());
        bool answered = false;
        const ScopeExit detach([control, &answered] {
            if (control && !answered)
                control->attach(nullptr);
        });
        if (!job->next(first))
            failByEnding(*job, m_limits);
        if (kindOf(first.bytes) != Kind::Elsewhere) {
            answered = true;
            return job;
        }
        // Its first bytes show a format another of the helper's servers decodes: asked for again
        // by that format's loader, once.
        if (askedAgain || !parseElsewhere(first.bytes, asked))
            unusable();
    }
}

PictureLoadResult DecoderClient::decode(int file, const QByteArray &loader, DecodeControl *control)
{
    HelperJob::Message message;
    std::unique_ptr<HelperJob> job = startAnswered(file, loader, false, control, message);
    const ScopeExit detach([control] {
        if (control)
            control->attach(nullptr);
    });
    switch (kindOf(message.bytes)) {
    case Kind::Picture:
        return receivePicture(message);
    case Kind::RowsBegin:
        // A child that could not have a memory file for it (a file-size limit counts them) sends
        // the picture a row at a time.
        // Its profile comes at the end, with the warning.
        return receiveRows(HelperRows(std::move(job), checkedRowsHeader(message), {}, m_limits, control));
    case Kind::Failure:
        throw DecodeFailure(DecodeFailure::Kind::Refused, parseFailure(message.bytes));
    case Kind::Unrecognised:
        unrecognised();
    default:
        unusable();
    }
}

std::unique_ptr<PictureRowSource> DecoderClient::decodeRows(int file, const QByteArray &loader, DecodeControl *control)
{
    HelperJob::Message message;
    std::unique_ptr<HelperJob> job = startAnswered(file, loader, true, control, message);
    bool handedOver = false;
    const ScopeExit detach([control, &handedOver] {
        if (control && !handedOver)
            control->attach(nullptr);
    });
    switch (kindOf(message.bytes)) {
    case Kind::Failure:
        throw DecodeFailure(DecodeFailure::Kind::Refused, parseFailure(message.bytes));
    case Kind::Unrecognised:
        unrecognised();
    case Kind::RowsBegin:
        break;
    default:
        unusable();
    }
    const RowsHeader header = checkedRowsHeader(message);
    auto rows = std::make_unique<HelperRows>(std::move(job), header, rowsProfile(message, header), m_limits, control);
    handedOver = true;
    return rows;
}
