#include "app/zentrovaapplication.h"

#include "app/errorbox.h"
#include "app/prompts.h"

#include <QIcon>

#include <exception>
#include <new>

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
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc &) {
        showError(QStringLiteral("Out of memory"));
    } catch (const std::exception &error) {
        showError(QString::fromUtf8(error.what()));
    }
    return false;
}

void ZentrovaApplication::showError(const QString &message)
{
    prompts().message(nullptr, QMessageBox::Critical, QString::fromLatin1(ApplicationTitle), ErrorBoxText(message));
}
