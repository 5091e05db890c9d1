// The main window of a program file without a version block: start-up reports the error in the
// error box, the caption stays empty and the window still opens and composes.

#include "app/appform.h"
#include "support/guitestmain.h"
#include "support/offlinecheckconfig.h"
#include "support/recordingprompts.h"

#include <QSignalSpy>
#include <QTest>

class AppFormNoVersionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unreadableVersionLeavesTheCaptionEmpty()
    {
        RecordingPrompts answers;
        TAppForm form(offlineCheckConfig());
        QCOMPARE(answers.messages.size(), size_t(1));
        QCOMPARE(answers.messages[0].icon, QMessageBox::Critical);
        // Qt fills an empty caption with the application's name ("Zentrova"); nothing readable
        // may show there.
        QVERIFY(!form.windowTitle().isEmpty());
        QVERIFY(form.windowTitle().trimmed().isEmpty());

        QSignalSpy composed(&form, &TAppForm::previewComposed);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_COMPARE(composed.count(), 1);
    }
};

ZENTROVA_GUI_TEST_MAIN(AppFormNoVersionTest)
#include "appform_noversion_test.moc"
