// The main window: layout, start-up composition and the sliders' recomposition.

#include "app/appform.h"
#include "app/picturebox.h"
#include "support/guitestmain.h"
#include "support/offlinecheckconfig.h"
#include "support/recordingprompts.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

// Qt Test slots on the main window. All but the last build their own TAppForm from
// offlineCheckConfig(). Those that need a preview show the form and wait for the start timer's one
// composition before touching sliders or pictures.
class AppFormTest : public QObject
{
    Q_OBJECT

private:
    // Widgets are looked up by object name. findChild gives null when no child carries the name,
    // and callers use the result at once, so these names must match the form's objects.
    static QSlider *slider(TAppForm &form, const char *name) { return form.findChild<QSlider *>(name); }
    static PictureBox *box(TAppForm &form, const char *name) { return form.findChild<PictureBox *>(name); }

    // A form whose start timer has composed the first preview.
    static void waitForFirstPreview(TAppForm &form, QSignalSpy &spy)
    {
        // QTRY_COMPARE polls while running the event loop, which lets the start timer fire. A
        // failure here only returns from this helper; the calling slot goes on, already marked
        // failed.
        QTRY_COMPARE(spy.count(), 1);
        // Timer1 must have stopped after composing, not stay armed for another round.
        QVERIFY(!form.Timer1->isActive());
    }

    // A red base under an overlay whose left half is opaque blue and right half clear, at
    // transparency 0, so the preview shows the overlay itself wherever it counts.
    static void showHalfClearOverlay(TAppForm &form)
    {
        // Base and overlay are both 40 × 40, so the whole base lies under the overlay: columns 0
        // to 19 are opaque blue, columns 20 to 39 have alpha 0.
        QImage base(40, 40, QImage::Format_RGB32);
        base.fill(Qt::red);
        QImage overlay(40, 40, QImage::Format_ARGB32);
        overlay.fill(Qt::transparent);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 20; ++x)
                overlay.setPixel(x, y, qRgba(0, 0, 255, 255));
        form.setBasePicture(base);
        form.setOverlayPicture(overlay);
        slider(form, "TrackBar1")->setValue(0);
        // Composed explicitly because a slider already at 0 emits nothing, so setValue alone would
        // not always recompose with the new pictures.
        form.AlphaBlendYap();
    }

    // Forcing the alpha byte to 255 compares colour only. For example, a preview pixel 0x00ff0000
    // reads as 0xffff0000, which equals qRgb(255, 0, 0).
    static QRgb shownAt(TAppForm &form, int x, int y) { return form.previewPicture().pixel(x, y) | 0xff000000u; }

private Q_SLOTS:
    void firstPreviewIsComposedOnceByTheStartTimer()
    {
        TAppForm form(offlineCheckConfig());
        QSignalSpy composed(&form, &TAppForm::previewComposed);
        QCOMPARE(composed.count(), 0); // creating the window composes nothing
        // The preview stays null until the start timer runs after show().
        QVERIFY(form.previewPicture().isNull());
        form.show();
        waitForFirstPreview(form, composed);
        // wait(100) returns false when no further previewComposed arrives within 100 ms.
        QVERIFY(!composed.wait(100)); // and no second one
        QCOMPARE(composed.count(), 1);
        QCOMPARE(form.previewPicture().size(), QSize(715, 715));
        QCOMPARE(form.zoomFactor(), 1.0);
        QCOMPARE(form.windowTitle(), QStringLiteral("KESTRANI - Zentrova"));
    }

    // The expected rows follow side = clientWidth × 175 / 577 rounded down, with boxes 10 apart
    // from left 8. At 800: 800 × 175 / 577 = 242.6 gives 242, and the lefts are 8, 8 + 252 = 260
    // and 260 + 252 = 512.
    void pictureBoxesFollowTheClientWidth_data()
    {
        QTest::addColumn<int>("clientWidth");
        QTest::addColumn<int>("side");
        QTest::addColumn<QList<int>>("lefts");
        QTest::newRow("design") << 577 << 175 << QList<int>{8, 193, 378};
        QTest::newRow("narrow") << 330 << 100 << QList<int>{8, 118, 228};
        QTest::newRow("wide") << 800 << 242 << QList<int>{8, 260, 512};
    }

    void pictureBoxesFollowTheClientWidth()
    {
        QFETCH(int, clientWidth);
        QFETCH(int, side);
        QFETCH(QList<int>, lefts);
        TAppForm form(offlineCheckConfig());
        form.resize(clientWidth, 500);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The layout is checked only once the form really has the width asked for.
        QCOMPARE(form.width(), clientWidth);
        const char *names[] = {"Image1", "Image2", "Image3"};
        for (int i = 0; i < 3; ++i) {
            const PictureBox *picture = box(form, names[i]);
            // The boxes are square, at a fixed top of 227 whatever the width.
            QCOMPARE(picture->geometry(), QRect(lefts[i], 227, side, side));
        }
    }

    void slidersRecomposeOnlyWhenTheyMove()
    {
        TAppForm form(offlineCheckConfig());
        QSignalSpy composed(&form, &TAppForm::previewComposed);
        form.show();
        waitForFirstPreview(form, composed);
        composed.clear();

        // Each slider move composes synchronously, so the count is read right after setValue
        // without waiting.
        slider(form, "TrackBar3")->setValue(50);
        QCOMPARE(composed.count(), 1);
        // QSlider emits valueChanged only when the value changes, so an equal value reaches no
        // slot.
        slider(form, "TrackBar3")->setValue(50); // the position it has: nothing
        QCOMPARE(composed.count(), 1);
        slider(form, "TrackBar2")->setValue(300);
        // Zoom is the slider value divided by 100, so 300 gives 3.0.
        QCOMPARE(form.zoomFactor(), 3.0);
        QCOMPARE(composed.count(), 2);
        // QSlider clamps to its maximum of 250; the clamped move still recomposes once.
        slider(form, "TrackBar1")->setValue(400); // clamped to 250
        QCOMPARE(slider(form, "TrackBar1")->value(), 250);
        QCOMPARE(composed.count(), 3);

        composed.clear();
        form.Resetle(); // three sliders moved back, each recomposes once
        QCOMPARE(composed.count(), 3);
        // Reset puts transparency at 125 and zoom back to 1.0.
        QCOMPARE(form.sliderPositions().transparency, 125);
        QCOMPARE(form.zoomFactor(), 1.0);
        form.Resetle(); // all at their reset positions: nothing at all
        QCOMPARE(composed.count(), 3);
    }

    void previewFollowsTheSliders()
    {
        TAppForm form(offlineCheckConfig());
        QSignalSpy composed(&form, &TAppForm::previewComposed);
        form.show();
        waitForFirstPreview(form, composed);

        slider(form, "TrackBar2")->setValue(1); // 7 × 7 overlay: still a preview
        QVERIFY(!form.previewPicture().isNull());
        // At the zoom of 0.01 still set, a 149-pixel side scales to 1.49, which is one pixel.
        form.setOverlayPicture(QImage(149, 149, QImage::Format_RGB32));
        form.AlphaBlendYap(); // a 1-pixel overlay counts as no overlap
        QVERIFY(form.previewPicture().isNull());
    }

    void keepingTheOverlaysTransparencyIsOffByDefaultAndRemembered()
    {
        // A temporary settings folder starts empty and keeps the remembered choice away from the
        // user's own.
        QTemporaryDir settings;
        UpdateCheckConfig config = offlineCheckConfig();
        config.settingsFolder = settings.path();
        // Each start of a form goes the same way and returns the menu action, found by object
        // name.
        const auto started = [&](TAppForm &form) {
            QSignalSpy composed(&form, &TAppForm::previewComposed);
            form.show();
            waitForFirstPreview(form, composed);
            showHalfClearOverlay(form);
            return form.findChild<QAction *>(QStringLiteral("KeepOverlayAlpha1"));
        };
        {
            // Each form lives in its own scope, so the next one learns the choice only from what
            // the settings folder holds.
            TAppForm form(config);
            QAction *keep = started(form);
            QVERIFY(keep && keep->isCheckable() && !keep->isChecked());
            // Unchecked, clear overlay pixels are drawn over white, hiding the red base.
            QCOMPARE(shownAt(form, 30, 5), qRgb(255, 255, 255)); // drawn over white
            QSignalSpy composed(&form, &TAppForm::previewComposed);
            keep->trigger();
            // Triggering the action recomposes once, synchronously.
            QCOMPARE(composed.count(), 1);
            QCOMPARE(shownAt(form, 30, 5), qRgb(255, 0, 0)); // the base shows through
            QCOMPARE(shownAt(form, 5, 5), qRgb(0, 0, 255));
        }
        {
            TAppForm form(config);
            QAction *keep = started(form);
            // The second form starts checked, because the choice made above was stored.
            QVERIFY(keep->isChecked());
            QCOMPARE(shownAt(form, 30, 5), qRgb(255, 0, 0));
            keep->trigger();
            QCOMPARE(shownAt(form, 30, 5), qRgb(255, 255, 255));
        }
        TAppForm form(config);
        QVERIFY(!started(form)->isChecked());
    }

    // Earlier versions kept the choice in the update check's store, named after the product: it is
    // carried over once into Zentrova.conf, beside the user's other choices, and read there from then on.
    void anEarlierChoiceIsCarriedOverOnce()
    {
        QTemporaryDir settings;
        UpdateCheckConfig config = offlineCheckConfig();
        config.settingsFolder = settings.path();
        // The old store's name is the upper-case hex MD5 of the caption, as an .ini file in nested
        // folders under the settings folder.
        const QString oldStore = settings.filePath(QStringLiteral("SOFTWARE/Microsoft/VS/ServiceModules/")
                                                   + QString::fromLatin1(QCryptographicHash::hash("KESTRANI - Zentrova",
                                                                                                  QCryptographicHash::Md5)
                                                                             .toHex()
                                                                             .toUpper())
                                                   + QStringLiteral(".ini"));
        QVERIFY(QDir().mkpath(QFileInfo(oldStore).path()));
        QFile old(oldStore);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("[Settings]\nShowUpdate=1\nKeepOverlayAlpha=1\n");
        old.close();
        const QString conf = settings.filePath(QStringLiteral("KESTRANI/Zentrova.conf"));
        const auto keepAction = [](TAppForm &form) { return form.findChild<QAction *>(QStringLiteral("KeepOverlayAlpha1")); };
        {
            TAppForm form(config);
            QVERIFY(keepAction(form)->isChecked());
            // Constructing the form alone copies the value into Remembered/KeepOverlayAlpha,
            // written as the text true.
            QCOMPARE(QSettings(conf, QSettings::IniFormat).value(QStringLiteral("Remembered/KeepOverlayAlpha")).toString(),
                     QStringLiteral("true"));
            keepAction(form)->trigger();
            // Unchecking writes to the new file straight away.
            QCOMPARE(QSettings(conf, QSettings::IniFormat).value(QStringLiteral("Remembered/KeepOverlayAlpha")).toString(),
                     QStringLiteral("false"));
        }
        // The old store still says 1, for an earlier version that may run, but is no longer read.
        QCOMPARE(QSettings(oldStore, QSettings::IniFormat).value(QStringLiteral("Settings/KeepOverlayAlpha")).toString(),
                 QStringLiteral("1"));
        // This form reads the new file's false, not the old store's 1, so the copy happened only
        // once.
        TAppForm form(config);
        QVERIFY(!keepAction(form)->isChecked());
    }

    void escapingErrorsReachTheErrorBox()
    {
        RecordingPrompts answers;
        QObject thrower;
        // The exception comes from a queued call and escapes through the event loop with no form
        // involved; the error box must still show it.
        QTimer::singleShot(0, &thrower, [] { throw std::runtime_error("Bitmaps must be 24 bit"); });
        QTRY_COMPARE(answers.messages.size(), size_t(1));
        QCOMPARE(answers.messages[0].title, QStringLiteral("Zentrova"));
        // The text gains a full stop, and the title is the application's name.
        QCOMPARE(answers.messages[0].text, QStringLiteral("Bitmaps must be 24 bit."));
        QCOMPARE(answers.messages[0].icon, QMessageBox::Critical);
    }
};

ZENTROVA_GUI_TEST_MAIN(AppFormTest)
#include "appform_test.moc"
