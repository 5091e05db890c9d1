// The main window with the new formats and colour profiles: HEIC, AVIF, WebP and JPEG XL loaded as
// base and as overlay against their own decoders' pixels, a wide-gamut picture shown in the
// screen's colours while its numbers stay, and the WebP export with its lossless choice.

#include "app/appform.h"
#include "app/picturebox.h"
#include "support/colourreference.h"
#include "support/guitestmain.h"
#include "support/offlinecheckconfig.h"
#include "support/pictureloads.h"
#include "support/programrun.h"
#include "support/recordingprompts.h"
#include "support/testfiles.h"

#include <QAction>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

namespace {

// Red rises with x and green with y, from 0 up to just under 255. For example, at width 80 the
// last column gets 79 × 255 / 80 = 251. Blue switches between 220 and 40 in 8 × 8 squares, so
// edges sit inside the smooth gradients. The picture is opaque.
QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 255) / width, (y * 255) / height, ((x / 8 + y / 8) % 2) ? 220 : 40));
    return image;
}

// Both images become RGB32 first, so only colour numbers and size count; alpha and any attached
// colour space are left out. Each scanline is compared over width × 4 bytes only.
bool samePixels(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size())
        return false;
    for (int row = 0; row < x.height(); ++row) {
        if (std::memcmp(x.constScanLine(row), y.constScanLine(row), size_t(x.width()) * 4) != 0)
            return false;
    }
    return true;
}

// Gives an empty array when the file cannot be opened, so a later contains() check fails instead
// of throwing.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each slot builds its own TAppForm with the offline configuration and RecordingPrompts in place
// of real dialogs; only the temporary folder is shared.
class FormatsWindowTest : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so every slot writes under file names of its own.
    QTemporaryDir dir;

    // The spy is connected before show(), so the preview composed while the window first appears
    // is counted. The wait ends once exactly one composition has happened.
    static void start(TAppForm &form)
    {
        QSignalSpy composed(&form, &TAppForm::previewComposed);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_COMPARE(composed.count(), 1);
    }

    template <typename T> static T *child(TAppForm &form, const char *name)
    {
        // qFatal ends the whole test run when a control is missing, rather than failing only the
        // current slot.
        T *found = form.findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    // Runs a packaged tool; false (and the test skipped) when it is not installed.
    bool tool(const QStringList &command)
    {
        // Besides a missing program, a run that exits with any non-zero code also returns false,
        // and the caller then skips just the same.
        if (QStandardPaths::findExecutable(command.first()).isEmpty())
            return false;
        const ProgramRun run = runProgram(command.first(), command.mid(1));
        return run.exitCode == 0;
    }

private Q_SLOTS:
    // At transparency 125 a pixel keeps its value where base and overlay agree: the preview is the
    // reference decoder's picture exactly when the format's pixels are.
    void eachFormatAsBaseAndOverlayInTheWindow()
    {
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        start(form);
        const QString source = dir.filePath("source.png");
        writeTestImage(photo(80, 60), source);
        // Each encode command writes the file named by name, and each decode command writes a
        // reference PNG as its last argument. The later decode.last() relies on that order.
        const struct {
            const char *name;
            QStringList encode;
            QStringList decode;
        } formats[] = {
            {"photo.webp", {"cwebp", "-quiet", "-q", "80", source, "-o", dir.filePath("photo.webp")}, {"dwebp", "-quiet", dir.filePath("photo.webp"), "-o", dir.filePath("webp.png")}},
            {"photo.heic", {"heif-enc", "-q", "80", source, "-o", dir.filePath("photo.heic")}, {"heif-convert", dir.filePath("photo.heic"), dir.filePath("heic.png")}},
            {"photo.avif", {"avifenc", "-s", "8", source, dir.filePath("photo.avif")}, {"avifdec", dir.filePath("photo.avif"), dir.filePath("avif.png")}},
            {"photo.jxl", {"cjxl", source, dir.filePath("photo.jxl"), "-q", "90"}, {"djxl", dir.filePath("photo.jxl"), dir.filePath("jxl.png")}},
        };
        for (const auto &format : formats) {
            if (!tool(format.encode) || !tool(format.decode))
                QSKIP("the formats' own tools are missing (tools/setup installs them)");
            const QString file = dir.filePath(format.name);
            const QString reference = format.decode.last();
            // LoadImage1 sets the base and LoadImage2 the overlay; each load is awaited before the
            // next step.
            form.LoadImage1(file);
            QVERIFY(waitForPictureLoads(form));
            form.LoadImage2(reference);
            QVERIFY(waitForPictureLoads(form));
            QVERIFY2(samePixels(form.previewPicture(), QImage(reference)), format.name);
            // Second pass with the roles exchanged: the reference becomes the base and the
            // format's file the overlay.
            form.LoadImage1(reference);
            QVERIFY(waitForPictureLoads(form));
            form.LoadImage2(file);
            QVERIFY(waitForPictureLoads(form));
            QVERIFY2(samePixels(form.previewPicture(), QImage(reference)), format.name);
        }
        // No message box appeared during any of the loads.
        QCOMPARE(answers.messages.size(), size_t(0));
    }

    // The boxes show a Display P3 picture in the screen's colours (sRGB here); the picture itself,
    // what is blended and exported, keeps its numbers.
    void aWideGamutPictureIsShownInTheScreensColours()
    {
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        start(form);
        // One flat colour, so the centre pixel of any box stands for the whole picture.
        QImage flat(60, 60, QImage::Format_RGB32);
        flat.fill(qRgb(200, 100, 50));
        const QString file = dir.filePath("flat p3.png");
        // The stored numbers stay (200, 100, 50); only the embedded Display P3 profile says what
        // they mean.
        writeTaggedPng(flat, displayP3Profile(), file);
        form.LoadImage1(file);
        QVERIFY(waitForPictureLoads(form));
        form.LoadImage2(file);
        QVERIFY(waitForPictureLoads(form));
        // referenceToSrgb gives the colour the screen should show, to compare against each box.
        const QRgb inSrgb = referenceToSrgb(flat, displayP3Profile()).pixel(0, 0);
        for (const char *box : {"Image1", "Image2", "Image3"}) {
            PictureBox *picture = child<PictureBox>(form, box);
            // repaint() paints at once, so displayedPicture is read after the box has drawn the
            // current picture.
            picture->repaint();
            const QImage shown = picture->displayedPicture();
            QVERIFY2(!shown.isNull(), box);
            const QRgb centre = shown.pixel(shown.width() / 2, shown.height() / 2);
            // One level per channel is allowed for rounding in the colour conversion.
            QVERIFY2(qAbs(qRed(centre) - qRed(inSrgb)) <= 1 && qAbs(qGreen(centre) - qGreen(inSrgb)) <= 1
                         && qAbs(qBlue(centre) - qBlue(inSrgb)) <= 1,
                     qPrintable(QStringLiteral("%1 shows %2, sRGB is %3").arg(QLatin1String(box)).arg(centre, 0, 16).arg(inSrgb, 0, 16)));
        }
        // The composed picture keeps the file's numbers, not their sRGB conversion.
        QCOMPARE(form.previewPicture().convertToFormat(QImage::Format_RGB32).pixel(0, 0), qRgb(200, 100, 50));
    }

    // A WebP export asks whether to keep every pixel: yes is lossless, no is quality 90; either
    // carries the base's profile.
    void webpExportAsksForLossless()
    {
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        start(form);
        const QString base = dir.filePath("adobe base.png");
        // An Adobe RGB profile on the base lets both exports be checked for carrying it.
        writeTaggedPng(photo(80, 60), adobeRgbProfile(), base);
        form.LoadImage1(base);
        QVERIFY(waitForPictureLoads(form));
        const QString lossless = dir.filePath("lossless.webp");
        const QString lossy = dir.filePath("lossy.webp");
        // The answers are used in order: the first export goes to lossless.webp and is answered
        // yes, the second goes to lossy.webp and is answered no.
        answers.saveAnswers = {lossless, lossy};
        answers.askAnswers = {true, false};
        child<QAction>(form, "ExporttoImage1")->trigger();
        child<QAction>(form, "ExporttoImage1")->trigger();
        QCOMPARE(answers.messages.size(), size_t(0));
        QCOMPARE(answers.questions.size(), size_t(2));
        QVERIFY(answers.saveRequests.at(0).nameFilters.contains(QStringLiteral("WebP Image (*.webp)")));
        // In a WebP file a VP8L chunk holds lossless data and a "VP8 " chunk (with its trailing
        // space) holds lossy data.
        QVERIFY(readAll(lossless).contains("VP8L"));
        QVERIFY(readAll(lossy).contains("VP8 "));
        // Only the lossless file is compared pixel for pixel, because quality 90 changes pixels.
        QVERIFY(samePixels(QImage(lossless), form.previewPicture()));
        QCOMPARE(profileInFile(lossless), adobeRgbProfile());
        QCOMPARE(profileInFile(lossy), adobeRgbProfile());
    }
};

// The macro supplies main(). The .moc include is needed because a Q_OBJECT class is defined in
// this .cpp file.
ZENTROVA_GUI_TEST_MAIN(FormatsWindowTest)
#include "formatswindow_test.moc"
