// The feedback window against a local HTTPS service: what it sends, when it refuses to send,
// how it reports the reply, and how it closes.

#include "app/appform.h"
#include "base/identity.h"
#include "base/translate.h"
#include "online/windows/feedbackform.h"
#include "support/guitestmain.h"
#include "support/localwebservice.h"
#include "support/offlinecheckconfig.h"
#include "support/productidentity.h"
#include "support/recordingprompts.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <memory>

using Form = QList<QPair<QString, QString>>;
// Registers Form as a metatype so it can serve as a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(Form)

namespace {

// The path the local service answers on and the form posts to.
const QString feedbackPath = QStringLiteral("/php/feedback.php");
// The message shown for every failed post, with carriage returns as its line breaks, like the
// success message.
const QString failureText = QStringLiteral("Something went wrong. Your feedback could not be delivered.\r\r"
                                           "Please try again later.");

} // namespace

// Each test opens a fresh feedback window against a local HTTPS service created in init; cleanup
// frees the window if it is still alive and resets the service and the recorded prompts.
class FeedbackFormTest : public QObject
{
    Q_OBJECT

private:
    // Replaced before each test, so replies and received requests never carry over between tests.
    std::unique_ptr<LocalWebService> service;
    // The message boxes and beeps the tests check are read from here.
    std::unique_ptr<RecordingPrompts> answers;
    // A guarded pointer: it becomes null when the window deletes itself after closing, which the
    // QTRY_VERIFY(form.isNull()) checks wait for.
    QPointer<TFeedbackForm> form;

    // Looks a control up by object name; qFatal ends the run at once, so a renamed control gives a
    // clear message instead of a null dereference.
    template<typename T>
    T *control(const char *name) const
    {
        T *found = form->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("The feedback window has no control named %s", name);
        return found;
    }
    QLabel *panel(const char *name) const { return control<QLabel>(name); }
    QPlainTextEdit *memo() const { return control<QPlainTextEdit>("Memo1"); }
    QLineEdit *email() const { return control<QLineEdit>("Edit1"); }
    QPushButton *send() const { return control<QPushButton>("BitBtn1"); }

    // The window is created on the heap with the local service's address and its certificate
    // authority file; it frees itself once closed, otherwise cleanup deletes it.
    void openForm()
    {
        form = new TFeedbackForm({service->url(feedbackPath), service->authorityFile()});
        form->show();
    }
    // Clicks "L" (like) and "D" (dislike) in order; "r" makes the next one a right-button press;
    // "l" and "d" choose by keyboard (Alt+L, Alt+D).
    void clickChoices(const QString &clicks)
    {
        // Each press is left-button unless the character just before it was r.
        Qt::MouseButton button = Qt::LeftButton;
        for (QChar click : clicks) {
            if (click == QLatin1Char('r')) {
                button = Qt::RightButton;
                continue;
            }
            // Keyboard choices need the window active, or the Alt shortcut would reach nothing.
            if (click.isLower()) {
                form->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(form));
                QTest::keyClick(form, click == QLatin1Char('l') ? Qt::Key_L : Qt::Key_D, Qt::AltModifier);
                continue;
            }
            // Any upper-case letter other than L presses the dislike panel.
            QTest::mousePress(panel(click == QLatin1Char('L') ? "Panel4" : "Panel5"), button);
            // The right button applies to one press only.
            button = Qt::LeftButton;
        }
    }
    // A chosen panel takes a background other than the window's button colour, so a colour
    // mismatch means chosen.
    bool chosen(const char *name) const
    {
        return panel(name)->palette().color(QPalette::Window) != form->palette().color(QPalette::Button);
    }

private Q_SLOTS:
    // The product identity is set once, before any window reads it.
    void initTestCase() { setAppIdentity(productIdentity()); }

    void init()
    {
        answers = std::make_unique<RecordingPrompts>();
        service = std::make_unique<LocalWebService>();
        // By default the service answers a plain OK, which counts as delivered.
        service->setReply(feedbackPath, {200, "OK"});
    }

    void cleanup()
    {
        // Deleting a null QPointer does nothing, so windows that already freed themselves are
        // skipped.
        delete form;
        // An empty table undoes any translation a test set, so later windows show the original
        // captions.
        setTranslationTable(QString(), {});
        answers.reset();
        service.reset();
    }

    // The window opens at a fixed size with the memo focused and neither choice panel selected.
    void opensWithItsCaptionSizeAndFocus()
    {
        openForm();
        QCOMPARE(form->windowTitle(), QStringLiteral("Zentrova feedback"));
        QCOMPARE(form->size(), QSize(525, 326));
        QCOMPARE(form->focusWidget(), memo());
        QCOMPARE(panel("Panel4")->text(), QStringLiteral("I like it!"));
        QCOMPARE(panel("Panel5")->text(), QStringLiteral("I dislike it!"));
        QCOMPARE(send()->text(), QStringLiteral("Send"));
        QCOMPARE(control<QLabel>("Image1")->pixmap().size(), QSize(32, 32));
        QCOMPARE(control<QLabel>("Image2")->pixmap().size(), QSize(32, 32));
        QVERIFY(!chosen("Panel4") && !chosen("Panel5"));
        QCOMPARE(panel("Panel4")->frameShadow(), QFrame::Raised);
    }

    // Clicking a chosen panel clears it, clicking the other panel moves the choice there, and a
    // right-button press changes nothing.
    void choicePanelsToggle_data()
    {
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<bool>("like");
        QTest::addColumn<bool>("dislike");
        QTest::newRow("like") << "L" << true << false;
        QTest::newRow("like twice") << "LL" << false << false;
        QTest::newRow("like then dislike") << "LD" << false << true;
        QTest::newRow("dislike then like") << "DL" << true << false;
        QTest::newRow("dislike twice") << "DD" << false << false;
        QTest::newRow("right button ignored") << "rLrD" << false << false;
        QTest::newRow("right button keeps a choice") << "LrL" << true << false;
        QTest::newRow("keyboard like") << "l" << true << false;
        QTest::newRow("keyboard like then dislike") << "ld" << false << true;
        // Keyboard and mouse share one state: Alt+L chooses like, and the mouse press on the same
        // panel clears it again.
        QTest::newRow("keyboard then mouse on the same panel") << "lL" << false << false;
    }

    void choicePanelsToggle()
    {
        QFETCH(QString, clicks);
        QFETCH(bool, like);
        QFETCH(bool, dislike);
        openForm();
        clickChoices(clicks);
        QCOMPARE(chosen("Panel4"), like);
        QCOMPARE(chosen("Panel5"), dislike);
        for (const char *name : {"Panel4", "Panel5"}) {
            const bool on = chosen(name);
            // A chosen panel looks pressed in with highlighted text; an unchosen one stays raised
            // with normal text.
            QCOMPARE(panel(name)->frameShadow(), on ? QFrame::Sunken : QFrame::Raised);
            QCOMPARE(panel(name)->palette().color(QPalette::WindowText),
                     form->palette().color(on ? QPalette::HighlightedText : QPalette::WindowText));
        }
    }

    // Clicking either picture acts like clicking its panel, and choosing dislike clears like.
    void pictureClicksToggleTheirPanel()
    {
        openForm();
        QTest::mousePress(control<QLabel>("Image1"), Qt::LeftButton);
        QVERIFY(chosen("Panel4"));
        QTest::mousePress(control<QLabel>("Image2"), Qt::LeftButton);
        QVERIFY(!chosen("Panel4") && chosen("Panel5"));
    }

    void sendsTheFeedbackLines_data()
    {
        QTest::addColumn<QStringList>("translation");
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("address");
        QTest::addColumn<Form>("expected");
        // Every post starts with the same three fields; the feedback field joins the chosen
        // caption and the trimmed memo with a carriage return, and email appears only for a
        // non-blank address.
        const Form head{{"cmd", "feedback"}, {"appname", "KESTRANI - Zentrova"}, {"version", "2.2"}};
        QTest::newRow("like, no address")
            << QStringList() << "L" << "Great tool" << "" << (head + Form{{"feedback", "I like it!\rGreat tool"}});
        // Leading and trailing blanks and line breaks go, but the line break inside the memo
        // stays.
        QTest::newRow("dislike, trimmed address")
            << QStringList() << "D" << "\n  Too slow.\nSecond line \t\n" << "  a@b.c  "
            << (head + Form{{"feedback", "I dislike it!\rToo slow.\nSecond line"}, {"email", "a@b.c"}});
        QTest::newRow("no choice, blank address")
            << QStringList() << "" << "Just text" << "   " << (head + Form{{"feedback", "Just text"}});
        // A translation entry makes the caption read as the original with the translation in
        // parentheses.
        QTest::newRow("translated like caption")
            << QStringList{QStringLiteral("{I like it!}Gefällt mir!")} << "L" << "B" << "x@y.example"
            << (head + Form{{"feedback", QStringLiteral("I like it! (Gefällt mir!)\rB")}, {"email", "x@y.example"}});
    }

    void sendsTheFeedbackLines()
    {
        QFETCH(QStringList, translation);
        QFETCH(QString, clicks);
        QFETCH(QString, body);
        QFETCH(QString, address);
        QFETCH(Form, expected);
        if (!translation.isEmpty())
            setTranslationTable(QStringLiteral("de"), translation);
        openForm();
        clickChoices(clicks);
        memo()->setPlainText(body);
        email()->setText(address);

        QTest::mouseClick(send(), Qt::LeftButton);

        // Exactly one request reaches the service, and a success message follows it.
        const QList<ReceivedRequest> received = service->received();
        QCOMPARE(received.size(), 1);
        QCOMPARE(received[0].path, feedbackPath);
        QCOMPARE(received[0].form, expected);
        QCOMPARE(answers->messages.size(), size_t(1));
        QCOMPARE(answers->messages[0].icon, QMessageBox::Information);
        QCOMPARE(answers->messages[0].title, QStringLiteral("Success"));
        QCOMPARE(answers->messages[0].text, QStringLiteral("Your feedback is received.\r\rThank you!"));
        // QTRY_VERIFY keeps processing events until the deferred delete has run.
        QTRY_VERIFY(form.isNull()); // closed and freed
    }

    void blankMemoBeepsAndSendsNothing()
    {
        openForm();
        clickChoices(QStringLiteral("L"));
        memo()->setPlainText(QStringLiteral("  \n\n \t \n "));
        email()->setText(QStringLiteral("a@b.c"));
        // Send is focused first, so the check below shows focus moving back to the memo.
        send()->setFocus();

        // A memo of only whitespace counts as blank: one beep, no message and no request.
        send()->click();

        QCOMPARE(answers->beeps, 1);
        QVERIFY(answers->messages.empty());
        QVERIFY(service->received().isEmpty());
        QCOMPARE(form->focusWidget(), memo());
        QVERIFY(form->isVisible());
    }

    void invalidAddressIsReportedAndNothingSent()
    {
        openForm();
        memo()->setPlainText(QStringLiteral("Text"));
        // The inner space makes the address invalid even after the outer blanks are trimmed; focus
        // moves to the e-mail box and there is no beep.
        email()->setText(QStringLiteral(" a b@c.d "));

        send()->click();

        QCOMPARE(answers->messages.size(), size_t(1));
        QCOMPARE(answers->messages[0].icon, QMessageBox::Critical);
        QCOMPARE(answers->messages[0].title, QStringLiteral("Failure"));
        QCOMPARE(answers->messages[0].text, QStringLiteral("Invalid e-mail address!"));
        QCOMPARE(answers->beeps, 0);
        QVERIFY(service->received().isEmpty());
        QCOMPARE(form->focusWidget(), email());
        QVERIFY(form->isVisible());
    }

    void failureKeepsEverythingAndSendWorksAgain()
    {
        // Atomic because the responder runs on the service's thread.
        std::atomic<bool> busyDuringPost = false;
        service->setResponder(feedbackPath, [&busyDuringPost](const ReceivedRequest &) {
            // The main thread is blocked in the post while this runs.
            const QCursor *cursor = QGuiApplication::overrideCursor();
            busyDuringPost = cursor && cursor->shape() == Qt::BusyCursor;
            // A lower-case ok is not an accepted reply, so this post counts as failed.
            return CannedReply(200, "ok");
        });
        openForm();
        clickChoices(QStringLiteral("D"));
        memo()->setPlainText(QStringLiteral("Keep me"));
        email()->setText(QStringLiteral("a@b.c"));

        send()->click();

        // The busy cursor was up while the post was in flight and is removed once it ends.
        QVERIFY(busyDuringPost);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(service->received().size(), 1); // no second attempt
        QCOMPARE(answers->messages.size(), size_t(1));
        QCOMPARE(answers->messages[0].icon, QMessageBox::Critical);
        QCOMPARE(answers->messages[0].title, QStringLiteral("Failure"));
        QCOMPARE(answers->messages[0].text, failureText);
        QSignalSpy destroyed(form.data(), &QObject::destroyed);
        // If the window had closed, its deferred deletion would fire within these 100 ms.
        QVERIFY(!destroyed.wait(100)); // a window that closed would be freed by now
        QVERIFY(!form.isNull());
        QVERIFY(form->isVisible());
        // Memo, address and choice survive a failure, so the person can send again.
        QCOMPARE(memo()->toPlainText(), QStringLiteral("Keep me"));
        QCOMPARE(email()->text(), QStringLiteral("a@b.c"));
        QVERIFY(chosen("Panel5"));

        // With the normal reply back in place, the same window sends a second time and then
        // closes.
        service->setReply(feedbackPath, {200, "OK"});
        send()->click();
        QCOMPARE(service->received().size(), 2);
        QCOMPARE(answers->messages.back().title, QStringLiteral("Success"));
        QTRY_VERIFY(form.isNull());
    }

    void unreachableServiceIsAFailure()
    {
        // Port 1 on the local machine has no listener, so the connection fails.
        form = new TFeedbackForm({QStringLiteral("https://127.0.0.1:1/php/feedback.php"), service->authorityFile()});
        form->show();
        memo()->setPlainText(QStringLiteral("Text"));
        send()->click();
        QCOMPARE(answers->messages.size(), size_t(1));
        QCOMPARE(answers->messages[0].text, failureText);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QVERIFY(form->isVisible());
    }

    void dripFeedServiceIsAFailureAtTheDeadline()
    {
        // A space every 300 ms keeps the 3-second wait alive; "OK" would only come after 12 s,
        // beyond the post's deadline, so the window gives up and stays usable.
        service->setReply(feedbackPath, CannedReply::trickle(" ", std::chrono::milliseconds(300), 40, "OK"));
        openForm();
        memo()->setPlainText(QStringLiteral("Text"));
        send()->click();
        QCOMPARE(answers->messages.size(), size_t(1));
        QCOMPARE(answers->messages[0].text, failureText);
        // The cursor is restored on this failure too, as after a refused connection.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QVERIFY(form->isVisible());
    }

    void textsStopAtTheirLimits()
    {
        openForm();
        // The e-mail box cuts text at 100 characters, even text set directly.
        QCOMPARE(email()->maxLength(), 100);
        email()->setText(QString(150, QLatin1Char('e')));
        QCOMPARE(email()->text().size(), 100);

        memo()->setPlainText(QString(10005, QLatin1Char('a')));
        // The memo caps at 10000 characters, whether text is set or typed.
        QCOMPARE(memo()->toPlainText().size(), 10000);
        QTest::keyClicks(memo(), QStringLiteral("bc"));
        QCOMPARE(memo()->toPlainText().size(), 10000);

        // A paste in the middle keeps what fits and drops the rest of the pasted text.
        memo()->setPlainText(QString(9998, QLatin1Char('a')));
        QTextCursor cursor = memo()->textCursor();
        cursor.setPosition(5);
        memo()->setTextCursor(cursor);
        // 9998 characters plus four pasted would make 10002; only XY fits, inserted after the
        // fifth a, so characters 4 to 7 read aXYa.
        memo()->insertPlainText(QStringLiteral("XY\nZ"));
        const QString text = memo()->toPlainText();
        QCOMPARE(text.size(), 10000);
        QCOMPARE(text.mid(4, 4), QStringLiteral("aXYa"));
    }

    // Escape closes the window from any of the three controls.
    void escapeCloses_data()
    {
        QTest::addColumn<QString>("controlName");
        QTest::newRow("memo") << "Memo1";
        QTest::newRow("e-mail box") << "Edit1";
        QTest::newRow("Send button") << "BitBtn1";
    }

    void escapeCloses()
    {
        QFETCH(QString, controlName);
        openForm();
        memo()->setPlainText(QStringLiteral("unsent"));
        QWidget *target = form->findChild<QWidget *>(controlName);
        target->setFocus();
        // Unsent memo text does not stop Escape from closing, and nothing is posted.
        QTest::keyClick(target, Qt::Key_Escape);
        QTRY_VERIFY(form.isNull());
        QVERIFY(service->received().isEmpty());
    }

    void enterInTheEmailBoxDoesNotSend()
    {
        openForm();
        memo()->setPlainText(QStringLiteral("Text"));
        // Return in the e-mail box neither sends nor closes the window.
        QTest::keyClick(email(), Qt::Key_Return);
        QVERIFY(service->received().isEmpty());
        QVERIFY(form->isVisible());
    }

    void menuOpensAModalWindowAndFreesIt()
    {
        TAppForm appForm(offlineCheckConfig());
        QString title;
        bool modal = false;
        // The timer fires only inside an event loop, here the one the feedback window runs while
        // modal; it records what it sees and closes the window so the menu call below can return.
        QTimer::singleShot(0, [&] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (auto *shown = qobject_cast<TFeedbackForm *>(window); shown && shown->isVisible()) {
                    modal = QApplication::activeModalWidget() == shown;
                    title = shown->windowTitle();
                    shown->close();
                }
            }
        });
        appForm.SendFeedback1Click();
        QVERIFY(modal);
        QCOMPARE(title, QStringLiteral("Zentrova feedback"));
        // The closed window is gone from the main window's children, so it was freed.
        QTRY_VERIFY(appForm.findChildren<TFeedbackForm *>().isEmpty());
    }
};

ZENTROVA_GUI_TEST_MAIN(FeedbackFormTest)
#include "feedbackform_test.moc"
