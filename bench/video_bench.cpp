// The fade video of the sample pictures at the default position (126 frames) as the window makes
// it, from the menu command to the encoder's end and the frames' removal, against the encoder
// alone turning the same frames, already on disk, into the same kind of video, in the same run.
// Wall time: frames are written on worker threads and the encoder is a child process.
// Run with: tools/bench video

#include "app/appform.h"
#include "app/identity.h"
#include "app/zentrovaapplication.h"
#include "video/consolerunner.h"
#include "video/encodercommand.h"
#include "video/framefiles.h"

#include "benchprompts.h"
#include "benchreporter.h"

#include <QDir>
#include <QFile>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// The encoder's output is not part of what is measured.
class DiscardingLog : public ConsoleLog
{
public:
    void appendLine(const QString &) override {}
    void appendText(const QString &) override {}
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ZentrovaApplication app(argc, argv);
    BenchPrompts prompts;
    QTemporaryDir root;
    for (const char *name : {"work", "frames", "out"})
        QDir(root.path()).mkdir(QString::fromLatin1(name));
    const QString workFolder = root.filePath(QStringLiteral("work")) + QLatin1Char('/');
    const QString framesFolder = root.filePath(QStringLiteral("frames")) + QLatin1Char('/');
    const QString exported = root.filePath(QStringLiteral("out/export.mp4"));
    const QString encoded = root.filePath(QStringLiteral("out/encoder.mp4"));

    TAppForm form;
    form.Timer1->stop();
    form.TimerChecker->stop();
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "The main window did not appear.\n");
        return 1;
    }
    form.Timer1Timer(); // the start-up composition of the sample pictures
    AppIdentity identity = appIdentity();
    identity.workFolder = workFolder;
    setAppIdentity(identity);
    prompts.saveAnswer = exported;

    // The same frames the export writes, made once, untimed, for the encoder on its own.
    auto *transparency = form.findChild<QSlider *>(QStringLiteral("TrackBar1"));
    const int position = transparency->value();
    int number = 0;
    for (int value = transparency->maximum(); value >= position; --value) {
        transparency->setValue(value);
        writeFrame(form.previewPicture(), frameFileName(framesFolder, ++number));
    }

    benchmark::RegisterBenchmark("Export/715x715", [&](benchmark::State &state) {
        for (auto _ : state) {
            QFile::remove(exported);
            form.ExporttoVideo1Click();
        }
        if (!QFile::exists(exported))
            state.SkipWithError("no video was written");
    })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

    benchmark::RegisterBenchmark("EncoderAlone/715x715", [&](benchmark::State &state) {
        DiscardingLog log;
        for (auto _ : state) {
            if (RunConsoleCommand(EncoderCommand(encoded), framesFolder, log) != 0)
                state.SkipWithError("the encoder failed");
        }
    })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

    BestTimeReporter reporter(BestTimeReporter::Clock::Wall);
    if (!runBenchmarks(argc, argv, reporter))
        return 1;
    removeFrames(framesFolder);

    const double exportSeconds = reporter.secondsOf("Export/715x715");
    const double encoderSeconds = reporter.secondsOf("EncoderAlone/715x715");
    if (exportSeconds > 0 && encoderSeconds > 0)
        std::printf("\nWhole export %.2f s, encoder alone on the same %d frames %.2f s: %.2fx (best of each)\n",
                    exportSeconds, number, encoderSeconds, exportSeconds / encoderSeconds);
    return 0;
}
