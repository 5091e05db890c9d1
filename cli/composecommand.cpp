#include "cli/composecommand.h"

#include "cli/clipictures.h"
#include "compositing/graphicsaver.h"

void RunComposeCommand(const CliRequest &request)
{
    CliPictures pictures(request);
    const QImage preview = pictures.takeComposed(request.sliders);
    stopIfInterrupted();
    SaveGraphicAs(preview, exportFormatForFileName(request.output), request.output);
}
