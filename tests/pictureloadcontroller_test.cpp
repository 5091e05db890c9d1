// The main window's picture loads off the main thread: the window answers while a picture loads,
// a slow load says so after half a second, a newer load or Escape abandons an older one, and what
// a load that succeeds or fails leaves behind is what it always was.
//
// The loads go through a loader that waits until the test lets each file finish, the way a slow
// decoder keeps a load running; the real loader's way through the window is covered by the window's
// command tests.

#include "app/appform.h"
#include "app/picturebox.h"
#include "app/pictureloadcontroller.h"
#include "base/identity.h"
#include "support/guitestmain.h"
#include "support/offlinecheckconfig.h"
#include "support/pictureloads.h"
#include "support/recordingprompts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace {

// Loads that end when the test says so. One that is abandoned while it waits ends at once, as a
// decoder in a process of its own does when it is stopped, unless it is told to ignore that, as a
// loader that cannot stop would.
class GatedLoads
{
public:
    bool honourAbandon = true;

    PictureLoadFunction loader()
    {
        return [this](const QString &fileName, std::stop_token abandoned) { return wait(fileName, std::move(abandoned)); };
    }

    void finish(const QString &fileName, QSize size)
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        finish(fileName, picture);
    }
    void finish(const QString &fileName, const QImage &picture) { release(fileName, {picture, {}}); }
    void fail(const QString &fileName, const QString &reason) { release(fileName, {{}, reason}); }

    int started() const { return counted(&GatedLoads::m_started); }
    int stopped() const { return counted(&GatedLoads::m_stopped); }

private:
    struct Outcome {
        QImage picture;
        QString error;
    };

    PictureLoadResult wait(const QString &fileName, std::stop_token abandoned)
    {
        std::unique_lock lock(m_mutex);
        ++m_started;
        const auto released = [&] { return m_outcomes.contains(fileName); };
        if (honourAbandon) {
            if (!m_changed.wait(lock, abandoned, released)) {
                ++m_stopped;
                throw std::runtime_error("stopped");
            }
        } else {
            m_changed.wait(lock, released);
        }
        const Outcome outcome = m_outcomes.take(fileName);
        if (!outcome.error.isEmpty())
            throw std::runtime_error(outcome.error.toStdString());
        return {outcome.picture, {}, {}};
    }

    void release(const QString &fileName, Outcome outcome)
    {
        const std::lock_guard lock(m_mutex);
        m_outcomes.insert(fileName, std::move(outcome));
        m_changed.notify_all();
    }

    int counted(int GatedLoads::*counter) const
    {
        const std::lock_guard lock(m_mutex);
        return this->*counter;
    }

    mutable std::mutex m_mutex;
    std::condition_variable_any m_changed;
    QHash<QString, Outcome> m_outcomes;
    int m_started = 0;
    int m_stopped = 0;
};

template <typename T> T *child(TAppForm &form, const char *name)
{
    T *found = form.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

QSize pictureSize(TAppForm &form, const char *box) { return child<PictureBox>(form, box)->picture().size(); }
QString statusMessage(TAppForm &form) { return child<QStatusBar>(form, "StatusBar1")->currentMessage(); }
bool busyCursorOver(TAppForm &form, const char *box)
{
    const QWidget *widget = child<QWidget>(form, box);
    return widget->testAttribute(Qt::WA_SetCursor) && widget->cursor().shape() == Qt::BusyCursor;
}

} // namespace

class PictureLoadControllerTest : public QObject
{
    Q_OBJECT

private:
    // A shown, active window whose start timer has composed the first preview from the two
    // 715 × 715 sample pictures, loading through gate.
    static void start(TAppForm &form, GatedLoads &gate)
    {
        form.pictureLoads()->setLoader(gate.loader());
        QSignalSpy composed(&form, &TAppForm::previewComposed);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTRY_COMPARE(composed.count(), 1);
    }

private Q_SLOTS:
    void theWindowAnswersWhileAPictureLoadsAndShowsItAsBefore()
    {
        GatedLoads gate;
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        start(form, gate);
        const QString label1 = child<QLabel>(form, "Label1")->text();
        const QString label2 = child<QLabel>(form, "Label2")->text();

        // Reset at once, as ever; then the window goes on while the picture is on its way.
        child<QSlider>(form, "TrackBar3")->setValue(40);
        form.LoadImage2(QStringLiteral("/pictures/slow overlay.png"));
        QCOMPARE(child<QSlider>(form, "TrackBar3")->value(), 0);
        QTRY_COMPARE(gate.started(), 1);
        QSignalSpy composed(&form, &TAppForm::previewComposed);
        child<QSlider>(form, "TrackBar2")->setValue(300);
        child<QSlider>(form, "TrackBar4")->setValue(20);
        QCOMPARE(composed.count(), 2);
        QTest::qWait(50);
        QVERIFY(form.pictureLoads()->loading());
        QCOMPARE(pictureSize(form, "Image2"), QSize(715, 715));
        QCOMPARE(child<QLabel>(form, "Label2")->text(), label2);

        // Once it is there, the load ends as it always did: sliders reset, the label, zoom 1, a
        // new preview.
        QImage stripes(300, 200, QImage::Format_ARGB32);
        for (int y = 0; y < stripes.height(); ++y)
            for (int x = 0; x < stripes.width(); ++x)
                stripes.setPixel(x, y, qRgba(x % 256, (y * 5) % 256, x % 7 * 30, 128 + x % 128));
        gate.finish(QStringLiteral("/pictures/slow overlay.png"), stripes);
        QVERIFY(waitForPictureLoads(form));
        QCOMPARE(pictureSize(form, "Image2"), QSize(300, 200));
        QCOMPARE(child<QLabel>(form, "Label2")->text(), QStringLiteral("/pictures/slow overlay.png"));
        QCOMPARE(child<QLabel>(form, "Label2")->toolTip(), QStringLiteral("/pictures/slow overlay.png"));
        QCOMPARE(form.sliderPositions().zoom, 100);
        QCOMPARE(form.sliderPositions().y, 0);
        QCOMPARE(form.zoomFactor(), 1.0);
        QVERIFY(composed.count() > 2);
        QCOMPARE(form.previewPicture().size(), QSize(715, 715));
        // The box shows the copy made for it with the picture, as it would have scaled it itself.
        PictureBox *box = child<PictureBox>(form, "Image2");
        PictureBox plain;
        plain.resize(box->size());
        plain.setPicture(box->picture());
        const auto shown = [](PictureBox &shower) {
            return shower.grab(shower.pictureRect()).toImage().convertToFormat(QImage::Format_RGB32);
        };
        QCOMPARE(shown(*box), shown(plain));

        // A load that fails reaches the error box with its reason, and keeps picture and label.
        child<QSlider>(form, "TrackBar3")->setValue(40);
        form.LoadImage1(QStringLiteral("/pictures/broken.png"));
        gate.fail(QStringLiteral("/pictures/broken.png"), QStringLiteral("Cannot load the picture: the decoder gave up"));
        QVERIFY(waitForPictureLoads(form));
        QCOMPARE(answers.messages.size(), size_t(1));
        QCOMPARE(answers.messages[0].icon, QMessageBox::Critical);
        QCOMPARE(answers.messages[0].text, QStringLiteral("Cannot load the picture: the decoder gave up."));
        QCOMPARE(pictureSize(form, "Image1"), QSize(715, 715));
        QCOMPARE(child<QLabel>(form, "Label1")->text(), label1);
        QCOMPARE(child<QSlider>(form, "TrackBar3")->value(), 0);
    }

    void aSlowLoadIsAnnouncedAfterHalfASecondAndAQuickOneNever()
    {
        GatedLoads gate;
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        start(form, gate);
        QSignalSpy messages(child<QStatusBar>(form, "StatusBar1"), &QStatusBar::messageChanged);

        QElapsedTimer clock;
        clock.start();
        form.LoadImage1(QStringLiteral("/pictures/a quick one.png"));
        gate.finish(QStringLiteral("/pictures/a quick one.png"), {20, 20});
        QVERIFY(waitForPictureLoads(form));
        // A machine so busy that even this took half a second would rightly have announced it.
        if (clock.elapsed() < PictureLoadController::announceDelay.count()) {
            QTest::qWait(int(PictureLoadController::announceDelay.count()) + 200);
            QCOMPARE(messages.count(), 0);
            QVERIFY(!busyCursorOver(form, "Image1"));
        }

        clock.restart();
        form.LoadImage1(QStringLiteral("/pictures/a slow one.png"));
        QTest::qWait(200);
        if (clock.elapsed() < PictureLoadController::announceDelay.count()) {
            QCOMPARE(messages.count(), 0);
            QVERIFY(!busyCursorOver(form, "Image1"));
        }
        QTRY_VERIFY(!statusMessage(form).isEmpty());
        QVERIFY2(clock.elapsed() >= PictureLoadController::announceDelay.count(), qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(statusMessage(form), QStringLiteral("Loading \"a slow one.png\"… (Esc to stop)"));
        // Over its own box only; the rest of the window keeps its cursor.
        QVERIFY(busyCursorOver(form, "Image1"));
        QVERIFY(!busyCursorOver(form, "Image2"));
        QVERIFY(!form.testAttribute(Qt::WA_SetCursor));
        QVERIFY(!QGuiApplication::overrideCursor());

        // Both boxes loading are both named; a newer load of an announced box stays announced.
        form.LoadImage2(QStringLiteral("/pictures/overlay.png"));
        QTRY_COMPARE(statusMessage(form), QStringLiteral("Loading \"a slow one.png\", \"overlay.png\"… (Esc to stop)"));
        form.LoadImage1(QStringLiteral("/pictures/another.png"));
        QCOMPARE(statusMessage(form), QStringLiteral("Loading \"another.png\", \"overlay.png\"… (Esc to stop)"));
        QVERIFY(busyCursorOver(form, "Image1"));

        gate.finish(QStringLiteral("/pictures/another.png"), {30, 30});
        QTRY_COMPARE(statusMessage(form), QStringLiteral("Loading \"overlay.png\"… (Esc to stop)"));
        QVERIFY(!busyCursorOver(form, "Image1"));
        gate.finish(QStringLiteral("/pictures/overlay.png"), {30, 30});
        QVERIFY(waitForPictureLoads(form));
        QCOMPARE(statusMessage(form), QString());
        QVERIFY(!busyCursorOver(form, "Image2"));
        QCOMPARE(answers.messages.size(), size_t(0));
    }

    // A loader that does not stop when asked: an abandoned load runs to its end, and what it
    // brings, a picture or an error, is dropped.
    void aNewerLoadWinsOverOlderOnesThatFinishLater()
    {
        GatedLoads gate;
        gate.honourAbandon = false;
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        start(form, gate);
        QSignalSpy ended(form.pictureLoads(), &PictureLoadController::loadEnded);

        form.LoadImage2(QStringLiteral("/pictures/oldest.png"));
        form.LoadImage2(QStringLiteral("/pictures/older.png"));
        form.LoadImage1(QStringLiteral("/pictures/base.png")); // the other box: not abandoned
        form.LoadImage2(QStringLiteral("/pictures/newest.png"));
        QTRY_COMPARE(gate.started(), 4);

        gate.finish(QStringLiteral("/pictures/newest.png"), {30, 30});
        QTRY_COMPARE(pictureSize(form, "Image2"), QSize(30, 30));
        gate.fail(QStringLiteral("/pictures/oldest.png"), QStringLiteral("a late error"));
        gate.finish(QStringLiteral("/pictures/older.png"), {99, 99});
        gate.finish(QStringLiteral("/pictures/base.png"), {50, 50});
        QVERIFY(waitForPictureLoads(form));
        QTRY_COMPARE(form.pictureLoads()->workerCount(), size_t(0));

        QCOMPARE(pictureSize(form, "Image2"), QSize(30, 30));
        QCOMPARE(child<QLabel>(form, "Label2")->text(), QStringLiteral("/pictures/newest.png"));
        QCOMPARE(pictureSize(form, "Image1"), QSize(50, 50));
        QCOMPARE(ended.count(), 2);
        QCOMPARE(answers.messages.size(), size_t(0));
    }

    // A picture or an error that comes back while a menu is open, such as the drop menu offering
    // the next file, waits until it has closed: an error box would take the menu away.
    void whatComesBackWhileAMenuIsOpenWaitsForIt()
    {
        GatedLoads gate;
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        start(form, gate);
        form.LoadImage2(QStringLiteral("/pictures/broken.png"));
        QMenu menu;
        menu.addAction(QStringLiteral("Load as Image #1"));
        menu.popup(form.mapToGlobal(QPoint(40, 40)));
        QTRY_VERIFY(QApplication::activePopupWidget());

        gate.fail(QStringLiteral("/pictures/broken.png"), QStringLiteral("it is broken"));
        QTRY_COMPARE(form.pictureLoads()->workerCount(), size_t(0)); // it is back
        QTest::qWait(100);
        QCOMPARE(answers.messages.size(), size_t(0));
        QVERIFY(form.pictureLoads()->loading());

        menu.close();
        QVERIFY(waitForPictureLoads(form));
        QCOMPARE(answers.messages.size(), size_t(1));
        QCOMPARE(answers.messages[0].text, QStringLiteral("it is broken."));
    }

    void escapeAbandonsEveryLoadAndKeepsThePictures()
    {
        GatedLoads gate;
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        start(form, gate);
        const QString label1 = child<QLabel>(form, "Label1")->text();

        // Escape with nothing loading is not taken from the rest of the window.
        QVERIFY(!child<QObject>(form, "AbandonLoads")->property("enabled").toBool());

        form.LoadImage1(QStringLiteral("/pictures/one.png"));
        form.LoadImage2(QStringLiteral("/pictures/two.png"));
        QTRY_VERIFY(!statusMessage(form).isEmpty());
        QTest::keyClick(child<QSlider>(form, "TrackBar1"), Qt::Key_Escape);
        QVERIFY(!form.pictureLoads()->loading());
        QCOMPARE(statusMessage(form), QString());
        QVERIFY(!busyCursorOver(form, "Image1"));
        QVERIFY(!busyCursorOver(form, "Image2"));
        // The loaders were told to stop, as a decoder process is ended, and their threads are gone.
        QTRY_COMPARE(gate.stopped(), 2);
        QTRY_COMPARE(form.pictureLoads()->workerCount(), size_t(0));
        QCOMPARE(pictureSize(form, "Image1"), QSize(715, 715));
        QCOMPARE(pictureSize(form, "Image2"), QSize(715, 715));
        QCOMPARE(child<QLabel>(form, "Label1")->text(), label1);
        QCOMPARE(answers.messages.size(), size_t(0)); // their "stopped" errors are dropped too

        // The next load is an ordinary one.
        form.LoadImage1(QStringLiteral("/pictures/three.png"));
        gate.finish(QStringLiteral("/pictures/three.png"), {33, 33});
        QVERIFY(waitForPictureLoads(form));
        QCOMPARE(pictureSize(form, "Image1"), QSize(33, 33));
    }

    void aWindowThatClosesLeavesNoLoadRunning()
    {
        GatedLoads gate;
        RecordingPrompts answers;
        {
            TAppForm form(offlineCheckConfig());
            start(form, gate);
            form.LoadImage1(QStringLiteral("/pictures/never.png"));
            QTRY_COMPARE(gate.started(), 1);
        }
        QCOMPARE(gate.stopped(), 1);
        QCOMPARE(answers.messages.size(), size_t(0));
    }

    // A picture that arrives while a video is being made is shown after it: every frame has the
    // pictures the export started with.
    void aPictureArrivingDuringAVideoExportWaitsForItsEnd()
    {
        GatedLoads gate;
        RecordingPrompts answers;
        QTemporaryDir folder;
        TAppForm form(offlineCheckConfig());
        start(form, gate);
        AppIdentity identity = appIdentity();
        identity.workFolder = folder.path() + QLatin1Char('/');
        setAppIdentity(identity);
        QImage small(64, 64, QImage::Format_RGB32);
        small.fill(Qt::darkBlue);
        form.setBasePicture(small);
        form.setOverlayPicture(small);

        form.LoadImage1(QStringLiteral("/pictures/during the export.png"));
        child<QSlider>(form, "TrackBar1")->setValue(240);
        QList<QSize> previews;
        connect(&form, &TAppForm::previewComposed, this, [&] {
            if (previews.isEmpty())
                gate.finish(QStringLiteral("/pictures/during the export.png"), {40, 40});
            previews.append(form.previewPicture().size());
            QTest::qWait(10); // time for the picture to come back while the frames are written
        });
        answers.saveAnswers = {folder.filePath(QStringLiteral("fade.mp4"))};
        form.ExporttoVideo1Click();
        QCOMPARE(child<QLabel>(form, "StatusPanel1")->text(), QStringLiteral("Complete"));
        QCOMPARE(previews.size(), 11);
        QCOMPARE(previews, QList<QSize>(11, QSize(64, 64)));

        QVERIFY(waitForPictureLoads(form));
        QCOMPARE(pictureSize(form, "Image1"), QSize(40, 40));
        QCOMPARE(child<QLabel>(form, "Label1")->text(), QStringLiteral("/pictures/during the export.png"));
        QCOMPARE(form.sliderPositions().transparency, 125);
        QCOMPARE(answers.messages.size(), size_t(0));
    }
};

ZENTROVA_GUI_TEST_MAIN(PictureLoadControllerTest)
#include "pictureloadcontroller_test.moc"
