// The main window's video export: the save dialog, the sweep of the Transparency slider, the
// status panel, the log box, the clean-up and closing the window meanwhile, with the real encoder.

#include "app/appform.h"
#include "app/rememberedsettings.h"
#include "base/identity.h"
#include "platform/consoleprocess.h"
#include "platform/replacingfile.h"
#include "platform/temporaryfolder.h"
#include "support/guitestmain.h"
#include "support/mediaprobe.h"
#include "support/offlinecheckconfig.h"
#include "support/recordingprompts.h"
#include "video/framefiles.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>

#include <cstdio>

class VideoExportTest : public QObject
{
    Q_OBJECT

private:
    // What the window looked like while the sweep was running.
    struct DuringSweep {
        QString status;
        bool busyCursor = false;
        bool commandsEnabled = true;
    };

    QTemporaryDir root;
    QString workFolder;
    QString outFolder;

    static QSlider *transparency(TAppForm &form) { return form.findChild<QSlider *>(QStringLiteral("TrackBar1")); }
    static QString status(TAppForm &form) { return form.findChild<QLabel *>(QStringLiteral("StatusPanel1"))->text(); }
    static QString memo(TAppForm &form)
    {
        return form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->toPlainText();
    }
    static bool commandsEnabled(TAppForm &form)
    {
        bool enabled = form.findChild<QPushButton *>(QStringLiteral("BitBtn1"))->isEnabled();
        for (const char *name : {"AddFile1", "LoadImage21", "ExporttoImage1", "ExporttoVideo1"})
            enabled = enabled && form.findChild<QAction *>(QString::fromLatin1(name))->isEnabled();
        for (const char *name : {"TrackBar1", "TrackBar2", "TrackBar3", "TrackBar4"})
            enabled = enabled && form.findChild<QSlider *>(QString::fromLatin1(name))->isEnabled();
        return enabled && form.acceptDrops();
    }

    // A shown window with small pictures, so the frames are quick to write and encode.
    void prepare(TAppForm &form)
    {
        QSignalSpy composed(&form, &TAppForm::previewComposed);
        form.show();
        QTRY_COMPARE(composed.count(), 1);
        AppIdentity identity = appIdentity();
        identity.workFolder = workFolder;
        setAppIdentity(identity);
        QImage base(64, 64, QImage::Format_RGB32);
        base.fill(Qt::darkBlue);
        QImage overlay(64, 64, QImage::Format_RGB32);
        overlay.fill(Qt::yellow);
        form.setBasePicture(base);
        form.setOverlayPicture(overlay);
        form.AlphaBlendYap();
    }

    // Whatever an export left in the work folder: frames, folders, the encoder copy.
    QStringList frameFiles() const
    {
        return QDir(workFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    static QProgressDialog *progress(TAppForm &form) { return form.findChild<QProgressDialog *>(QStringLiteral("ExportProgress")); }

    // An encoder on the search path that waits before it works (or instead of working), so that the
    // test can act while it runs. Removed from the path again by the returned guard.
    struct SlowEncoder {
        QTemporaryDir folder;
        QByteArray savedPath = qgetenv("PATH");
        explicit SlowEncoder(const QByteArray &script)
        {
            QFile program(folder.filePath(QStringLiteral("ffmpeg")));
            program.open(QIODevice::WriteOnly);
            program.write("#!/bin/sh\n" + script + "\n");
            program.close();
            program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv("PATH", QFile::encodeName(folder.path()) + ':' + savedPath);
        }
        ~SlowEncoder() { qputenv("PATH", savedPath); }
    };

    static QByteArray realEncoder() { return QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("ffmpeg"))); }

    void writeOld(const QString &fileName) const
    {
        QFile old(fileName);
        old.open(QIODevice::WriteOnly);
        old.write("the video from before");
    }

    static QByteArray contents(const QString &fileName)
    {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("work")));
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("out")));
        workFolder = root.filePath(QStringLiteral("work")) + QLatin1Char('/');
        outFolder = root.filePath(QStringLiteral("out")) + QLatin1Char('/');
    }

    void cancelledDialogChangesNothing()
    {
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        prepare(form);
        QSignalSpy composed(&form, &TAppForm::previewComposed);
        form.ExporttoVideo1Click();
        QCOMPARE(answers.saveRequests.size(), size_t(1));
        QCOMPARE(composed.count(), 0);
        QCOMPARE(status(form), QString());
        QCOMPARE(answers.beeps, 0);
        QVERIFY(memo(form).isEmpty());
    }

    void fadeSweepsTheSliderAndEncodesEveryStep()
    {
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        prepare(form);
        const QString mp4 = outFolder + QStringLiteral("fade.mp4");
        const QString webm = outFolder + QStringLiteral("FADE.WEBM");
        answers.saveAnswers = {mp4, webm};

        QList<int> sweep;
        DuringSweep during;
        connect(&form, &TAppForm::previewComposed, this, [&] {
            sweep.append(transparency(form)->value());
            during = {status(form), form.cursor().shape() == Qt::BusyCursor, commandsEnabled(form)};
        });
        form.findChild<QAction *>(QStringLiteral("ExporttoVideo1"))->trigger();

        const Prompts::FileDialogOptions &dialog = answers.saveRequests.at(0);
        QCOMPARE(dialog.nameFilters.size(), 11);
        QCOMPARE(dialog.nameFilters.at(1), QStringLiteral("WEBM File (*.webm)"));
        QCOMPARE(dialog.nameFilters.mid(8), (QStringList{QStringLiteral("Animated GIF (*.gif)"), QStringLiteral("Animated WebP (*.webp)"),
                                                          QStringLiteral("Animated PNG (*.apng)")}));
        QVERIFY(dialog.videoChoices);
        QCOMPARE(dialog.defaultSuffix, QStringLiteral("mp4"));
        QVERIFY(dialog.confirmOverwrite);

        QCOMPARE(sweep.size(), 126);
        QCOMPARE(sweep.first(), 250);
        QCOMPARE(sweep.last(), 125);
        QCOMPARE(during.status, QStringLiteral("Processing..."));
        QVERIFY(during.busyCursor);
        QVERIFY(!during.commandsEnabled);

        QCOMPARE(status(form), QStringLiteral("Complete"));
        QCOMPARE(transparency(form)->value(), 125);
        QCOMPARE(answers.beeps, 1);
        QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);
        QVERIFY(commandsEnabled(form));
        QVERIFY(frameFiles().isEmpty());
        QVERIFY(qAbs(videoDuration(mp4) - 126 * 0.05) <= 0.04);
        QCOMPARE(videoCodec(mp4), QStringLiteral("mpeg4"));

        // At its maximum the slider does not move: one frame of the preview as it stands.
        transparency(form)->setValue(250);
        sweep.clear();
        form.ExporttoVideo1Click();
        QVERIFY(sweep.isEmpty());
        QCOMPARE(status(form), QStringLiteral("Complete"));
        QCOMPARE(videoCodec(webm), QStringLiteral("vp8"));
        QVERIFY(qAbs(videoDuration(webm) - 0.05) <= 0.04);

        // The log box keeps both runs, one below the other.
        const QString log = memo(form);
        QCOMPARE(log.count(QStringLiteral("Commencing processing...\n")), 2);
        QVERIFY(log.startsWith(QStringLiteral("Commencing processing...\n")));
        QVERIFY(log.endsWith(QStringLiteral("Processing completed successfully.\n"
                                            "**********************************\n\n")));
        QVERIFY(log.contains(QStringLiteral("\n\nCommencing processing...\n")));
    }

    // Keys and the mouse wheel on the other sliders while the frames are written: nothing moves,
    // and every frame has the zoom and offsets the export started with.
    void slidersHeldDuringTheSweep()
    {
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        prepare(form);
        transparency(form)->setValue(240);
        answers.saveAnswers = {outFolder + QStringLiteral("held.mp4")};
        const SliderPositions before = form.sliderPositions();
        QList<SliderPositions> frames;
        connect(&form, &TAppForm::previewComposed, this, [&] {
            frames.append(form.sliderPositions());
            for (const char *name : {"TrackBar2", "TrackBar3", "TrackBar4"}) {
                QSlider *slider = form.findChild<QSlider *>(QString::fromLatin1(name));
                QTest::keyClick(slider, Qt::Key_PageUp);
                QWheelEvent wheel(QPointF(5, 5), slider->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(slider, &wheel);
            }
        });
        form.ExporttoVideo1Click();
        QCOMPARE(frames.size(), 11);
        for (const SliderPositions &frame : std::as_const(frames)) {
            QCOMPARE(frame.zoom, before.zoom);
            QCOMPARE(frame.x, before.x);
            QCOMPARE(frame.y, before.y);
        }
        QCOMPARE(status(form), QStringLiteral("Complete"));
        QVERIFY(commandsEnabled(form));
        QCOMPARE(form.sliderPositions().zoom, before.zoom);
    }

    // Run only as a child of twoWindowsAtOnceKeepTheirOwnFrames: one window exporting a video of
    // the colours it is given into the work folder it is given.
    void exportAsChild()
    {
        const QStringList order = qEnvironmentVariable("ZENTROVA_CHILD_EXPORT").split(QLatin1Char('|'));
        if (order.size() != 4)
            QSKIP("run by twoWindowsAtOnceKeepTheirOwnFrames");
        workFolder = order[0];
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        prepare(form);
        QImage base(96, 96, QImage::Format_RGB32);
        base.fill(QColor(order[1]));
        QImage overlay(96, 96, QImage::Format_RGB32);
        overlay.fill(QColor(order[2]));
        form.setBasePicture(base);
        form.setOverlayPicture(overlay);
        transparency(form)->setValue(0);
        answers.saveAnswers = {order[3]};
        form.ExporttoVideo1Click();
        QCOMPARE(status(form), QStringLiteral("Complete"));
    }

    // Two programs, one work folder, both exporting at once: each video shows its own pictures
    // from its first frame to its last.
    void twoWindowsAtOnceKeepTheirOwnFrames()
    {
        const struct {
            const char *base, *overlay, *video;
        } runs[] = {{"#c00000", "#ff4040", "red.mp4"}, {"#0000c0", "#4040ff", "blue.mp4"}};
        QProcess children[2];
        for (int i = 0; i < 2; ++i) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("ZENTROVA_CHILD_EXPORT"),
                               QStringList{workFolder, QString::fromLatin1(runs[i].base), QString::fromLatin1(runs[i].overlay),
                                           outFolder + QString::fromLatin1(runs[i].video)}
                                   .join(QLatin1Char('|')));
            children[i].setProcessEnvironment(environment);
            children[i].setProcessChannelMode(QProcess::ForwardedChannels);
            children[i].start(QCoreApplication::applicationFilePath(), {QStringLiteral("exportAsChild")});
        }
        for (QProcess &child : children) {
            QVERIFY(child.waitForFinished(300000));
            QCOMPARE(child.exitCode(), 0);
        }
        for (const auto &run : runs) {
            const QString video = outFolder + QString::fromLatin1(run.video);
            // Frame 1 is nearly all base, the last one all overlay (transparency 0).
            for (const auto &[frame, colour] : {std::pair{firstVideoFrame(video), QColor(QString::fromLatin1(run.base))},
                                                 std::pair{lastVideoFrame(video), QColor(QString::fromLatin1(run.overlay))}}) {
                const QColor seen = frame.pixelColor(frame.width() / 2, frame.height() / 2);
                QVERIFY2(qAbs(seen.red() - colour.red()) <= 12 && qAbs(seen.green() - colour.green()) <= 12
                             && qAbs(seen.blue() - colour.blue()) <= 12,
                         qPrintable(QStringLiteral("%1: %2 for %3").arg(video, seen.name(), colour.name())));
            }
        }
        QVERIFY(frameFiles().isEmpty());
    }

    // The dialog follows the frames to the last one, then the encoder's own counter; and the
    // window answers while the encoder runs. The encoder counts the frames of its video, 27 for 21
    // written (it repeats some to make 25 a second): the dialog counts the written ones it has taken.
    void progressShowsFramesThenTheEncoder()
    {
        const SlowEncoder encoder("sleep 0.5\n"
                                  "printf 'frame=   13 fps=0.0 q=2.0 size=       0kB time=00:00:00.48 speed=N/A\\r' >&2\n"
                                  "sleep 0.5\n"
                                  "printf 'frame=   27 fps=0.0 q=2.0 size=       1kB time=00:00:01.04 speed=N/A\\r' >&2\n"
                                  "sleep 0.5\n"
                                  "exec " + realEncoder() + " \"$@\"");
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        prepare(form);
        transparency(form)->setValue(230);
        answers.saveAnswers = {outFolder + QStringLiteral("watched.mp4")};

        QStringList labels;
        int ticksWhileEncoding = 0;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (QProgressDialog *dialog = progress(form)) {
                if (labels.isEmpty() || labels.last() != dialog->labelText())
                    labels.append(dialog->labelText());
                if (dialog->labelText().startsWith(QStringLiteral("Encoding")))
                    ++ticksWhileEncoding;
                QVERIFY(dialog->isVisible());
                QCOMPARE(dialog->cursor().shape(), Qt::ArrowCursor);
            }
        });
        connect(&form, &TAppForm::previewComposed, this, [&] { labels.append(progress(form)->labelText()); });
        watch.start(10);
        form.ExporttoVideo1Click();
        watch.stop();

        QCOMPARE(status(form), QStringLiteral("Complete"));
        QVERIFY2(labels.contains(QStringLiteral("Writing frames: 21 of 21")), qPrintable(labels.join(u'|')));
        for (const char *shown : {"Encoding: frame 0 of 21", "Encoding: frame 10 of 21", "Encoding: frame 21 of 21"})
            QVERIFY2(labels.contains(QString::fromLatin1(shown)), qPrintable(shown + (u' ' + labels.join(u'|'))));
        static const QRegularExpression encoding(QStringLiteral("^Encoding: frame (\\d+) of (\\d+)$"));
        for (const QString &label : std::as_const(labels)) {
            const QRegularExpressionMatch match = encoding.match(label);
            if (match.hasMatch())
                QVERIFY2(match.captured(2) == QLatin1String("21") && match.captured(1).toInt() <= 21, qPrintable(label));
        }
        QVERIFY(ticksWhileEncoding > 3);
        QVERIFY(!progress(form));
        QVERIFY(frameFiles().isEmpty());
    }

    // An animation's encoder makes one frame per frame written, so its counter is the count itself:
    // the dialog follows it to the total and never past it.
    void animationProgressCountsEveryFrame_data()
    {
        QTest::addColumn<QString>("suffix");
        for (const char *suffix : {"gif", "webp", "apng"})
            QTest::newRow(suffix) << QString::fromLatin1(suffix);
    }

    void animationProgressCountsEveryFrame()
    {
        QFETCH(QString, suffix);
        const SlowEncoder encoder("printf 'frame=   10 fps=0.0 q=2.0 size=       0kB time=00:00:00.50 speed=N/A\\r' >&2\n"
                                  "sleep 0.3\n"
                                  "printf 'frame=   21 fps=0.0 q=2.0 size=       1kB time=00:00:01.05 speed=N/A\\r' >&2\n"
                                  "sleep 0.3\n"
                                  "exec " + realEncoder() + " \"$@\"");
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        prepare(form);
        transparency(form)->setValue(230);
        answers.saveAnswers = {outFolder + QStringLiteral("counted.") + suffix};

        QStringList labels;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (QProgressDialog *dialog = progress(form); dialog && (labels.isEmpty() || labels.last() != dialog->labelText()))
                labels.append(dialog->labelText());
        });
        watch.start(10);
        form.ExporttoVideo1Click();
        watch.stop();

        QCOMPARE(status(form), QStringLiteral("Complete"));
        for (const char *shown : {"Encoding: frame 10 of 21", "Encoding: frame 21 of 21"})
            QVERIFY2(labels.contains(QString::fromLatin1(shown)), qPrintable(shown + (u' ' + labels.join(u'|'))));
        static const QRegularExpression encoding(QStringLiteral("^Encoding: frame (\\d+) of 21$"));
        for (const QString &label : std::as_const(labels)) {
            if (label.startsWith(QStringLiteral("Encoding")))
                QVERIFY2(encoding.match(label).hasMatch() && encoding.match(label).captured(1).toInt() <= 21, qPrintable(label));
        }
    }

    // Cancel at several moments: while frames are written (at the first, in the middle, at the last
    // two) and while the encoder runs. Nothing is left, the old video is kept, and the slider and the
    // preview are as they were before the export.
    void cancelLeavesNothingAndTheOldFile_data()
    {
        QTest::addColumn<int>("cancelAtTransparency"); // the frame being written; -1: while encoding
        QTest::addColumn<QByteArray>("encoder");
        const QByteArray realOne = QByteArray("exec ") + realEncoder() + " \"$@\"";
        QTest::newRow("first frame") << 250 << realOne;
        QTest::newRow("a middle frame") << 226 << realOne;
        QTest::newRow("next to last frame") << 201 << realOne;
        QTest::newRow("last frame") << 200 << realOne;
        // An encoder that would run for ten minutes: only stopping its whole group ends the test.
        QTest::newRow("encoder") << -1 << QByteArray("sleep 600 & wait");
    }

    void cancelLeavesNothingAndTheOldFile()
    {
        QFETCH(int, cancelAtTransparency);
        QFETCH(QByteArray, encoder);
        const SlowEncoder slow(encoder);
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        prepare(form);
        transparency(form)->setValue(200);
        const QImage previewBefore = form.previewPicture();
        const QString video = outFolder + QStringLiteral("kept.mp4");
        writeOld(video);
        answers.saveAnswers = {video};

        bool cancelled = false;
        const auto cancel = [&] {
            if (QProgressDialog *dialog = progress(form); dialog && !cancelled) {
                cancelled = true;
                dialog->findChild<QPushButton *>()->click();
            }
        };
        connect(&form, &TAppForm::previewComposed, this, [&] {
            if (transparency(form)->value() == cancelAtTransparency)
                cancel();
        });
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (cancelAtTransparency < 0 && progress(form) && progress(form)->labelText().startsWith(QStringLiteral("Encoding")))
                cancel();
        });
        watch.start(5);
        form.ExporttoVideo1Click();
        watch.stop();

        QVERIFY(cancelled);
        QCOMPARE(status(form), QStringLiteral("Cancelled"));
        QCOMPARE(transparency(form)->value(), 200);
        QCOMPARE(transparency(form)->toolTip(), QStringLiteral("Transparency: 200"));
        QCOMPARE(form.previewPicture(), previewBefore);
        QCOMPARE(contents(video), QByteArray("the video from before"));
        QCOMPARE(QDir(outFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(QStringLiteral("kept")),
                 QStringList{QStringLiteral("kept.mp4")});
        QVERIFY(frameFiles().isEmpty());
        QVERIFY(commandsEnabled(form));
        QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);
        QVERIFY(answers.messages.empty());
    }

    // Closing the window while the encoder runs asks first: no keeps the export going, yes closes the
    // window at once, and the export stops and cleans up behind it.
    void closeDuringExportAsks()
    {
        const SlowEncoder slow("sleep 600 & wait");
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        prepare(form);
        transparency(form)->setValue(245);
        const QString video = outFolder + QStringLiteral("closing.mp4");
        answers.saveAnswers = {video};
        answers.askAnswers = {false, true};

        int closeAttempts = 0;
        bool goneWhileExporting = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            QProgressDialog *dialog = progress(form);
            if (!dialog || !dialog->labelText().startsWith(QStringLiteral("Encoding")) || closeAttempts == 2)
                return;
            ++closeAttempts;
            const bool closed = form.close();
            if (closeAttempts == 1) {
                QVERIFY(!closed);
                QVERIFY(form.isVisible());
            } else {
                // The encoder is still running and its frames are still there.
                goneWhileExporting = closed && !form.isVisible() && !dialog->isVisible() && !frameFiles().isEmpty();
            }
        });
        watch.start(20);
        form.ExporttoVideo1Click();
        watch.stop();

        QCOMPARE(closeAttempts, 2);
        QVERIFY(goneWhileExporting);
        QCOMPARE(answers.questions.size(), size_t(2));
        QCOMPARE(answers.questions[0], QStringLiteral("An export is running. Stop it and quit?"));
        QCOMPARE(status(form), QStringLiteral("Cancelled"));
        QVERIFY(!form.isVisible());
        QVERIFY(!QFile::exists(video));
        QVERIFY(frameFiles().isEmpty());
        QCOMPARE(transparency(form)->value(), 245);
    }

    // Run only as a child of nextStartRemovesWhatAnEndedRunLeft: makes a frame folder and a temporary
    // video as an export does, says where, and waits to be killed.
    void leaveFramesAsChild()
    {
        const QStringList order = qEnvironmentVariable("ZENTROVA_CHILD_LEAVE").split(QLatin1Char('|'));
        if (order.size() != 2)
            QSKIP("run by nextStartRemovesWhatAnEndedRunLeft");
        TemporaryFolder frames(order[0]);
        writeFrame(QImage(8, 8, QImage::Format_RGB888), frameFileName(frames.path(), 1));
        ReplacingFile temporaryVideo(order[1]);
        std::printf("%s\n%s\n", qPrintable(frames.path()), qPrintable(temporaryVideo.temporaryPath()));
        std::fflush(stdout);
        QThread::sleep(600);
    }

    // A program that ended before it could remove its frames (killed while it cleaned up behind its
    // closed window) leaves them to the next start, which removes them without holding the window up;
    // the files of a program still running stay.
    void nextStartRemovesWhatAnEndedRunLeft()
    {
        QTemporaryDir settings;
        UpdateCheckConfig config = offlineCheckConfig();
        config.settingsFolder = settings.path();
        const QString lastVideo = outFolder + QStringLiteral("last video.mp4");
        RememberedSettings(settings.path()).setVideoExportFile(lastVideo);
        QString chosenWorkFolder;
        {
            TAppForm first(config);
            chosenWorkFolder = WorkFolder();
        }
        QVERIFY(!chosenWorkFolder.isEmpty());

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZENTROVA_CHILD_LEAVE"), chosenWorkFolder + QLatin1Char('|') + lastVideo);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("leaveFramesAsChild")});
        QVERIFY(child.waitForStarted());
        QStringList left;
        while (left.size() < 2 && child.waitForReadyRead(30000)) {
            // Qt Test's own lines come first.
            while (child.canReadLine()) {
                const QString line = QString::fromLocal8Bit(child.readLine()).trimmed();
                if (line.startsWith(QLatin1Char('/')))
                    left.append(line);
            }
        }
        QCOMPARE(left.size(), 2);
        child.kill();
        QVERIFY(child.waitForFinished());
        QVERIFY(QFile::exists(frameFileName(left[0], 1)));
        QVERIFY(QFile::exists(left[1]));
        const TemporaryFolder stillInUse(chosenWorkFolder);

        TAppForm next(config);
        QTRY_VERIFY(!QFileInfo::exists(left[0]));
        QTRY_VERIFY(!QFileInfo::exists(left[1]));
        QVERIFY(QFileInfo::exists(stillInUse.path()));
    }

    // "zentrova &" in a terminal: the export runs in a background job of an interactive shell on a
    // terminal of its own. An encoder that touched the terminal would have the system stop the
    // whole job for good.
    void exportInABackgroundJobOfATerminalCompletes()
    {
        const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
        const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
        if (script.isEmpty() || bash.isEmpty())
            QSKIP("script(1) and bash are needed");
        const QString video = outFolder + QStringLiteral("background.mp4");
        const QString order = QStringList{workFolder, QStringLiteral("#208020"), QStringLiteral("#f0f020"), video}.join(u'|');
        QFile job(root.filePath(QStringLiteral("job.sh")));
        QVERIFY(job.open(QIODevice::WriteOnly));
        job.write("ZENTROVA_CHILD_EXPORT=" + quoteForInterpreter(order).toUtf8() + " "
                  + quoteForInterpreter(QCoreApplication::applicationFilePath()).toUtf8()
                  + " exportAsChild > " + quoteForInterpreter(root.filePath(QStringLiteral("job.log"))).toUtf8() + " 2>&1 &\n"
                  "pid=$!\n"
                  "while [ -e /proc/$pid ]; do\n"
                  "  read -r _ _ state _ < /proc/$pid/stat 2>/dev/null\n"
                  "  case \"$state\" in T*) echo STOPPED; kill -9 -$pid; break;; esac\n"
                  "  sleep 0.2\n"
                  "done\n"
                  "wait $pid\n"
                  "echo \"EXIT=$?\"\n");
        job.close();
        const QString command = quoteForInterpreter(bash) + QStringLiteral(" --norc --noprofile -i ") + quoteForInterpreter(job.fileName());
        QProcess terminal;
        terminal.start(script, {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")});
        QVERIFY(terminal.waitForFinished(300000));
        const QString said = QString::fromLocal8Bit(terminal.readAllStandardOutput());
        QVERIFY2(said.contains(QStringLiteral("EXIT=0")), qPrintable(said + contents(root.filePath(QStringLiteral("job.log")))));
        QVERIFY(!said.contains(QStringLiteral("STOPPED")));
        QVERIFY(videoDuration(video) > 0);
    }

    void missingEncoderShowsError()
    {
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        prepare(form);
        answers.saveAnswers = {outFolder + QStringLiteral("none.mp4")};
        transparency(form)->setValue(245);

        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", "/nonexistent");
        form.ExporttoVideo1Click();
        qputenv("PATH", path);

        QCOMPARE(status(form), QStringLiteral("Error"));
        QCOMPARE(answers.beeps, 1);
        QVERIFY2(memo(form).contains(QStringLiteral("ffmpeg: not found")), qPrintable(memo(form)));
        // The reason, not just "Error": a box quotes the encoder.
        QCOMPARE(answers.messages.size(), size_t(1));
        QCOMPARE(answers.messages[0].icon, QMessageBox::Critical);
        QVERIFY2(answers.messages[0].text.contains(QStringLiteral("ffmpeg: not found")), qPrintable(answers.messages[0].text));
        QVERIFY(answers.messages[0].text.contains(QStringLiteral("The encoder failed with exit status 127.")));
        QVERIFY(commandsEnabled(form));
        QVERIFY(!QFile::exists(outFolder + QStringLiteral("none.mp4")));
        QVERIFY(frameFiles().isEmpty());
        QCOMPARE(transparency(form)->value(), 245);
    }

    // An empty preview cannot be written as a frame: the error box says why and the window is
    // left as it was before the export, with no frames behind.
    void frameErrorReachesTheErrorBoxAndRestoresTheWindow()
    {
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        prepare(form);
        form.findChild<QSlider *>(QStringLiteral("TrackBar2"))->setValue(1);   // zoom 1 %: no overlap
        QVERIFY(form.previewPicture().isNull());
        answers.saveAnswers = {outFolder + QStringLiteral("empty.mp4")};

        QTimer::singleShot(0, form.findChild<QAction *>(QStringLiteral("ExporttoVideo1")), &QAction::trigger);
        QTRY_COMPARE(answers.messages.size(), size_t(1));
        QCOMPARE(answers.messages[0].icon, QMessageBox::Critical);
        QVERIFY(answers.messages[0].text.contains(QStringLiteral("1.png")));
        QCOMPARE(status(form), QStringLiteral("Error"));
        QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);
        QVERIFY(commandsEnabled(form));
        QVERIFY(frameFiles().isEmpty());
        QVERIFY(memo(form).isEmpty());
        // The first frame had moved the slider to 250.
        QCOMPARE(transparency(form)->value(), 125);
        QVERIFY(form.previewPicture().isNull());
    }
};

ZENTROVA_GUI_TEST_MAIN(VideoExportTest)
#include "videoexport_test.moc"
