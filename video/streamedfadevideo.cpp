#include "video/streamedfadevideo.h"

#include "base/translate.h"
#include "compositing/colourconversion.h"
#include "platform/consoleprocess.h"
#include "video/encodercommand.h"
#include "video/encodercopy.h"
#include "video/encoderenvironment.h"
#include "video/pamframewriter.h"
#include "video/rawframewriter.h"
#include "video/videocheck.h"
#include "video/videotarget.h"
#include "video/yuvframeconverter.h"

#include <QIODevice>
#include <QStringDecoder>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

namespace {

// The encoder's standard input as a device the PNG writer can write to.
class EncoderInput : public QIODevice
{
public:
    EncoderInput(ConsoleProcess &encoder, std::function<void(const QByteArray &)> onOutput)
        : m_encoder(encoder)
        , m_onOutput(std::move(onOutput))
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (!m_encoder.writeInput(data, size, m_onOutput)) {
            setErrorString(QStringLiteral("the encoder stopped reading"));
            return -1;
        }
        return size;
    }

private:
    ConsoleProcess &m_encoder;
    std::function<void(const QByteArray &)> m_onOutput;
};

// Converts frames and feeds them to the encoder on a thread of its own, one at a time, so that the
// sweep composes the next frame meanwhile. What the encoder prints on the way is kept for the sweep
// to pass on, since the log belongs to the sweep's thread.
class FrameStreamer
{
public:
    using FrameWrite = std::function<void(const QImage &, QIODevice &)>;
    FrameStreamer(ConsoleProcess &encoder, FrameWrite writeFrame)
        : m_encoder(encoder)
        , m_writeFrame(std::move(writeFrame))
        , m_thread([this] { run(); })
    {
    }
    ~FrameStreamer() { stop(); }
    FrameStreamer(const FrameStreamer &) = delete;
    FrameStreamer &operator=(const FrameStreamer &) = delete;

    // Waits until the frame before has gone; false when the encoder stopped reading.
    bool send(QImage frame)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_next.isNull() || m_failed; });
        if (m_failed)
            return false;
        m_next = std::move(frame);
        m_changed.notify_all();
        return true;
    }

    // Waits for the last frame to go; false when the encoder stopped reading on the way.
    bool finish()
    {
        stop();
        return !m_failed;
    }

    QByteArray takeOutput()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_output, QByteArray());
    }

private:
    void stop()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    void run()
    {
        EncoderInput input(m_encoder, [this](const QByteArray &output) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_output += output;
        });
        for (;;) {
            QImage frame;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return !m_next.isNull() || m_stopping; });
                if (m_next.isNull())
                    return;
                frame = m_next;
            }
            bool written = true;
            try {
                m_writeFrame(frame, input);
            } catch (const std::runtime_error &) {
                written = false;
            }
            // Let go of the frame before saying it is done: the sweep then finds it free and
            // composes the frame after next in its memory instead of fresh memory.
            frame = QImage();
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                // Cleared only now, so the sweep holds at most the frame being written and the one
                // it composes.
                m_next = QImage();
                m_failed = !written;
            }
            m_changed.notify_all();
            if (!written)
                return;
        }
    }

    ConsoleProcess &m_encoder;
    FrameWrite m_writeFrame;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QImage m_next;           // guarded by m_mutex, as are the three below
    QByteArray m_output;
    bool m_stopping = false;
    bool m_failed = false;
    std::thread m_thread;    // last, so that it starts once everything it uses exists
};

QImage frameOf(const FadeVideoJob &job, const FadeVideoHooks &hooks, QSize size, QImage::Format format)
{
    QImage frame = hooks.currentPicture();
    if (frame.isNull())
        throw std::runtime_error(Translate(QStringLiteral("There is no picture to encode")).toStdString());
    frame = ConvertColours(std::move(frame), job.pictureProfile, {});
    if (!size.isEmpty() && frame.size() != size)
        throw std::runtime_error(Translate(QStringLiteral("The picture changed its size during the video")).toStdString());
    if (frame.format() != format)
        frame = frame.convertToFormat(format);
    return frame;
}

} // namespace

struct StreamedFadeVideo::Run {
    // The target first: the encoder, which writes into it, goes before it is removed.
    std::unique_ptr<VideoTarget> target;
    std::exception_ptr targetFailure;   // why there is no target (or no copy of the encoder in it)
    std::unique_ptr<VideoReadBack> readBack;
    ConsoleProcess encoder;
    bool startTried = false;
    bool started = false;

    void start(const FadeVideoJob &job, const QString &inputOptions)
    {
        copyEncoderToWorkFolder(job.programFolder, target->folder());
        readBack = std::make_unique<VideoReadBack>(target->temporaryPath(), job.programFolder);
        startTried = true;
        // The interpreter becomes the encoder: waiting for our child is then waiting for the encoder
        // itself. An interpreter in between would end at once on a termination request, while the
        // encoder, asked the same, goes on finishing its file, unwaited for.
        started = encoder.start(QStringLiteral("exec ") + StreamEncoderCommand(target->temporaryPath(), inputOptions, job.shape),
                                target->folder(), ChildInput::Pipe, encoderEnvironment());
    }
};

StreamedFadeVideo::StreamedFadeVideo(const FadeVideoJob &job)
    : m_run(std::make_unique<Run>())
{
    // The encoder runs in a private folder of its own (a copy shipped with the program goes
    // there); no frame is ever written to it.
    try {
        m_run->target = std::make_unique<VideoTarget>(job);
        // Frames in a stream that says their size (an animation's as pictures, a video's as
        // YUV4MPEG2) let the encoder start now, its own start overlapping the pictures' loading;
        // only frames scaled by the encoder go raw, after the first says their size.
        if (isAnimation(fadeOutputKind(job.outputFile)))
            m_run->start(job, PamFrameWriter::encoderInputOptions());
        else if (job.shape.width <= 0)
            m_run->start(job, YuvFrameConverter::encoderInputOptions());
    } catch (const std::runtime_error &) {
        m_run->targetFailure = std::current_exception();
    }
}

StreamedFadeVideo::~StreamedFadeVideo() = default;

bool StreamFadeVideo(const FadeVideoJob &job, const FadeVideoHooks &hooks, ConsoleLog &log, QString *failure)
{
    StreamedFadeVideo video(job);
    return video.encode(job, hooks, log, failure);
}

bool StreamedFadeVideo::encode(const FadeVideoJob &job, const FadeVideoHooks &hooks, ConsoleLog &log, QString *failure)
{
    Run &run = *m_run;
    if (run.targetFailure)
        std::rethrow_exception(run.targetFailure);
    VideoTarget &target = *run.target;
    ConsoleProcess &encoder = run.encoder;

    // A plain video gets its frames in 4:2:0 already; animations keep their exact colours, as RGB
    // pictures that say their size; frames to be scaled are scaled before the encoder makes them
    // 4:2:0, as it does frame files.
    const bool animation = isAnimation(fadeOutputKind(job.outputFile));
    hooks.setTransparency(job.maximum);
    hooks.processEvents();
    QImage frame = frameOf(job, hooks, QSize(), animation ? QImage::Format_RGB888 : QImage::Format_BGR888);
    const QSize size = frame.size();

    const auto fail = [&](const QString &problem) {
        log.appendLine(problem);
        if (failure)
            *failure = problem;
        return false;
    };

    const bool rawFrames = !animation && job.shape.width > 0;
    std::unique_ptr<YuvFrameConverter> converter = animation || rawFrames ? nullptr : std::make_unique<YuvFrameConverter>(size);
    PamFrameWriter pamWriter;
    FrameStreamer::FrameWrite writeFrame;
    if (animation)
        writeFrame = [&pamWriter](const QImage &picture, QIODevice &device) { pamWriter.writeFrame(picture, device); };
    else if (rawFrames)
        writeFrame = &RawFrameWriter::writeFrame;
    else
        writeFrame = [&converter](const QImage &picture, QIODevice &device) { converter->writeFrame(picture, device); };
    if (!run.startTried)
        run.start(job, rawFrames ? RawFrameWriter::encoderInputOptions(size) : YuvFrameConverter::encoderInputOptions());
    if (!run.started)
        return fail(QStringLiteral("The encoder could not be started or was stopped."));
    VideoReadBack &readBack = *run.readBack;
    // One decoder for the whole run keeps a character that straddles two reads whole.
    QStringDecoder decoder(QStringDecoder::System);
    const auto passOn = [&](const QByteArray &output) {
        const QString text = decoder.decode(output);
        if (!text.isEmpty())
            log.appendText(text);
    };

    bool taken = true;
    int frameCount = 0;
    {
        FrameStreamer streamer(encoder, writeFrame);
        for (int transparency = job.maximum;; ) {
            taken = streamer.send(std::move(frame));
            passOn(streamer.takeOutput());
            if (!taken)
                break;
            ++frameCount;
            if (--transparency < job.position)
                break;
            hooks.setTransparency(transparency);
            hooks.processEvents();
            frame = frameOf(job, hooks, size, animation ? QImage::Format_RGB888 : QImage::Format_BGR888);
        }
        taken = streamer.finish() && taken;
        passOn(streamer.takeOutput());
    }
    encoder.closeInput();
    for (QByteArray piece = encoder.read(4096); !piece.isEmpty(); piece = encoder.read(4096))
        passOn(piece);
    const int status = encoder.wait();
    if (status < 0)
        return fail(QStringLiteral("The encoder could not be started or was stopped."));
    if (status > 0)
        return fail(QStringLiteral("The encoder failed with exit status %1.").arg(status));
    if (!taken)
        return fail(QStringLiteral("The encoder stopped reading frames before the last one."));
    const QString incomplete = readBack.reasonVideoIsIncomplete(frameCount);
    if (!incomplete.isEmpty())
        return fail(QStringLiteral("The encoder reported success, but %1.").arg(incomplete));
    target.commit();
    return true;
}
