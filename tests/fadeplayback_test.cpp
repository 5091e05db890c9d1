// Play Fade in the main window: the preview shows the video's frames on a clock while no slider
// moves, Space pauses, Escape and a slider touch stop, and afterwards all is as it was. And one
// animation exported from the window, read back with the encoder's own prober.
#include "app/appform.h"
#include "app/fadeplayback.h"
#include "base/identity.h"
#include "support/guitestmain.h"
#include "support/offlinecheckconfig.h"
#include "support/recordingprompts.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

class FadePlaybackTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir root;

    static QList<QSlider *> sliders(TAppForm &form)
    {
        QList<QSlider *> all;
        for (const char *name : {"TrackBar1", "TrackBar2", "TrackBar3", "TrackBar4"})
            all.append(form.findChild<QSlider *>(QString::fromLatin1(name)));
        return all;
    }
    static QList<int> values(TAppForm &form)
    {
        QList<int> result;
        for (QSlider *slider : sliders(form))
            result.append(slider->value());
        return result;
    }
    static QAction *playFade(TAppForm &form) { return form.findChild<QAction *>(QStringLiteral("PlayFade1")); }

    // A shown window with small pictures of two flat colours, so every frame differs from the next.
    void prepare(TAppForm &form, int transparency)
    {
        QSignalSpy composed(&form, &TAppForm::previewComposed);
        form.show();
        QTRY_COMPARE(composed.count(), 1);
        AppIdentity identity = appIdentity();
        identity.workFolder = root.path() + QLatin1Char('/');
        setAppIdentity(identity);
        QImage base(64, 48, QImage::Format_RGB32);
        base.fill(qRgb(0, 0, 255));
        QImage overlay(32, 32, QImage::Format_RGB32);
        overlay.fill(qRgb(255, 255, 0));
        form.setBasePicture(base);
        form.setOverlayPicture(overlay);
        sliders(form).at(0)->setValue(transparency);
        form.AlphaBlendYap();
    }
    // The window's own preview at that transparency, through the slider.
    static QImage previewAt(TAppForm &form, int transparency)
    {
        QSlider *slider = sliders(form).at(0);
        const int before = slider->value();
        slider->setValue(transparency);
        const QImage picture = form.previewPicture();
        slider->setValue(before);
        return picture;
    }

private Q_SLOTS:
    void playsTheFramesAndLeavesEverythingAsItWas()
    {
        RecordingPrompts prompts;
        TAppForm form(offlineCheckConfig());
        prepare(form, 244); // 7 frames, 350 ms
        const QImage first = previewAt(form, 250);
        const QImage before = form.previewPicture();
        const QList<int> slidersBefore = values(form);
        FadePlayback &playback = *form.playback();
        QSignalSpy finished(&playback, &FadePlayback::finished);

        QVERIFY(playFade(form)->text().contains(QLatin1Char('&')));
        QCOMPARE(playFade(form)->shortcut(), QKeySequence(Qt::Key_F5));
        playFade(form)->trigger();
        QVERIFY(playback.playing());
        QCOMPARE(form.previewPicture(), first);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
        QCOMPARE(playback.framesShown() + playback.framesSkipped(), 7);
        QCOMPARE(values(form), slidersBefore);
        QCOMPARE(form.previewPicture(), before);
    }

    void spacePausesEscapeStopsAndASliderTouchStops()
    {
        RecordingPrompts prompts;
        TAppForm form(offlineCheckConfig());
        prepare(form, 125);
        form.activateWindow();
        const QImage before = form.previewPicture();
        const QList<int> slidersBefore = values(form);
        FadePlayback &playback = *form.playback();

        QTest::keyClick(&form, Qt::Key_F5);
        QVERIFY(playback.playing());
        QTest::qWait(120);
        QTest::keyClick(&form, Qt::Key_Space);
        QVERIFY(playback.paused());
        const QImage paused = form.previewPicture();
        QVERIFY(paused != before);
        QTest::qWait(200);
        QCOMPARE(form.previewPicture(), paused);
        QCOMPARE(values(form), slidersBefore);
        QTest::keyClick(&form, Qt::Key_Space);
        QVERIFY(!playback.paused());
        QTest::keyClick(&form, Qt::Key_Escape);
        QVERIFY(!playback.playing());
        QCOMPARE(form.previewPicture(), before);
        QCOMPARE(values(form), slidersBefore);

        // F5 again stops too; so does the preview's menu entry.
        QTest::keyClick(&form, Qt::Key_F5);
        QTest::keyClick(&form, Qt::Key_F5);
        QVERIFY(!playback.playing());
        QCOMPARE(form.previewPicture(), before);
        prompts.menuAnswers.push_back(QStringLiteral("PlayFade1"));
        QWidget *preview = form.findChild<QWidget *>(QStringLiteral("Image3"));
        Q_EMIT preview->customContextMenuRequested(QPoint(5, 5));
        QVERIFY(playback.playing());

        // A slider pressed without moving stops and gives the old preview back; one moved shows
        // the preview at its new place.
        Q_EMIT sliders(form).at(2)->sliderPressed();
        QVERIFY(!playback.playing());
        QCOMPARE(form.previewPicture(), before);
        playback.start();
        sliders(form).at(0)->setValue(100);
        QVERIFY(!playback.playing());
        QCOMPARE(form.previewPicture(), previewAt(form, 100));
    }

    void exportsAnAnimationFromTheWindow()
    {
        RecordingPrompts prompts;
        TAppForm form(offlineCheckConfig());
        prepare(form, 240);
        const QString output = QDir(root.path()).filePath(QStringLiteral("from the window.gif"));
        prompts.saveAnswers.push_back(output);
        prompts.videoChoicesAnswer = {true, 0};
        form.ExporttoVideo1Click();
        QVERIFY(prompts.saveRequests.back().nameFilters.join(QLatin1Char(';')).contains(QStringLiteral("*.gif")));
        QVERIFY(prompts.messages.empty());
        QProcess probe;
        probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                                                QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_frames,width,height:format=duration"),
                                                QStringLiteral("-of"), QStringLiteral("csv=p=0"), output});
        QVERIFY(probe.waitForFinished(-1));
        const QStringList lines = QString::fromLatin1(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), QStringLiteral("64,48,11"));
        QCOMPARE(lines.value(1).toDouble(), 0.55);
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("NETSCAPE2.0")); // played once
    }
};

ZENTROVA_GUI_TEST_MAIN(FadePlaybackTest)
#include "fadeplayback_test.moc"
