#include "app/appform.h"
#include "app/zentrovaapplication.h"

int main(int argc, char *argv[])
{
    ZentrovaApplication app(argc, argv);
    TAppForm form;
    form.show();
    return app.exec();
}
