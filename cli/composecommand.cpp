#include "cli/composecommand.h"

#include "cli/clipictures.h"
#include "compositing/graphicsaver.h"

#include <utility>

void RunComposeCommand(const CliRequest &request)
{
    QImage preview = CliPictures::composeOnce(request);
    stopIfInterrupted();
    SaveGraphicAs(std::move(preview), exportFormatForFileName(request.output), request.output);
}
