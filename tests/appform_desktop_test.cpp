// The main window as a desktop program: pictures named on the command line, keyboard shortcuts,
// mnemonics, buddies and accessible names, slider value tips, the status panel, and the choices it remembers between runs
// (settings in a folder of the test's own).

#include "app/appform.h"
#include "app/picturebox.h"
#include "app/startuppictures.h"
#include "buildconfig.h"
#include "compositing/graphicsaver.h"
#include "support/guitestmain.h"
#include "support/offlinecheckconfig.h"
#include "support/pictureloads.h"
#include "support/recordingprompts.h"
#include "support/testfiles.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QSet>
#include <QTest>
#include <QToolTip>

#include <memory>

// Checks the main window as a desktop program: pictures named at start, keyboard shortcuts,
// mnemonics, buddies, accessible names, slider tips, the status panel and settings kept between
// runs. Each test builds its TAppForm through window(), which points the settings at a temporary
// folder made by that test, so remembered choices do not carry between tests;
// choicesSurviveARestart builds two windows on one folder to show that they carry between runs.
// Data-driven tests pair a _data function of rows with a test that fetches each row. Pictures go
// into one temporary folder kept by the test object, and RecordingPrompts answers dialogs where a
// test needs it.
class AppFormDesktopTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir pictures;

    QString picture(const QString &name, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = pictures.filePath(name);
        writeTestImage(image, path);
        return path;
    }

    // A window whose settings live in settingsFolder, as a fresh run of the program would find them.
    static std::unique_ptr<TAppForm> window(const QTemporaryDir &settingsFolder)
    {
        UpdateCheckConfig config = offlineCheckConfig();
        config.settingsFolder = settingsFolder.path();
        return std::make_unique<TAppForm>(config);
    }

    static void start(TAppForm &form)
    {
        QSignalSpy composed(&form, &TAppForm::previewComposed);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // At least one compose, not exactly one, since startup pictures may compose again before
        // the check.
        QTRY_VERIFY(composed.count() >= 1);
    }

    template <typename T> static T *child(const QObject &form, const char *name)
    {
        T *found = form.findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

private Q_SLOTS:
    void commandLinePicturesLoadAsImage1AndImage2_data()
    {
        QTest::addColumn<bool>("baseReadable");
        QTest::newRow("both load") << true;
        QTest::newRow("a bad base is reported and the overlay still loads") << false;
    }

    void commandLinePicturesLoadAsImage1AndImage2()
    {
        QFETCH(bool, baseReadable);
        // The unreadable case names a .xyz path that is never written; it is refused by its
        // extension.
        const QString base = baseReadable ? picture(QStringLiteral("base.png"), {60, 40}) : pictures.filePath("base.xyz");
        const QString overlay = picture(QStringLiteral("overlay.bmp"), {20, 10});
        RecordingPrompts answers;
        QTemporaryDir settings;
        auto form = window(settings);
        // The startup pictures are handed over before the window is shown.
        LoadStartupPictures(*form, {base, overlay});
        start(*form);

        // The overlay label is awaited first because it must load even when the base fails.
        QTRY_COMPARE(child<QLabel>(*form, "Label2")->text(), overlay);
        QVERIFY(waitForPictureLoads(*form));
        if (baseReadable) {
            QCOMPARE(child<QLabel>(*form, "Label1")->text(), base);
            QCOMPARE(form->previewPicture().size(), QSize(60, 40));
            QVERIFY(answers.messages.empty());
        } else {
            // A failed base leaves Label1 showing [None].
            QCOMPARE(child<QLabel>(*form, "Label1")->text(), QStringLiteral("[None]"));
            QCOMPARE(answers.messages.size(), size_t(1));
            QCOMPARE(answers.messages[0].text, QStringLiteral("Unknown picture file extension (.xyz)"));
            QCOMPARE(answers.messages[0].icon, QMessageBox::Critical);
        }
    }

    void shortcutsTriggerTheirCommands_data()
    {
        QTest::addColumn<QKeySequence>("key");
        // Row values: open1 and open2 expect an open dialog for Image1 or Image2, image and video
        // a save dialog with that default suffix.
        QTest::addColumn<QString>("dialog"); // "open1", "open2", "image", "video"
        QTest::newRow("open Image #1") << QKeySequence(QKeySequence::Open) << "open1";
        QTest::newRow("open Image #2") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O) << "open2";
        QTest::newRow("export picture") << QKeySequence(QKeySequence::Save) << "image";
        QTest::newRow("export video") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S) << "video";
    }

    void shortcutsTriggerTheirCommands()
    {
        QFETCH(QKeySequence, key);
        QFETCH(QString, dialog);
        const QString loaded = picture(QStringLiteral("shortcut.png"), {30, 30});
        RecordingPrompts answers;
        answers.openAnswers = {loaded};
        QTemporaryDir settings;
        auto form = window(settings);
        start(*form);
        // The window must be active for its shortcuts to receive the key sequence.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));

        QTest::keySequence(form.get(), key);
        if (dialog.startsWith(QLatin1String("open"))) {
            QCOMPARE(answers.openRequests.size(), size_t(1));
            QVERIFY(waitForPictureLoads(*form));
            QCOMPARE(child<QLabel>(*form, dialog == QLatin1String("open1") ? "Label1" : "Label2")->text(), loaded);
        } else {
            QCOMPARE(answers.saveRequests.size(), size_t(1));
            // The picture export defaults to png, the video export to mp4.
            QCOMPARE(answers.saveRequests[0].defaultSuffix, dialog == QLatin1String("image") ? "png" : "mp4");
        }
    }

    void quitAndHelpHaveTheirStandardKeys()
    {
        QTemporaryDir settings;
        auto form = window(settings);
        QCOMPARE(child<QAction>(*form, "Exit1")->shortcut(), QKeySequence(QKeySequence::Quit));
        QCOMPARE(child<QAction>(*form, "Help2")->shortcut(), QKeySequence(Qt::Key_F1));
        // Quit's shortcut is also shown in context menus.
        QVERIFY(child<QAction>(*form, "Exit1")->isShortcutVisibleInContextMenu());
    }

    void everyControlHasANameAndEverySliderItsLabel()
    {
        QTemporaryDir settings;
        auto form = window(settings);
        const QList<QWidget *> widgets = form->findChildren<QWidget *>();
        for (QWidget *widget : widgets) {
            // Only buttons, sliders, picture boxes and plain text edits count as controls that
            // need an accessible name.
            const bool control = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QAbstractSlider *>(widget)
                                 || qobject_cast<PictureBox *>(widget) || qobject_cast<QPlainTextEdit *>(widget);
            // Qt's own parts (scroll bars, the menu bar's overflow button) have names of Qt's.
            const bool ours = !widget->objectName().isEmpty() && !widget->objectName().startsWith(QLatin1String("qt_"));
            // Unnamed widgets and Qt's own are skipped; every other control must carry an
            // accessible name.
            if (control)
                QVERIFY2(!ours || !widget->accessibleName().isEmpty(), qPrintable(widget->objectName()));
        }

        start(*form);
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // A slider reached by its label's Alt key, or by Tab, shows where it stands at once.
        const struct {
            const char *label;
            const char *slider;
            Qt::Key mnemonic;
            const char *tip;
        } captions[] = {{"Label4", "TrackBar1", Qt::Key_T, "Transparency: 125"},
                        {"Label5", "TrackBar2", Qt::Key_Z, "Zoom: 100 %"},
                        {"Label6", "TrackBar3", Qt::Key_X, "X: 0 %"},
                        {"Label7", "TrackBar4", Qt::Key_Y, "Y: 0 %"}};
        for (const auto &caption : captions) {
            auto *slider = child<QSlider>(*form, caption.slider);
            QCOMPARE(child<QLabel>(*form, caption.label)->buddy(), slider);
            // Hiding any tip first means the visible tip below must come from this focus change.
            QToolTip::hideText();
            QTest::keyClick(form.get(), caption.mnemonic, Qt::AltModifier);
            QTRY_COMPARE(QApplication::focusWidget(), slider);
            QTRY_VERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), QString::fromLatin1(caption.tip));
        }
        // Tab from Transparency must move to Zoom and show its tip as well.
        child<QSlider>(*form, "TrackBar1")->setFocus();
        QToolTip::hideText();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), child<QSlider>(*form, "TrackBar2"));
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("Zoom: 100 %"));
    }

    // Every entry of every menu has its Alt letter, none taken twice in one menu.
    void everyMenuEntryHasItsOwnMnemonic()
    {
        QTemporaryDir settings;
        auto form = window(settings);
        // Checks the File and Help menus and the popup menu.
        for (const char *name : {"File1", "Help1", "PopupMenu1"}) {
            QSet<QChar> letters;
            for (QAction *action : child<QMenu>(*form, name)->actions()) {
                if (action->isSeparator())
                    continue;
                const QString text = action->text();
                // The Alt letter is the character after the first ampersand; a missing ampersand,
                // or one at the end, fails the check.
                const qsizetype at = text.indexOf(QLatin1Char('&'));
                QVERIFY2(at >= 0 && at + 1 < text.size(), qPrintable(name + QStringLiteral(": ") + text));
                // Lower-cased so that A and a count as the same letter.
                const QChar letter = text.at(at + 1).toLower();
                QVERIFY2(!letters.contains(letter), qPrintable(name + QStringLiteral(": ") + text));
                letters.insert(letter);
            }
        }
    }

    void slidersShowTheirValueAsATip_data()
    {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("tip");
        QTest::newRow("transparency") << "TrackBar1" << 90 << "Transparency: 90";
        QTest::newRow("zoom") << "TrackBar2" << 125 << "Zoom: 125 %";
        QTest::newRow("x") << "TrackBar3" << 30 << "X: 30 %";
        QTest::newRow("y") << "TrackBar4" << 99 << "Y: 99 %";
    }

    void slidersShowTheirValueAsATip()
    {
        QFETCH(QString, slider);
        QFETCH(int, value);
        QFETCH(QString, tip);
        QTemporaryDir settings;
        auto form = window(settings);
        // A missing slider stops the run in child, so the name from the row must match a real
        // control.
        auto *control = child<QSlider>(*form, qPrintable(slider));
        control->setValue(value);
        QCOMPARE(control->toolTip(), tip);
    }

    void choicesSurviveARestart()
    {
        const QString base = picture(QStringLiteral("remembered.png"), {40, 40});
        const QString exported = pictures.filePath("blend.bmp");
        QTemporaryDir settings;
        RecordingPrompts answers;
        // A position and size the second window must come back with.
        const QRect placed(120, 90, 700, 520);
        {
            auto first = window(settings);
            start(*first);
            first->LoadImage1(base);
            QVERIFY(waitForPictureLoads(*first));
            answers.saveAnswers = {exported};
            // The first export of a fresh run offers no starting path.
            first->ExporttoImage1Click();
            QVERIFY(QFile::exists(exported));
            QVERIFY(answers.saveRequests[0].initialPath.isEmpty());
            // A second export in the same run offers the name just used.
            first->ExporttoImage1Click();
            QCOMPARE(answers.saveRequests[1].initialPath, exported);
            first->setGeometry(placed);
            QTRY_COMPARE(first->geometry(), placed);
            // The first window is closed here and destroyed at the end of the block, before the
            // second window reads the same settings folder.
            first->close();
        }

        auto second = window(settings);
        // The geometry is restored when the window is built, before it is shown.
        QCOMPARE(second->geometry(), placed);
        start(*second);
        second->BitBtn2Click();
        // The open dialog now starts in the folder of the picture loaded in the earlier run.
        QCOMPARE(answers.openRequests.back().initialPath, pictures.path());
        second->ExporttoImage1Click();
        // The export offers the file name the earlier run exported to.
        QCOMPARE(answers.saveRequests.back().initialPath, exported);
    }

    void firstStartIsCentredOnTheScreen()
    {
        QTemporaryDir settings;
        auto form = window(settings);
        start(*form);
        const QPoint screenCentre = form->screen()->availableGeometry().center();
        const QPoint offset = form->frameGeometry().center() - screenCentre;
        // Halving odd sizes may leave the centres a pixel or two apart.
        QVERIFY2(qAbs(offset.x()) <= 2 && qAbs(offset.y()) <= 2,
                 qPrintable(QStringLiteral("window centre is off by %1,%2").arg(offset.x()).arg(offset.y())));
    }

    // At least 50 pixels wide, and never cutting a text short.
    void statusPanelGrowsToFitItsText()
    {
        QTemporaryDir settings;
        auto form = window(settings);
        start(*form);
        auto *panel = child<QLabel>(*form, "StatusPanel1");
        QCOMPARE(panel->width(), 50);
        // The empty text last lets the panel shrink back to its 50-pixel minimum.
        for (const char *text : {"Processing...", "Cancelled", "Complete", "Error", ""}) {
            form->setStatusText(QString::fromLatin1(text));
            const int needed = panel->fontMetrics().horizontalAdvance(QString::fromLatin1(text));
            QTRY_VERIFY2(panel->contentsRect().width() >= needed && panel->width() >= 50,
                         qPrintable(QStringLiteral("%1: %2 pixels for %3").arg(text).arg(panel->contentsRect().width()).arg(needed)));
        }
        QTRY_COMPARE(panel->width(), 50);
    }

    // zentrova a.png b.png c.png, as a desktop starts it for three dropped files.
    void filesPastTheSecondAreNamedInTheStatusLine()
    {
        const QString base = picture(QStringLiteral("first.png"), {30, 20});
        const QString overlay = picture(QStringLiteral("second.png"), {10, 10});
        QTemporaryDir settings;
        auto form = window(settings);
        // The files past the second are passed separately; one is a full path and one a bare name,
        // and both appear by file name only.
        LoadStartupPictures(*form, {base, overlay}, {pictures.filePath("third.png"), QStringLiteral("fourth file.jpg")});
        start(*form);
        QTRY_COMPARE(child<QLabel>(*form, "Label2")->text(), overlay);
        QCOMPARE(child<QLabel>(*form, "Label1")->text(), base);
        auto *panel = child<QLabel>(*form, "StatusPanel1");
        QCOMPARE(panel->text(), QStringLiteral("Only two pictures load at a time; not loaded: third.png, fourth file.jpg"));
        // The panel widens enough to show the whole list.
        QTRY_VERIFY(panel->contentsRect().width() >= panel->fontMetrics().horizontalAdvance(panel->text()));
    }

    // The update entry in the Help menu and the running check timer both follow
    // BuildConfig::UpdateCheck.
    void updateEntryFollowsTheBuild()
    {
        QTemporaryDir settings;
        auto form = window(settings);
        auto *help = child<QMenu>(*form, "Help1");
        const bool listed = help->actions().contains(child<QAction>(*form, "UpdateNotifications1"));
        QCOMPARE(listed, BuildConfig::UpdateCheck);
        QCOMPARE(form->TimerChecker->isActive(), BuildConfig::UpdateCheck);
    }
};

ZENTROVA_GUI_TEST_MAIN(AppFormDesktopTest)
#include "appform_desktop_test.moc"
