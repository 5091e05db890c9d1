/*
 * An application object named after ApplicationTitle whose event dispatch catches any exception a
 * handler lets escape and passes it to ShowCurrentError.
 */
#include "app/zentrovaapplication.h"

#include "app/errorbox.h"
#include "app/errorguard.h"
#include "app/prompts.h"

ZentrovaApplication::ZentrovaApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QString::fromLatin1(ApplicationTitle));
}

bool ZentrovaApplication::notify(QObject *receiver, QEvent *event)
{
    // The last resort for handlers that are not guarded themselves (app/errorguard.h).
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentError();
    }
    // This is reached only after an exception was shown, and false tells Qt the event was not
    // handled.
    return false;
}

void ZentrovaApplication::showError(const QString &message)
{
    prompts().message(nullptr, QMessageBox::Critical, QString::fromLatin1(ApplicationTitle), ErrorBoxText(message));
}
