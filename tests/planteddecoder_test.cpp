// The window with a decoding helper that misbehaves: this test program lives in a folder of its
// own with the test build of the helper beside it, found the way the installed program finds the
// real one. A planted decoder's misdeed (a file opened, a socket, a program started, a crash) costs
// one failed load with one clear message, and the window goes on; so do a FIFO, a folder and a
// device chosen as a picture, at once.

#include "app/appform.h"
#include "app/picturebox.h"
#include "support/guitestmain.h"
#include "support/offlinecheckconfig.h"
#include "support/pictureloads.h"
#include "support/recordingprompts.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class PlantedDecoderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachFailureCostsOneLoadAndTheWindowGoesOn()
    {
        QTemporaryDir dir;
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        QSignalSpy composed(&form, &TAppForm::previewComposed);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_COMPARE(composed.count(), 1);

        QStringList failing;
        QStringList messages;
        for (const char *misdeed : {"open", "socket", "exec", "crash"}) {
            QFile file(dir.filePath(QStringLiteral("%1.tif").arg(QLatin1String(misdeed))));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("ZENTROVA-PLANTED ") + misdeed);
            failing.append(file.fileName());
            messages.append(QStringLiteral("\"%1\" could not be read safely: the decoder was stopped").arg(file.fileName()));
        }
        const QString fifo = dir.filePath(QStringLiteral("fifo.png"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        failing.append(fifo);
        messages.append(QStringLiteral("\"%1\" is not a regular file").arg(fifo));
        const QString folder = dir.filePath(QStringLiteral("folder.png"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.png")));
        failing.append(folder);
        messages.append(QStringLiteral("\"%1\" is a folder, not a picture").arg(folder));
        const QString device = dir.filePath(QStringLiteral("device.jpg"));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), device));
        failing.append(device);
        messages.append(QStringLiteral("\"%1\" is not a regular file").arg(device));

        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        writeTestImage(picture, dir.filePath("next.png"));

        auto *button = form.findChild<QPushButton *>(QStringLiteral("BitBtn2"));
        auto *overlay = form.findChild<PictureBox *>(QStringLiteral("Image2"));
        for (qsizetype i = 0; i < failing.size(); ++i) {
            answers.openAnswers = {failing[i]};
            QTest::mouseClick(button, Qt::LeftButton);
            QVERIFY(waitForPictureLoads(form));
            QCOMPARE(answers.messages.size(), size_t(i + 1));
            QCOMPARE(answers.messages.back().icon, QMessageBox::Critical);
            // The message box adds its full stop.
            QCOMPARE(answers.messages.back().text, messages[i] + QLatin1Char('.'));
            QCOMPARE(overlay->picture().size(), QSize(715, 715));
        }

        answers.openAnswers = {dir.filePath("next.png")};
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(waitForPictureLoads(form));
        QCOMPARE(answers.messages.size(), size_t(failing.size()));
        QCOMPARE(overlay->picture().size(), QSize(30, 20));
        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("Label2"))->text(), dir.filePath("next.png"));
    }

    // A decoder that never ends does not hold the window, and Escape ends it: its child is stopped,
    // so the load's thread is gone at once rather than at the decoder's time limit.
    void escapeStopsADecoderThatNeverEnds()
    {
        QTemporaryDir dir;
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        QSignalSpy composed(&form, &TAppForm::previewComposed);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_COMPARE(composed.count(), 1);

        QFile loop(dir.filePath(QStringLiteral("loop.tif")));
        QVERIFY(loop.open(QIODevice::WriteOnly));
        loop.write("ZENTROVA-PLANTED loop");
        loop.close();
        form.LoadImage2(loop.fileName());
        QVERIFY(form.pictureLoads()->loading());
        QTest::qWait(200);
        QVERIFY(form.pictureLoads()->loading());
        QTest::keyClick(&form, Qt::Key_Escape);
        QVERIFY(waitForPictureLoads(form, 5'000));
        QTRY_COMPARE_WITH_TIMEOUT(form.pictureLoads()->workerCount(), size_t(0), 10'000);
        QCOMPARE(answers.messages.size(), size_t(0));
        QCOMPARE(form.findChild<PictureBox *>(QStringLiteral("Image2"))->picture().size(), QSize(715, 715));
    }
};

ZENTROVA_GUI_TEST_MAIN(PlantedDecoderTest)
#include "planteddecoder_test.moc"
