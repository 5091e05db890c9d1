#include "app/videoexportcontroller.h"

#include "base/identity.h"
#include "app/memoconsolelog.h"
#include "windowkit/prompts.h"
#include "base/scopeexit.h"
#include "base/translate.h"
#include "video/encodercommand.h"
#include "video/encoderoutput.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProgressDialog>

#include <memory>

namespace {

constexpr int encoderLinesShown = 8;

// The hidden log box, with the encoder's progress picked out of what it says on the way.
class WatchedLog : public ConsoleLog
{
public:
    WatchedLog(QPlainTextEdit *memo, std::function<void(int)> progress)
        : m_memo(memo)
        , m_progress(std::move(progress))
    {}

    void appendLine(const QString &line) override { m_memo.appendLine(line); }
    void appendText(const QString &text) override
    {
        m_memo.appendText(text);
        const int before = m_output.framesDone();
        m_output.add(text);
        if (m_output.framesDone() != before)
            m_progress(m_output.framesDone());
    }

    QString encoderWords() const { return m_output.tail(encoderLinesShown); }

private:
    MemoConsoleLog m_memo;
    EncoderOutput m_output;
    std::function<void(int)> m_progress;
};

} // namespace

VideoExportController::VideoExportController(Window window, QObject *parent)
    : QObject(parent)
    , m_window(std::move(window))
{}

bool VideoExportController::allowClose()
{
    if (!m_running || m_closing)
        return true;
    if (!prompts().ask(m_window.widget, ProductTitle(), Translate(QStringLiteral("An export is running. Stop it and quit?"))))
        return false;
    // The window goes at once; stopping the encoder and removing the frames (hundreds of megabytes
    // at full HD) finish behind it before the program ends.
    m_closing = true;
    cancel();
    if (m_dialog)
        m_dialog->hide();
    return true;
}

void VideoExportController::run(const FadeVideoJob &job)
{
    m_running = true;
    m_cancelRequested = false;
    m_closing = false;
    m_outputFile = job.outputFile;
    m_window.setControlsEnabled(false);
    // Busy over the window, which is still alive; the plain arrow over the dialog, which takes clicks.
    m_window.widget->setCursor(Qt::BusyCursor);

    auto dialog = std::make_unique<QProgressDialog>(m_window.widget);
    dialog->setObjectName(QStringLiteral("ExportProgress"));
    dialog->setWindowTitle(Translate(QStringLiteral("Export to Video")));
    dialog->setCancelButtonText(Translate(QStringLiteral("Cancel")));
    dialog->setCursor(Qt::ArrowCursor);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(0);
    dialog->setMinimumWidth(360);
    connect(dialog.get(), &QProgressDialog::canceled, this, [this] { cancel(); });
    m_dialog = dialog.get();

    const ScopeExit restore([this, &job] {
        m_running = false;
        // The sweep moved the slider; however it ended, the slider and the preview are the user's
        // again (after a complete sweep the slider already stands there and nothing recomposes).
        m_window.setTransparency(job.position);
        m_window.widget->unsetCursor();
        m_window.setControlsEnabled(true);
    });
    m_window.setStatus(Translate(QStringLiteral("Processing...")));
    const int frameCount = job.maximum - job.position + 1;
    showFrameProgress(0, frameCount);
    dialog->show();

    int framesWritten = 0;
    WatchedLog log(m_window.log, [this](int framesDone) { showEncoding(framesDone); });
    const FadeVideoHooks hooks{
        [&](int transparency) {
            showFrameProgress(++framesWritten, frameCount);
            m_window.setTransparency(transparency);
        },
        [] { QCoreApplication::processEvents(); },
        [this] { return m_window.currentPicture(); },
        [this](int frames) {
            m_framesWritten = frames;
            showEncoding(0);
        },
        [] { QCoreApplication::processEvents(); },
        [this] { return m_cancelRequested; },
    };

    QString failure;
    bool encoded = false;
    try {
        encoded = ExportFadeVideo(job, hooks, log, &failure);
    } catch (const ExportCancelled &) {
        m_window.setStatus(Translate(QStringLiteral("Cancelled")));
        return;
    } catch (...) {
        m_window.setStatus(Translate(QStringLiteral("Error")));
        throw;
    }
    dialog.reset();
    m_window.setStatus(Translate(encoded ? QStringLiteral("Complete") : QStringLiteral("Error")));
    prompts().beep();
    if (!encoded)
        reportFailure(failure, log.encoderWords());
}

void VideoExportController::showFrameProgress(int number, int count)
{
    // A dialog hidden for a closing window stays hidden.
    if (!m_dialog || m_closing)
        return;
    m_dialog->setLabelText(Translate(QStringLiteral("Writing frames: %1 of %2")).arg(number).arg(count));
    m_dialog->setMaximum(count);
    m_dialog->setValue(number);
}

void VideoExportController::showEncoding(int videoFramesMade)
{
    if (!m_dialog || m_closing)
        return;
    // The encoder counts the frames it has made: a video repeats some to make 25 a second, an
    // animation has one per frame written. The dialog counts the frames written that it has taken in.
    const int taken = inputFramesEncoded(m_outputFile, videoFramesMade, m_framesWritten);
    m_dialog->setLabelText(Translate(QStringLiteral("Encoding: frame %1 of %2")).arg(taken).arg(m_framesWritten));
    m_dialog->setMaximum(m_framesWritten);
    m_dialog->setValue(taken);
}

void VideoExportController::reportFailure(const QString &failure, const QString &encoderWords)
{
    QString text = Translate(QStringLiteral("The video could not be made.")) + QLatin1Char('\r') + failure;
    if (!encoderWords.isEmpty())
        text += QLatin1Char('\r') + Translate(QStringLiteral("The encoder's last words were:")) + QLatin1Char('\r') + encoderWords;
    prompts().message(m_window.widget, QMessageBox::Critical, ProductTitle(), text);
}
