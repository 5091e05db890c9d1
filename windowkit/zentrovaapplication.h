#pragma once
// The application object: every exception that escapes an event handler ends in one error box
// titled with the application's title, and the program goes on.

#include <QApplication>

class ZentrovaApplication : public QApplication
{
    Q_OBJECT
public:
    ZentrovaApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Shows message in the error box (through the prompts seam, so tests can see it).
    static void showError(const QString &message);
};
