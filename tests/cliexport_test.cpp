// The picture zentrova-cli writes is, pixel for pixel, the one the main window's "Export to Image..."
// writes for the same pictures and slider positions: the window is driven through its own commands,
// the command-line program runs as a process of its own, and the two files are decoded and compared.

#include "app/appform.h"
#include "support/guitestmain.h"
#include "support/offlinecheckconfig.h"
#include "support/pictureloads.h"
#include "support/programrun.h"
#include "support/recordingprompts.h"
#include "support/testfiles.h"

#include <QAction>
#include <QPainter>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

class CliExportTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString base;
    QString overlay;

    // Colour that changes from pixel to pixel, so that a shift or a scaling step of one pixel shows.
    static QImage pattern(int width, int height, bool withAlpha)
    {
        QImage image(width, height, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int alpha = withAlpha ? (x * 7 + y * 3) % 256 : 255;
                image.setPixel(x, y, qRgba((x * 5 + y) % 256, (y * 9) % 256, (x ^ y) % 256, alpha));
            }
        }
        return image;
    }

    static void setSlider(TAppForm &form, const char *name, int value)
    {
        QSlider *slider = form.findChild<QSlider *>(QString::fromLatin1(name));
        QVERIFY(slider);
        slider->setValue(value);
    }

    static QImage decoded(const QString &fileName)
    {
        // Compared as plain 24-bit pixels: the formats differ in how they store them, not in what.
        return QImage(fileName).convertToFormat(QImage::Format_RGB888);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // A base 715 pixels wide, as in the sliders' rounding cases, and an overlay with partly
        // transparent pixels, which both paths must draw over white.
        base = dir.filePath(QStringLiteral("base.png"));
        overlay = dir.filePath(QStringLiteral("overlay.png"));
        writeTestImage(pattern(715, 96, false), base);
        writeTestImage(pattern(715, 715, true), overlay);
    }

    void samePixelsAsTheWindowsExport_data()
    {
        QTest::addColumn<int>("transparency");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("keepAlpha");

        QTest::newRow("reset positions, PNG") << 125 << 100 << 0 << 0 << "png" << false;
        QTest::newRow("zoom 125, JPEG") << 125 << 125 << 0 << 0 << "jpg" << false;
        QTest::newRow("zoom 1 on a large overlay, BMP") << 60 << 1 << 40 << 20 << "bmp" << false;
        QTest::newRow("x 30 on a 715-pixel base, TIFF") << 0 << 100 << 30 << 0 << "tif" << false;
        QTest::newRow("x 99 on a 715-pixel base, PNG") << 250 << 100 << 99 << 0 << "png" << false;
        QTest::newRow("zoom 1000 with both offsets, .jpeg") << 200 << 1000 << 13 << 50 << "jpeg" << false;
        QTest::newRow("zoom 37, .tiff") << 31 << 37 << 77 << 7 << "tiff" << false;
        QTest::newRow("overlay's transparency kept, PNG") << 125 << 100 << 0 << 0 << "png" << true;
        QTest::newRow("overlay's transparency kept, zoom 150, BMP") << 40 << 150 << 21 << 33 << "bmp" << true;
    }

    void samePixelsAsTheWindowsExport()
    {
        QFETCH(int, transparency);
        QFETCH(int, zoom);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QString, extension);
        QFETCH(bool, keepAlpha);
        const QString name = QString::fromUtf8(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("_"));
        const QString fromWindow = dir.filePath(name + QStringLiteral("_window.") + extension);
        const QString fromCli = dir.filePath(name + QStringLiteral("_cli.") + extension);

        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        QSignalSpy composed(&form, &TAppForm::previewComposed);
        form.show();
        QTRY_VERIFY(composed.count() >= 1);  // the start timer's first preview, so it cannot come later
        form.LoadImage1(base);
        form.LoadImage2(overlay);
        QVERIFY(waitForPictureLoads(form));
        setSlider(form, "TrackBar1", transparency);
        setSlider(form, "TrackBar2", zoom);
        setSlider(form, "TrackBar3", x);
        setSlider(form, "TrackBar4", y);
        // The option is remembered between windows of this test, so each row sets it as it needs.
        QAction *keep = form.findChild<QAction *>(QStringLiteral("KeepOverlayAlpha1"));
        QVERIFY(keep);
        if (keep->isChecked() != keepAlpha)
            keep->trigger();
        answers.saveAnswers = {fromWindow};
        form.ExporttoImage1Click();
        QVERIFY(answers.messages.empty());

        QStringList arguments{QStringLiteral("compose"), base, overlay, QStringLiteral("-o"), fromCli,
                              QStringLiteral("--transparency"), QString::number(transparency), QStringLiteral("--zoom"),
                              QString::number(zoom), QStringLiteral("--x"), QString::number(x), QStringLiteral("--y"),
                              QString::number(y)};
        if (keepAlpha)
            arguments.append(QStringLiteral("--keep-alpha"));
        const ProgramRun run = runProgram(QStringLiteral(ZENTROVA_CLI), arguments);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardError, QString());
        QCOMPARE(run.standardOutput, QString());

        const QImage windowPixels = decoded(fromWindow);
        const QImage cliPixels = decoded(fromCli);
        QCOMPARE(windowPixels.size(), QSize(715, 96));
        QCOMPARE(cliPixels.size(), windowPixels.size());
        QVERIFY(cliPixels == windowPixels);

        if (keepAlpha) {
            // Not the same as the overlay drawn over white: the option took part on both sides.
            const QString flattened = dir.filePath(name + QStringLiteral("_flattened.") + extension);
            arguments.removeLast();
            arguments[4] = flattened;
            QCOMPARE(runProgram(QStringLiteral(ZENTROVA_CLI), arguments).exitCode, 0);
            QVERIFY(decoded(flattened) != windowPixels);
        }
    }
};

ZENTROVA_GUI_TEST_MAIN(CliExportTest)
#include "cliexport_test.moc"
