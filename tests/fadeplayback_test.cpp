// Play Fade in the main window: the preview shows the video's frames on a clock while no slider
// moves, Space pauses, Escape and a slider touch stop, and afterwards all is as it was. And one
// animation exported from the window, read back with the encoder's own prober.
#include "app/appform.h"
#include "app/fadeplayback.h"
#include "app/picturebox.h"
#include "base/identity.h"
#include "support/guitestmain.h"
#include "support/offlinecheckconfig.h"
#include "support/recordingprompts.h"

#include <QAction>
#include <QMap>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdlib>

class FadePlaybackTest : public QObject
{
    Q_OBJECT
private:
    // Set as the window's work folder in prepare and used for the exported animation; it lives as
    // long as the test object, so every test function shares it.
    QTemporaryDir root;

    // The order is fixed, and index 0 is the transparency slider that every test moves; index 2 is
    // only pressed.
    static QList<QSlider *> sliders(TAppForm &form)
    {
        QList<QSlider *> all;
        for (const char *name : {"TrackBar1", "TrackBar2", "TrackBar3", "TrackBar4"})
            all.append(form.findChild<QSlider *>(QString::fromLatin1(name)));
        return all;
    }
    // Positions in the same order as sliders, taken before playback and compared afterwards to
    // show that no slider moved.
    static QList<int> values(TAppForm &form)
    {
        QList<int> result;
        for (QSlider *slider : sliders(form))
            result.append(slider->value());
        return result;
    }
    // The slider is put back to its old value after painting, so the call leaves the slider where
    // it found it; shown paints before reading, so the captured picture follows the new value.
    static QImage shownAt(TAppForm &form, int transparency)
    {
        QSlider *slider = sliders(form).at(0);
        const int before = slider->value();
        slider->setValue(transparency);
        const QImage picture = shown(form);
        slider->setValue(before);
        return picture;
    }
    // Found by object name; the tests check its text and shortcut and trigger it directly.
    static QAction *playFade(TAppForm &form) { return form.findChild<QAction *>(QStringLiteral("PlayFade1")); }

    // A shown window with small pictures of two flat colours, so every frame differs from the next.
    void prepare(TAppForm &form, int transparency)
    {
        QImage base(64, 48, QImage::Format_RGB32);
        base.fill(qRgb(0, 0, 255));
        QImage overlay(32, 32, QImage::Format_RGB32);
        overlay.fill(qRgb(255, 255, 0));
        prepare(form, transparency, base, overlay);
    }
    // The window is shown and its first composition awaited before anything changes, so the later
    // steps start from a composed preview; only then are the work folder, both pictures and the
    // transparency set, and AlphaBlendYap is called last.
    void prepare(TAppForm &form, int transparency, const QImage &base, const QImage &overlay)
    {
        QSignalSpy composed(&form, &TAppForm::previewComposed);
        form.show();
        QTRY_COMPARE(composed.count(), 1);
        // The identity is copied, changed and stored back, with a trailing slash added, so the
        // window's work folder is the temporary folder.
        AppIdentity identity = appIdentity();
        identity.workFolder = root.path() + QLatin1Char('/');
        setAppIdentity(identity);
        form.setBasePicture(base);
        form.setOverlayPicture(overlay);
        sliders(form).at(0)->setValue(transparency);
        form.AlphaBlendYap();
    }
    // Smooth gradients with a fine pattern over them, as a photo has both.
    static QImage photoLike(QSize size, int seed)
    {
        // Each channel wraps at 256, which adds sharp steps to the gradients; in green the term 3
        // × ((7x + 13y + seed) mod 17) adds 0 to 48, e.g. 21 at x 1, y 0, seed 0.
        QImage picture(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                picture.setPixel(x, y, qRgb((x * 255 / size.width() + seed) % 256, (y * 255 / size.height() + 3 * ((x * 7 + y * 13 + seed) % 17)) % 256,
                                            ((x + y) * 255 / (size.width() + size.height()) + seed * 5) % 256));
        return picture;
    }
    static PictureBox *preview(TAppForm &form) { return form.findChild<PictureBox *>(QStringLiteral("Image3")); }
    // What the preview shows, painted now.
    static QImage shown(TAppForm &form)
    {
        // repaint paints at once rather than on a later event, so the picture read back follows
        // the latest slider change.
        preview(form)->repaint();
        return preview(form)->displayedPicture();
    }
    // The largest difference of one colour of one pixel.
    static int largestDifference(const QImage &a, const QImage &b)
    {
        // Both are converted to one format so that pictures of different formats compare pixel by
        // pixel; only red, green and blue are compared.
        const QImage first = a.convertToFormat(QImage::Format_RGB32);
        const QImage second = b.convertToFormat(QImage::Format_RGB32);
        // 256 is above any possible channel difference, so pictures of different sizes fail every
        // tolerance check.
        if (first.size() != second.size())
            return 256;
        int largest = 0;
        for (int y = 0; y < first.height(); ++y)
            for (int x = 0; x < first.width(); ++x) {
                const QRgb p = first.pixel(x, y);
                const QRgb q = second.pixel(x, y);
                largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            }
        return largest;
    }
    // The window's own preview at that transparency, through the slider.
    static QImage previewAt(TAppForm &form, int transparency)
    {
        // Same as shownAt, but it reads the window's composed picture instead of painting the
        // preview widget.
        QSlider *slider = sliders(form).at(0);
        const int before = slider->value();
        slider->setValue(transparency);
        const QImage picture = form.previewPicture();
        slider->setValue(before);
        return picture;
    }

private Q_SLOTS:
    void playsTheFramesAndLeavesEverythingAsItWas_data()
    {
        QTest::addColumn<QSize>("baseSize");
        QTest::addColumn<QSize>("overlaySize");
        // The largest channel difference allowed between a played frame and the picture the
        // preview shows at that slider position.
        QTest::addColumn<int>("tolerance");
        // Smaller than the preview: each frame is what the preview shows with the slider there.
        QTest::newRow("smaller than the preview") << QSize(64, 48) << QSize(40, 30) << 0;
        // Larger: made at the preview's size, and so off by no more than the scaling's rounding.
        QTest::newRow("larger than the preview") << QSize(1200, 800) << QSize(700, 500) << 1;
    }

    void playsTheFramesAndLeavesEverythingAsItWas()
    {
        QFETCH(QSize, baseSize);
        QFETCH(QSize, overlaySize);
        QFETCH(int, tolerance);
        RecordingPrompts prompts;
        TAppForm form(offlineCheckConfig());
        prepare(form, 244, photoLike(baseSize, 0), photoLike(overlaySize, 90)); // 7 frames, 350 ms
        QList<QImage> expected;
        // Expected frame i is the preview at transparency 250 − i, so frame 0 is 250 and frame 6
        // is 244, the same keys that frameShown reports.
        for (int transparency = 250; transparency >= 244; --transparency) {
            sliders(form).at(0)->setValue(transparency);
            expected.append(shown(form));
        }
        // Without a real difference between frames, a frame compared against the wrong index could
        // still pass.
        QVERIFY(largestDifference(expected.first(), expected.last()) > 2 * tolerance);
        // Taken before playing, to prove that the composed picture, the painting and the sliders
        // all come back unchanged.
        const QImage before = form.previewPicture();
        const QImage shownBefore = shown(form);
        const QList<int> slidersBefore = values(form);
        FadePlayback &playback = *form.playback();
        QSignalSpy finished(&playback, &FadePlayback::finished);
        QMap<int, QImage> frames;
        // The QMap keeps one picture per index, read at the moment the signal arrives without
        // repainting.
        connect(&playback, &FadePlayback::frameShown, this,
                [&](int index) { frames.insert(index, preview(form)->displayedPicture()); });

        // An '&' in action text marks its keyboard mnemonic.
        QVERIFY(playFade(form)->text().contains(QLatin1Char('&')));
        QCOMPARE(playFade(form)->shortcut(), QKeySequence(Qt::Key_F5));
        playFade(form)->trigger();
        // Playback is already running when trigger returns.
        QVERIFY(playback.playing());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
        // Each of the 7 frames is counted either as shown or as skipped.
        QCOMPARE(playback.framesShown() + playback.framesSkipped(), 7);
        // As many distinct indices as frames shown, so no index was shown twice.
        QCOMPARE(frames.size(), playback.framesShown());
        // The first frame is ready before the clock starts, so it is never skipped.
        QVERIFY(frames.contains(0));
        for (auto frame = frames.cbegin(); frame != frames.cend(); ++frame)
            QVERIFY2(largestDifference(frame.value(), expected.at(frame.key())) <= tolerance,
                     qPrintable(QStringLiteral("frame %1").arg(frame.key())));
        // After finishing on its own, playback has moved no slider and left both the composed
        // preview and its painting as before.
        QCOMPARE(values(form), slidersBefore);
        QCOMPARE(form.previewPicture(), before);
        QCOMPARE(shown(form), shownBefore);
    }

    void spacePausesEscapeStopsAndASliderTouchStops()
    {
        RecordingPrompts prompts;
        TAppForm form(offlineCheckConfig());
        prepare(form, 125);
        // Window shortcuts such as F5 act only in the active window, so it is activated before
        // keys are sent.
        form.activateWindow();
        const QImage before = form.previewPicture();
        const QList<int> slidersBefore = values(form);
        FadePlayback &playback = *form.playback();

        const QImage shownBefore = shown(form);
        QSignalSpy frames(&playback, &FadePlayback::frameShown);

        QTest::keyClick(&form, Qt::Key_F5);
        QVERIFY(playback.playing());
        // At least two frames must be shown before pausing, so the pause falls in the middle of
        // playback.
        QTRY_VERIFY(frames.count() >= 2);
        QTest::keyClick(&form, Qt::Key_Space);
        QVERIFY(playback.paused());
        const QImage paused = shown(form);
        // Pausing keeps the frame being played on screen; it does not restore the earlier preview.
        QVERIFY(paused != shownBefore);
        // During 200 ms of pause the painted picture does not change.
        QTest::qWait(200);
        QCOMPARE(shown(form), paused);
        QCOMPARE(values(form), slidersBefore);
        QTest::keyClick(&form, Qt::Key_Space);
        QVERIFY(!playback.paused());
        // Escape stops playback and gives back the preview, its painting and the slider positions
        // as they were before playing.
        QTest::keyClick(&form, Qt::Key_Escape);
        QVERIFY(!playback.playing());
        QCOMPARE(form.previewPicture(), before);
        QCOMPARE(shown(form), shownBefore);
        QCOMPARE(values(form), slidersBefore);

        // F5 again stops too; so does the preview's menu entry.
        QTest::keyClick(&form, Qt::Key_F5);
        QTest::keyClick(&form, Qt::Key_F5);
        QVERIFY(!playback.playing());
        QCOMPARE(form.previewPicture(), before);
        // The recording prompts answer the next menu with the entry named PlayFade1; emitting the
        // signal opens the preview's menu without a mouse.
        prompts.menuAnswers.push_back(QStringLiteral("PlayFade1"));
        QWidget *preview = form.findChild<QWidget *>(QStringLiteral("Image3"));
        Q_EMIT preview->customContextMenuRequested(QPoint(5, 5));
        QVERIFY(playback.playing());

        // A slider pressed without moving stops and gives the old preview back; one moved shows
        // the preview at its new place.
        QTRY_VERIFY(frames.count() >= 4);
        // The signal is emitted without changing the value, which is the press without a move.
        Q_EMIT sliders(form).at(2)->sliderPressed();
        QVERIFY(!playback.playing());
        QCOMPARE(shown(form), shownBefore);
        playback.start();
        QTRY_VERIFY(frames.count() >= 5);
        // Moving the slider stops playback; the expected pictures come from helpers that set 100
        // and put back 100, so the slider stays there.
        sliders(form).at(0)->setValue(100);
        QVERIFY(!playback.playing());
        QCOMPARE(form.previewPicture(), previewAt(form, 100));
        QCOMPARE(shown(form), shownAt(form, 100));
    }

    void exportsAnAnimationFromTheWindow()
    {
        RecordingPrompts prompts;
        TAppForm form(offlineCheckConfig());
        // Transparency 240 gives 11 frames, 250 down to 240, which is where the counts checked
        // below come from.
        prepare(form, 240);
        const QString output = QDir(root.path()).filePath(QStringLiteral("from the window.gif"));
        // Queued answers: the save prompt returns this path, and the video choices prompt returns
        // this pair.
        prompts.saveAnswers.push_back(output);
        prompts.videoChoicesAnswer = {true, 0};
        form.ExporttoVideo1Click();
        // The save prompt offered a filter for GIF files.
        QVERIFY(prompts.saveRequests.back().nameFilters.join(QLatin1Char(';')).contains(QStringLiteral("*.gif")));
        QVERIFY(prompts.messages.empty());
        QProcess probe;
        // -count_frames decodes the file to count its frames; csv with p=0 prints the stream's
        // width, height and frame count on one line and the format's duration on the next.
        probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                                                QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_frames,width,height:format=duration"),
                                                QStringLiteral("-of"), QStringLiteral("csv=p=0"), output});
        QVERIFY(probe.waitForFinished(-1));
        const QStringList lines = QString::fromLatin1(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // 64 by 48 is the base picture's size, and 11 frames match the transparencies 250 to 240.
        QCOMPARE(lines.value(0), QStringLiteral("64,48,11"));
        // 11 frames of 0.05 s each.
        QCOMPARE(lines.value(1).toDouble(), 0.55);
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // NETSCAPE2.0 names the GIF extension that carries a loop count, so its absence means the
        // file does not loop.
        QVERIFY(!file.readAll().contains("NETSCAPE2.0")); // played once
    }
};

ZENTROVA_GUI_TEST_MAIN(FadePlaybackTest)
#include "fadeplayback_test.moc"
