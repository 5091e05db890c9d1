// Placing the overlay on the preview by hand: a drag moves it in whole-percent steps of the X and
// Y sliders, the arrow keys nudge it, Ctrl + wheel zooms it, and the preview follows each time.

#include "app/appform.h"
#include "app/picturebox.h"
#include "support/guitestmain.h"
#include "support/offlinecheckconfig.h"
#include "support/recordingprompts.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

class PreviewPlacementTest : public QObject
{
    Q_OBJECT

private:
    static QSlider *slider(TAppForm &form, const char *name) { return form.findChild<QSlider *>(name); }
    static PictureBox *preview(TAppForm &form) { return form.findChild<PictureBox *>(QStringLiteral("Image3")); }

    // A red 600 × 300 base under a blue 60 × 60 overlay at transparency 0, in a window 990 wide, whose
    // boxes are then 300 pixels square: the base shows 300 × 150, one pixel on the screen for two
    // of the base, and one percent of its width is 3 pixels on the screen.
    static void start(TAppForm &form)
    {
        QSignalSpy composed(&form, &TAppForm::previewComposed);
        form.resize(990, 600);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY(composed.count() >= 1);
        QCOMPARE(preview(form)->size(), QSize(300, 300));
        QImage base(600, 300, QImage::Format_RGB32);
        base.fill(Qt::red);
        QImage overlay(60, 60, QImage::Format_RGB32);
        overlay.fill(Qt::blue);
        form.setBasePicture(base);
        form.setOverlayPicture(overlay);
        slider(form, "TrackBar1")->setValue(0);
        form.AlphaBlendYap();
    }

    static void mouse(QWidget *widget, QEvent::Type type, QPoint at, Qt::MouseButtons held)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    }

    static void wheel(QWidget *widget, int angle, Qt::KeyboardModifiers modifiers)
    {
        const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
        QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(widget, &event);
    }

    static bool isBlue(const QImage &image, int x, int y) { return (image.pixel(x, y) & 0xffffff) == 0x0000ff; }

private Q_SLOTS:
    void aDragMovesTheOverlayInWholePercentSteps()
    {
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        start(form);
        PictureBox *box = preview(form);
        QCOMPARE(box->cursor().shape(), Qt::SizeAllCursor);
        QVERIFY(isBlue(form.previewPicture(), 0, 0));

        struct Step {
            QPoint to; // from the press at (10, 10)
            int x, y;
        };
        // 60 pixels are 20 % of the width and 40 % of the height; 61 is 20.3 % and stays there, 62 is
        // 20.7 % and goes on to 21; a drag past the edges stops at the sliders' ends.
        const Step steps[] = {{{70, 70}, 20, 40}, {{71, 10}, 20, 0}, {{72, 10}, 21, 0}, {{-50, -50}, 0, 0},
                              {{600, 400}, 99, 99}, {{70, 70}, 20, 40}};
        mouse(box, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
        for (const Step &step : steps) {
            mouse(box, QEvent::MouseMove, step.to, Qt::LeftButton);
            QCOMPARE(slider(form, "TrackBar3")->value(), step.x);
            QCOMPARE(slider(form, "TrackBar4")->value(), step.y);
        }
        mouse(box, QEvent::MouseButtonRelease, {70, 70}, Qt::NoButton);

        // X 20 % and Y 40 % of 600 × 300: the overlay's corner is at (120, 120) of the base.
        const QImage shown = form.previewPicture();
        QVERIFY(isBlue(shown, 120, 120));
        QVERIFY(isBlue(shown, 179, 179));
        QVERIFY(!isBlue(shown, 119, 120));
        QVERIFY(!isBlue(shown, 120, 119));
        QVERIFY(!isBlue(shown, 0, 0));

        // Once released, moving the mouse moves nothing; a new drag starts from where the overlay is.
        mouse(box, QEvent::MouseMove, {200, 200}, Qt::NoButton);
        QCOMPARE(slider(form, "TrackBar3")->value(), 20);
        mouse(box, QEvent::MouseButtonPress, {200, 200}, Qt::LeftButton);
        mouse(box, QEvent::MouseMove, {197, 200}, Qt::LeftButton);
        mouse(box, QEvent::MouseButtonRelease, {197, 200}, Qt::NoButton);
        QCOMPARE(slider(form, "TrackBar3")->value(), 19);
        QCOMPARE(slider(form, "TrackBar4")->value(), 40);
    }

    void arrowKeysNudgeAndCtrlWheelZooms()
    {
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        start(form);
        PictureBox *box = preview(form);
        QSignalSpy composed(&form, &TAppForm::previewComposed);

        // The keys go to the preview once it has been clicked.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QVERIFY(!box->hasFocus());
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTRY_VERIFY(box->hasFocus());
        QTest::keyClick(box, Qt::Key_Left); // already at 0
        QTest::keyClick(box, Qt::Key_Right);
        QTest::keyClick(box, Qt::Key_Right);
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(slider(form, "TrackBar3")->value(), 2);
        QCOMPARE(slider(form, "TrackBar4")->value(), 1);
        QCOMPARE(composed.count(), 5);
        // 2 % of 600 and 1 % of 300.
        QVERIFY(isBlue(form.previewPicture(), 12, 3));
        QVERIFY(!isBlue(form.previewPicture(), 11, 3));
        QVERIFY(!isBlue(form.previewPicture(), 12, 2));

        // A notch with Ctrl is one page of the zoom slider; finer wheels add up; without Ctrl the
        // wheel leaves the zoom alone. The overlay keeps its place.
        wheel(box, 120, Qt::ControlModifier);
        QCOMPARE(slider(form, "TrackBar2")->value(), 110);
        wheel(box, -60, Qt::ControlModifier);
        QCOMPARE(slider(form, "TrackBar2")->value(), 110);
        wheel(box, -60, Qt::ControlModifier);
        wheel(box, -240, Qt::ControlModifier);
        QCOMPARE(slider(form, "TrackBar2")->value(), 80);
        wheel(box, 120, Qt::NoModifier);
        QCOMPARE(slider(form, "TrackBar2")->value(), 80);
        QCOMPARE(slider(form, "TrackBar3")->value(), 2);
        QCOMPARE(slider(form, "TrackBar4")->value(), 1);
        // The 60-pixel overlay at 80 % is 48 pixels, from (12, 3).
        QVERIFY(isBlue(form.previewPicture(), 59, 50));
        QVERIFY(!isBlue(form.previewPicture(), 60, 50));
        QVERIFY(!isBlue(form.previewPicture(), 59, 51));
    }
};

ZENTROVA_GUI_TEST_MAIN(PreviewPlacementTest)
#include "previewplacement_test.moc"
