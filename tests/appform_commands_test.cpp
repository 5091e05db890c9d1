// The main window's commands: loading pictures by button, menu and drop, help, exit and the
// picture export, with every dialog and menu answered through the prompts seam.

#include "app/appform.h"
#include "base/identity.h"
#include "app/picturebox.h"
#include "buildconfig.h"
#include "compositing/pictureloader.h"
#include "support/guitestmain.h"
#include "support/metafilewriter.h"
#include "support/offlinecheckconfig.h"
#include "support/pictureloads.h"
#include "support/recordingprompts.h"
#include "support/testfiles.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

// Drives the main window's commands end to end. Each test builds a TAppForm with
// offlineCheckConfig, shows it and waits for its first preview, then loads, drops or exports
// through buttons, menu actions and sent drag events. A RecordingPrompts object made first in each
// test hands out queued answers to the open, save and drop-menu prompts and records every request,
// message, beep, menu position and opened URL, so checks can read what the window asked as well as
// what it shows. Pictures go into one temporary folder kept by the test object, and
// waitForPictureLoads follows each load because a second load of the same box abandons the first.
class AppFormCommandsTest : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so every test's pictures land in the same folder and a
    // later test may reuse a name such as base.png.
    QTemporaryDir dir;

    // Writes a plain picture of the given size and colour into dir and returns its full path;
    // tests identify which file reached a box by its size.
    QString picture(const QString &name, QSize size, QColor colour = Qt::darkCyan)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = dir.filePath(name);
        writeTestImage(image, path);
        return path;
    }

    // Finds a control by its object name and stops the whole run with qFatal if it is absent, so a
    // renamed control fails loudly rather than dereferencing null.
    template <typename T> static T *child(TAppForm &form, const char *name)
    {
        T *found = form.findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    // A shown window whose start timer has composed the first preview.
    static void start(TAppForm &form)
    {
        // The spy is made before show() so the compose triggered by the start timer cannot be
        // missed; exactly one compose is expected before any test step.
        QSignalSpy composed(&form, &TAppForm::previewComposed);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_COMPARE(composed.count(), 1);
    }

    // Drops at the middle of onto, by default the window's middle, which lies above the boxes.
    static void drop(TAppForm &form, const QStringList &paths, QWidget *onto = nullptr)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(QUrl::fromLocalFile(path));
        data.setUrls(urls);
        // With a target widget, its centre is mapped into window coordinates, because the events
        // are sent to the form and not to the widget itself.
        const QPointF at = onto ? QPointF(onto->mapTo(&form, onto->rect().center()))
                                : QPointF(form.width() / 2.0, form.height() / 2.0);
        // The enter event must be accepted first; a drop sent without an accepted enter would not
        // show that the window takes the drag.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&form, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&form, &dropped);
        QVERIFY(dropped.isAccepted());
    }

    // Triggers action from the event loop, as a click does, so that what it throws goes through the
    // application object to the error box.
    static void triggerFromEventLoop(QAction *action)
    {
        // Queued, the trigger runs inside processEvents below rather than in this call, so an
        // exception from the command passes through the application object as it would for a real
        // click.
        QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    // Each open dialog takes the next path from openAnswers; an empty list stands for a cancelled
    // dialog, as the cancel checks further down rely on.
    void buttonsAndMenuEntriesLoadThroughTheOpenDialog()
    {
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        start(form);
        const QString base = picture("base.png", {40, 30});
        // The upper-case extension checks that file types are matched without regard to case.
        const QString overlay = picture("overlay.PNG", {20, 10});

        answers.openAnswers = {base};
        QTest::mouseClick(child<QPushButton>(form, "BitBtn1"), Qt::LeftButton);
        QVERIFY(waitForPictureLoads(form));
        QCOMPARE(child<PictureBox>(form, "Image1")->picture().size(), QSize(40, 30));
        // The label shows the full path and repeats it as its tooltip.
        QCOMPARE(child<QLabel>(form, "Label1")->text(), base);
        QCOMPARE(child<QLabel>(form, "Label1")->toolTip(), base);
        // With only a base picture loaded the preview takes the base's 40 × 30 size.
        QCOMPARE(form.previewPicture().size(), QSize(40, 30));

        answers.openAnswers = {overlay};
        child<QAction>(form, "LoadImage21")->trigger();
        QVERIFY(waitForPictureLoads(form));
        QCOMPARE(child<PictureBox>(form, "Image2")->picture().size(), QSize(20, 10));
        QCOMPARE(child<QLabel>(form, "Label2")->text(), overlay);

        // The dialog: "All" first and selected, one entry per extension, default extension png.
        QCOMPARE(answers.openRequests.size(), size_t(2));
        // Only the first request's filters are checked; the second came from the menu entry and
        // goes through the same dialog.
        QCOMPARE(answers.openRequests[0].nameFilters, openPictureFilters());
        QCOMPARE(answers.openRequests[0].selectedFilter, openPictureFilters().constFirst());
        QVERIFY(answers.openRequests[0].selectedFilter.startsWith("All ("));
        QCOMPARE(answers.openRequests[0].defaultSuffix, QStringLiteral("png"));

        // Cancelled dialogs change nothing; a disabled button makes its menu entry beep.
        child<QAction>(form, "AddFile1")->trigger();
        QTest::mouseClick(child<QPushButton>(form, "BitBtn2"), Qt::LeftButton);
        QCOMPARE(answers.openRequests.size(), size_t(4));
        QCOMPARE(child<QLabel>(form, "Label1")->text(), base);
        // With the button disabled, its menu entry neither opens a dialog (the count stays at
        // four) nor shows a message; it only beeps.
        child<QPushButton>(form, "BitBtn1")->setEnabled(false);
        child<QAction>(form, "AddFile1")->trigger();
        QCOMPARE(answers.beeps, 1);
        QCOMPARE(answers.openRequests.size(), size_t(4));
        QCOMPARE(answers.messages.size(), size_t(0));
    }

    // Zoom is TrackBar2 and X is TrackBar3; both are moved away from their defaults so the reset
    // after a load can be seen.
    void loadsResetTheSlidersAndTheOverlayComesBackAt100()
    {
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        start(form);
        child<QSlider>(form, "TrackBar2")->setValue(300);
        child<QSlider>(form, "TrackBar3")->setValue(50);
        form.LoadImage2(picture("overlay.bmp", {300, 200}));
        QVERIFY(waitForPictureLoads(form));
        QCOMPARE(child<QSlider>(form, "TrackBar2")->value(), 100);
        QCOMPARE(child<QSlider>(form, "TrackBar3")->value(), 0);
        // zoomFactor 1.0 matches the slider's 100 after the reset.
        QCOMPARE(form.zoomFactor(), 1.0);

        // The same file again behaves like the first time.
        child<QSlider>(form, "TrackBar2")->setValue(250);
        // Loading the file already shown must still reset zoom and labels, so the window does not
        // skip a load of an unchanged path.
        form.LoadImage2(dir.filePath("overlay.bmp"));
        QVERIFY(waitForPictureLoads(form));
        QCOMPARE(form.zoomFactor(), 1.0);
        QCOMPARE(child<QLabel>(form, "Label2")->text(), dir.filePath("overlay.bmp"));
    }

    // Two failed loads through the dialog, then one from a direct trigger; each must add one error
    // and leave the base picture, its label and tooltip as before.
    void aFailedLoadKeepsThePictureAndLabelAndReachesTheErrorBox()
    {
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        start(form);
        const QString good = picture("good.png", {40, 30});
        form.LoadImage1(good);
        QVERIFY(waitForPictureLoads(form));
        QFile damaged(dir.filePath("damaged.png"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // The file starts like a PNG so it passes the extension check and fails only while
        // decoding, unlike the .tga that follows.
        damaged.write("\x89PNG\r\n\x1a\n and then nothing useful");
        damaged.close();

        // X is moved so that the check below can show a failed load still resets it to 0.
        child<QSlider>(form, "TrackBar3")->setValue(40);
        // The damaged file and then an unknown extension, one per button click.
        answers.openAnswers = {damaged.fileName(), dir.filePath("picture.tga")};
        // Each load to its end: a second one would abandon the first.
        QTest::mouseClick(child<QPushButton>(form, "BitBtn1"), Qt::LeftButton);
        QVERIFY(waitForPictureLoads(form));
        QTest::mouseClick(child<QPushButton>(form, "BitBtn1"), Qt::LeftButton);
        QVERIFY(waitForPictureLoads(form));

        QCOMPARE(answers.messages.size(), size_t(2));
        QCOMPARE(answers.messages[0].icon, QMessageBox::Critical);
        // The decoding error names the file that failed; its exact wording is left to the loader.
        QVERIFY2(answers.messages[0].text.contains(damaged.fileName()), qPrintable(answers.messages[0].text));
        QCOMPARE(answers.messages[1].text, QStringLiteral("Unknown picture file extension (.tga)"));
        QCOMPARE(child<PictureBox>(form, "Image1")->picture().size(), QSize(40, 30));
        QCOMPARE(child<QLabel>(form, "Label1")->text(), good);
        QCOMPARE(child<QLabel>(form, "Label1")->toolTip(), good);
        // X is back at 0 even though neither load succeeded.
        QCOMPARE(child<QSlider>(form, "TrackBar3")->value(), 0);
        QCOMPARE(form.previewPicture().size(), QSize(40, 30));

        // Triggered straight from code, with no event loop around it: the command still ends in
        // the error box instead of throwing through Qt's signal code.
        answers.openAnswers = {damaged.fileName()};
        // trigger() here runs the command synchronously inside this test function, outside any
        // event loop.
        child<QAction>(form, "AddFile1")->trigger();
        QVERIFY(waitForPictureLoads(form));
        QCOMPARE(answers.messages.size(), size_t(3));
        QVERIFY2(answers.messages[2].text.contains(damaged.fileName()), qPrintable(answers.messages[2].text));
    }

    // writeLargeTestPictures supplies the large base and the camera picture; the sizes checked
    // below are those it writes.
    void cameraPicturesLoadAndHostileMetafilesCostOneError()
    {
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        start(form);
        writeLargeTestPictures(dir.path());
        form.LoadImage1(dir.filePath("large.png"));
        form.LoadImage2(dir.filePath("camera.jpg"));
        QVERIFY(waitForPictureLoads(form));
        // The preview follows the base picture's size, 10000 × 10000, not the overlay's.
        QCOMPARE(form.previewPicture().size(), QSize(10000, 10000));
        QCOMPARE(answers.messages.size(), size_t(0));

        // An EMF whose header claims more than the file holds: refused with its reason, once,
        // and the window goes on with the pictures it had.
        QByteArray lying = makeTestEmf();
        // Overwrites the little-endian 32-bit value at byte 48 of the test EMF with the file's
        // length plus 400.
        qToLittleEndian<quint32>(quint32(lying.size() + 400), lying.data() + 48);
        QFile file(dir.filePath("lying.emf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(lying);
        file.close();
        answers.openAnswers = {file.fileName()};
        QTest::mouseClick(child<QPushButton>(form, "BitBtn2"), Qt::LeftButton);
        // The refused file must produce exactly one message, not one per decoding stage.
        QVERIFY(waitForPictureLoads(form));
        QCOMPARE(answers.messages.size(), size_t(1));
        QCOMPARE(answers.messages[0].icon, QMessageBox::Critical);
        QVERIFY2(answers.messages[0].text.contains("shorter than its header says"), qPrintable(answers.messages[0].text));
        // Image2 still holds the camera picture loaded before.
        QCOMPARE(child<PictureBox>(form, "Image2")->picture().size(), QSize(7360, 4912));
        QCOMPARE(form.previewPicture().size(), QSize(10000, 10000));
    }

    // Each dropped file opens its own menu; an empty answer dismisses that menu and a name chooses
    // the entry of that name.
    void eachDroppedFileGetsItsOwnMenuInOrder()
    {
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        start(form);
        const QStringList files = {picture("one.png", {31, 31}), picture("two.png", {32, 32}), picture("three.png", {33, 33})};
        // Traced: one.png becomes the base, two.png's menu is dismissed, three.png replaces
        // one.png as the base, so Image1 ends at 33 × 33.
        answers.menuAnswers = {"LoadasImage11", "", "LoadasImage11"};
        drop(form, files);
        QTRY_COMPARE(answers.menuPositions.size(), size_t(3));
        QVERIFY(waitForPictureLoads(form));
        // The first menu opens at the mouse cursor.
        QCOMPARE(answers.menuPositions[0], QCursor::pos());

        // The second menu was dismissed; the later of the two chosen ones is the base picture.
        QCOMPARE(child<PictureBox>(form, "Image1")->picture().size(), QSize(33, 33));
        QCOMPARE(child<QLabel>(form, "Label1")->text(), files[2]);
        // No file went to Image2, so it keeps the 715 × 715 picture it had at start.
        QCOMPARE(child<PictureBox>(form, "Image2")->picture().size(), QSize(715, 715));
        // DroppedFile holds the last file loaded from the drop.
        QCOMPARE(form.DroppedFile, files[2]);
    }

    void aFailedDropReportsAndStillOffersTheRest()
    {
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        start(form);
        // missing.png is never written, so its load fails; fine.png is real.
        const QStringList files = {dir.filePath("missing.png"), picture("fine.png", {21, 21})};
        // Into different boxes: here the menus answer at once, and a second load of the same box
        // would abandon the first before its error came back.
        answers.menuAnswers = {"LoadasImage21", "LoadasImage11"};
        drop(form, files);
        QTRY_COMPARE(answers.menuPositions.size(), size_t(2));
        QVERIFY(waitForPictureLoads(form));
        // One error for the missing file, yet the second menu was still offered and fine.png
        // loaded into Image1.
        QCOMPARE(answers.messages.size(), size_t(1));
        QVERIFY(answers.messages[0].text.contains("missing.png"));
        // Image2 stays at its starting size after the failed load.
        QCOMPARE(child<PictureBox>(form, "Image2")->picture().size(), QSize(715, 715));
        QCOMPARE(child<PictureBox>(form, "Image1")->picture().size(), QSize(21, 21));
    }

    // A single file dropped straight on Image1 or Image2 loads into that box without asking.
    void aFileDroppedOnAPictureBoxLoadsAsThatPicture()
    {
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        start(form);
        child<QSlider>(form, "TrackBar3")->setValue(40);
        // X is set to 40 beforehand so the check below shows a drop resets it like any other load.
        drop(form, {picture("base.png", {41, 41})}, child<PictureBox>(form, "Image1"));
        QTRY_COMPARE(child<PictureBox>(form, "Image1")->picture().size(), QSize(41, 41));
        QCOMPARE(child<QLabel>(form, "Label1")->text(), dir.filePath("base.png"));
        QCOMPARE(child<QSlider>(form, "TrackBar3")->value(), 0); // loaded as a load does it
        drop(form, {picture("overlay.png", {42, 42})}, child<PictureBox>(form, "Image2"));
        QTRY_COMPARE(child<PictureBox>(form, "Image2")->picture().size(), QSize(42, 42));
        QCOMPARE(child<QLabel>(form, "Label2")->text(), dir.filePath("overlay.png"));
        QCOMPARE(form.previewPicture().size(), QSize(41, 41));
        // No menu was offered for either single-file drop.
        QCOMPARE(answers.menuPositions.size(), size_t(0));

        // Several files on a box, and a file on the preview, still ask what each one is.
        answers.menuAnswers = {"", "LoadasImage21", "LoadasImage11"};
        drop(form, {picture("a.png", {43, 43}), picture("b.png", {44, 44})}, child<PictureBox>(form, "Image1"));
        QTRY_COMPARE(answers.menuPositions.size(), size_t(2));
        QVERIFY(waitForPictureLoads(form));
        QCOMPARE(child<PictureBox>(form, "Image2")->picture().size(), QSize(44, 44));
        drop(form, {picture("c.png", {45, 45})}, child<PictureBox>(form, "Image3"));
        QTRY_COMPARE(answers.menuPositions.size(), size_t(3));
        QVERIFY(waitForPictureLoads(form));
        QCOMPARE(child<PictureBox>(form, "Image1")->picture().size(), QSize(45, 45));

        // A file that cannot be loaded reaches the error box and leaves the box as it was.
        drop(form, {dir.filePath("missing.png")}, child<PictureBox>(form, "Image2"));
        QTRY_COMPARE(answers.messages.size(), size_t(1));
        QVERIFY(answers.messages[0].text.contains("missing.png"));
        QCOMPARE(child<PictureBox>(form, "Image2")->picture().size(), QSize(44, 44));
    }

    void aLongDroppedPathIsLoadedWhole()
    {
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        start(form);
        QString folder = dir.path();
        // Three folders of 90 repeated letters each add 91 characters, 273 in all, before the
        // temporary path and file name.
        for (int i = 0; i < 3; ++i)
            folder += QLatin1Char('/') + QString(90, QChar('a' + i));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/a picture with a long name.png");
        // Confirms the path really passes 255 characters whatever the temporary folder's length.
        QVERIFY(path.size() > 255);
        writeTestImage(QImage(23, 17, QImage::Format_RGB32), path);

        answers.menuAnswers = {"LoadasImage21"};
        drop(form, {path});
        QTRY_COMPARE(answers.menuPositions.size(), size_t(1));
        QVERIFY(waitForPictureLoads(form));
        QCOMPARE(answers.messages.size(), size_t(0));
        // The whole path, untruncated, reaches DroppedFile, the label and its tooltip.
        QCOMPARE(form.DroppedFile, path);
        QCOMPARE(child<QLabel>(form, "Label2")->text(), path);
        QCOMPARE(child<QLabel>(form, "Label2")->toolTip(), path);
        QCOMPARE(child<PictureBox>(form, "Image2")->picture().size(), QSize(23, 17));
    }

    void helpOpensTheProductsPageFromTheMenuAndF1()
    {
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        start(form);
        // The product name is changed so the help address can be checked against a known value.
        AppIdentity identity = appIdentity();
        identity.productName = QStringLiteral("Photo Blend Tool");
        setAppIdentity(identity);
        // The expected address appends a folder made from the product name: Photo Blend Tool
        // becomes photo-blend-tool.
        const QUrl expected(QString::fromUtf8(BuildConfig::SiteUrl) + QStringLiteral("help/photo-blend-tool/"));

        child<QAction>(form, "Help2")->trigger();
        // The window must be active again before F1 is sent, or the key would not reach the
        // slider.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // F1 is sent to a slider to show the help key works from a focused child control.
        QTest::keyClick(child<QSlider>(form, "TrackBar1"), Qt::Key_F1);
        QCOMPARE(answers.openedUrls.size(), size_t(2));
        QCOMPARE(answers.openedUrls[0], expected);
        QCOMPARE(answers.openedUrls[1], expected);
        QCOMPARE(answers.messages.size(), size_t(0));
    }

    void exitEndsTheEventLoop()
    {
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        start(form);
        // The zero-delay timer fires only once exec below is running, so the Exit action ends that
        // loop.
        QTimer::singleShot(0, child<QAction>(form, "Exit1"), &QAction::trigger);
        QTimer safety;
        safety.setSingleShot(true);
        // If Exit fails to end the loop, this ends it after five seconds with 1, failing the
        // comparison instead of hanging the run.
        connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        safety.start(5000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(answers.messages.size(), size_t(0));
    }

    void exportWritesThePreviewInTheFormatOfTheName()
    {
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        start(form);
        // Both the preview and the exported files are converted to RGB888 so that pixels, not
        // storage formats, are compared.
        const QImage preview = form.previewPicture().convertToFormat(QImage::Format_RGB888);
        const QString bmp = dir.filePath("export.bmp");
        // The upper-case .PNG shows the export format is chosen from the extension without regard
        // to case.
        const QString png = dir.filePath("export.PNG");
        answers.saveAnswers = {bmp, png};
        child<QAction>(form, "ExporttoImage1")->trigger();
        child<QAction>(form, "ExporttoImage1")->trigger();
        QCOMPARE(answers.messages.size(), size_t(0));
        QCOMPARE(QImage(bmp).convertToFormat(QImage::Format_RGB888), preview);
        // The format is named explicitly so the file must really be PNG data.
        QCOMPARE(QImage(png, "png").convertToFormat(QImage::Format_RGB888), preview);

        const Prompts::FileDialogOptions &dialog = answers.saveRequests.at(0);
        QCOMPARE(dialog.nameFilters, (QStringList{"Portable Network Graphics (*.png)", "JPEG Image File (*.jpg)",
                                                  "TIFF Images (*.tif)", "Bitmaps (*.bmp)"}));
        QCOMPARE(dialog.selectedFilter, dialog.nameFilters.constFirst());
        QCOMPARE(dialog.defaultSuffix, QStringLiteral("png"));
        QVERIFY(dialog.confirmOverwrite);
        // The busy cursor set for the export must be removed again once it ends.
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void exportsThatCannotSaveSaySo()
    {
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        start(form);
        QAction *exportToImage = child<QAction>(form, "ExporttoImage1");
        // The first save answer has an extension outside the supported list; the empty second one
        // stands for a cancelled dialog.
        answers.saveAnswers = {dir.filePath("export.gif"), QString()};
        triggerFromEventLoop(exportToImage);
        triggerFromEventLoop(exportToImage); // cancelled: nothing at all
        QCOMPARE(answers.messages.size(), size_t(1));
        // The refusal lists the accepted extensions, and no GIF file is written.
        QVERIFY2(answers.messages[0].text.contains(".png, .jpg, .jpeg, .tif, .tiff or .bmp"), qPrintable(answers.messages[0].text));
        QVERIFY(!QFile::exists(dir.filePath("export.gif")));

        // No overlap, no preview: said before any dialog opens.
        form.setOverlayPicture(QImage(149, 149, QImage::Format_RGB32));
        child<QSlider>(form, "TrackBar2")->setValue(1); // a 1-pixel overlay overlaps nothing
        QVERIFY(form.previewPicture().isNull());
        triggerFromEventLoop(exportToImage);
        // Still two save requests: the export is refused before a third dialog opens.
        QCOMPARE(answers.saveRequests.size(), size_t(2));
        QCOMPARE(answers.messages.size(), size_t(2));
        QVERIFY2(answers.messages[1].text.startsWith(QStringLiteral("There is no preview to export: at zoom 1 % the overlay is only "
                                                                    "1 \u00d7 1 pixels")),
                 qPrintable(answers.messages[1].text));
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // A JPEG cut off halfway still loads, without an error box, while the status line names the
    // file as damaged.
    void aDamagedPictureLoadsAndTheStatusLineSaysSo()
    {
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        start(form);
        QImage photo(64, 64, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) % 256));
        const QString whole = dir.filePath("whole.jpg");
        QVERIFY(photo.save(whole, "JPEG", 90));
        QFile file(whole);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QFile cut(dir.filePath("cut.jpg"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        // Keeps the first half of the encoded file's bytes.
        cut.write(bytes.left(bytes.size() / 2));
        cut.close();

        form.LoadImage2(cut.fileName());
        QVERIFY(waitForPictureLoads(form));
        QCOMPARE(answers.messages.size(), size_t(0));
        // The picture keeps the full 64 × 64 size even though only part of it was decoded.
        QCOMPARE(child<PictureBox>(form, "Image2")->picture().size(), QSize(64, 64));
        const QString status = child<QLabel>(form, "StatusPanel1")->text();
        QVERIFY2(status.startsWith(QStringLiteral("\"%1\" is damaged: only the first ").arg(cut.fileName())), qPrintable(status));
    }
};

ZENTROVA_GUI_TEST_MAIN(AppFormCommandsTest)
#include "appform_commands_test.moc"
