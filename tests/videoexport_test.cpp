// The main window's video export: the save dialog, the sweep of the Transparency slider, the
// status panel, the log box and the clean-up, with the real encoder.

#include "app/appform.h"
#include "app/identity.h"
#include "support/guitestmain.h"
#include "support/mediaprobe.h"
#include "support/offlinecheckconfig.h"
#include "support/recordingprompts.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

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

    QStringList frameFiles() const { return QDir(workFolder).entryList({QStringLiteral("*.png")}, QDir::Files); }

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
            during = {status(form), QGuiApplication::overrideCursor() != nullptr, commandsEnabled(form)};
        });
        form.findChild<QAction *>(QStringLiteral("ExporttoVideo1"))->trigger();

        const Prompts::FileDialogOptions &dialog = answers.saveRequests.at(0);
        QCOMPARE(dialog.nameFilters.size(), 8);
        QCOMPARE(dialog.nameFilters.at(1), QStringLiteral("WEBM File (*.webm)"));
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
        QVERIFY(!QGuiApplication::overrideCursor());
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
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(commandsEnabled(form));
        QVERIFY(frameFiles().isEmpty());
        QVERIFY(memo(form).isEmpty());
    }
};

ZENTROVA_GUI_TEST_MAIN(VideoExportTest)
#include "videoexport_test.moc"
