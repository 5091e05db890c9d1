#include "windowkit/zentrovaapplication.h"

#include "windowkit/errorbox.h"
#include "windowkit/errorguard.h"
#include "windowkit/prompts.h"

#include <QIcon>

ZentrovaApplication::ZentrovaApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QString::fromLatin1(ApplicationTitle));
    // Every window shows the program's icon; the desktop file's name lets a Wayland session match
    // the window to its menu entry.
    setWindowIcon(QIcon(QStringLiteral(":/icons/zentrova.svg")));
    setDesktopFileName(QStringLiteral("zentrova"));
}

bool ZentrovaApplication::notify(QObject *receiver, QEvent *event)
{
    // The last resort for handlers that are not guarded themselves (app/errorguard.h).
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentError();
    }
    return false;
}

void ZentrovaApplication::showError(const QString &message)
{
    prompts().message(nullptr, QMessageBox::Critical, QString::fromLatin1(ApplicationTitle), ErrorBoxText(message));
}
