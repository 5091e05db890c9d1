#include "app/appform.h"
#include "app/zentrovaapplication.h"
#include "platform/namedlock.h"

int main(int argc, char *argv[])
{
    // Held for the life of the process; whether another instance holds it too is not looked at.
    CreateNamedLock(QStringLiteral("KESTRANI_Zentrova"));
    ZentrovaApplication app(argc, argv);
    TAppForm form;
    form.show();
    return app.exec();
}
