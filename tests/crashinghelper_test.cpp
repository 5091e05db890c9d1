// The window when the metafile helper crashes: this test program lives in a folder of its own with
// a helper beside it that dies of a memory fault on every file, found the way the installed
// program finds the real one. The load fails with one clear message and the window goes on.

#include "app/appform.h"
#include "app/picturebox.h"
#include "support/guitestmain.h"
#include "support/metafilewriter.h"
#include "support/offlinecheckconfig.h"
#include "support/pictureloads.h"
#include "support/recordingprompts.h"
#include "support/testfiles.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class CrashingHelperTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aCrashCostsOneLoadAndTheWindowGoesOn()
    {
        QTemporaryDir dir;
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        QSignalSpy composed(&form, &TAppForm::previewComposed);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_COMPARE(composed.count(), 1);

        QFile wmf(dir.filePath("drawing.wmf"));
        QVERIFY(wmf.open(QIODevice::WriteOnly));
        wmf.write(makeTestWmf());
        wmf.close();
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        writeTestImage(picture, dir.filePath("next.png"));

        answers.openAnswers = {wmf.fileName(), dir.filePath("next.png")};
        auto *button = form.findChild<QPushButton *>(QStringLiteral("BitBtn2"));
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(waitForPictureLoads(form));
        QCOMPARE(answers.messages.size(), size_t(1));
        QCOMPARE(answers.messages[0].icon, QMessageBox::Critical);
        QVERIFY2(answers.messages[0].text.contains(wmf.fileName()), qPrintable(answers.messages[0].text));
        QVERIFY2(answers.messages[0].text.contains(QStringLiteral("stopped on this file (Segmentation fault)")),
                 qPrintable(answers.messages[0].text));
        QCOMPARE(form.findChild<PictureBox *>(QStringLiteral("Image2"))->picture().size(), QSize(715, 715));

        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(waitForPictureLoads(form));
        QCOMPARE(answers.messages.size(), size_t(1));
        QCOMPARE(form.findChild<PictureBox *>(QStringLiteral("Image2"))->picture().size(), QSize(30, 20));
        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("Label2"))->text(), dir.filePath("next.png"));
    }
};

ZENTROVA_GUI_TEST_MAIN(CrashingHelperTest)
#include "crashinghelper_test.moc"
